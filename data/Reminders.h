// When alarms ring: pure rules over records, the lunar table and given times (no clock is read
// here). A one-off record rings once at its alarm date and time; a repeating record (a yearly
// solar date, or any lunar one) rings every year as many days before the occurrence as its
// alarm date lies before the occurrence that follows it.
#pragma once

#include "DDayItem.h"
#include "LunarTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

// An alarm that falls while the program is not running rings at the next start when it is at
// most this many days old; older ones are let go.
inline constexpr int MISSED_DAYS = 7;
// A ring this late (a busy machine, a sleep, a start) is shown as missed.
inline constexpr qint64 MISSED_GRACE_MS = 60 * 1000;

// One ring of one record's alarm.
struct Reminder
{
    DDayItem record;     // a copy of the record as it was when the ring was worked out
    QDateTime due;       // local time
    QDate occurrence;    // the day the alarm is for; invalid when the record's date is no date
    bool missed = false; // due well before the program looked (not running, asleep)
    QString key;         // the same for this ring in every run: what has rung is kept by it
};

// The time of day an alarm time value rings: hh*100+mm, off-grid minutes as they are (903 is
// 9:03); a value that is no time of day (outside 0..2359, minutes above 59) rings at 9:00.
QTime AlarmTimeOfDay(qint32 alarmTime);

// An alarm date value (yyyymmdd) as a date, a day past the month's end rolling over as the
// store counts (20270229 is 2027-03-01); invalid when it is no date.
QDate AlarmDateOf(qint32 alarmDate);

// The day a record next occurs on or after a date; nothing when its date cannot be counted
// or no later occurrence is known. The store's own counting is the one to give (so that every
// rule it knows holds for alarms too); TableOccurrences is that rule for solar dates and the
// regular months of the lunar table.
using OccurrenceFinder = std::function<std::optional<QDate>(const DDayItem&, const QDate&)>;
// The record as the store counts it on a day: its milestone, leap month and next date then.
using RecordCounter = std::function<DDayItem(const DDayItem&, const QDate&)>;

// The day a record next occurs on or after `date`: its solar date that year or the next, or
// for a lunar record the solar date the table gives (2/29 of a common year is 3/1). A one-off
// record occurs only on its own date. Nothing when the record's date cannot be counted or the
// table places no later occurrence.
std::optional<QDate> OccurrenceOnOrAfter(const DDayItem& record, const LunarTable& table,
                                         const QDate& date);
// OccurrenceOnOrAfter on `table`, which must outlive the finder.
OccurrenceFinder TableOccurrences(const LunarTable& table);

// Days from the alarm date to the occurrence the alarm is for: for a repeating record the
// first occurrence on or after the alarm date (so never negative), for a one-off record its
// own date (negative when the alarm lies after it). The alarm switch is not looked at.
// Nothing when either date cannot be counted.
std::optional<int> AlarmOffsetDays(const DDayItem& record, const OccurrenceFinder& occurs);

// The rings of `records` due in (from, to], in order of due time (then record order).
// `missed` is set for rings due more than MISSED_GRACE_MS before `to`.
std::vector<Reminder> RemindersBetween(const std::vector<DDayItem>& records,
                                       const OccurrenceFinder& occurs, const QDateTime& from,
                                       const QDateTime& to);

// What rings when the program looks at `now`, having looked last at `lastChecked` (invalid =
// never on this machine): RemindersBetween from the later of lastChecked and now minus
// MISSED_DAYS days. A lastChecked after now (the clock was set back) counts as now.
std::vector<Reminder> RemindersDue(const std::vector<DDayItem>& records,
                                   const OccurrenceFinder& occurs, const QDateTime& lastChecked,
                                   const QDateTime& now);

// The first due time after `from` of any ring of `records`, or nothing.
std::optional<QDateTime> NextReminderAfter(const std::vector<DDayItem>& records,
                                           const OccurrenceFinder& occurs, const QDateTime& from);

// The key of the ring of `record` due at `due`: the record's date and texts and the local
// due time, so it is the same in every run and on every start.
QString ReminderKey(const DDayItem& record, const QDateTime& due);

// The text of a notification under its title, in the list's words: "생일 · 12/30 · 12 일"
// (category, date, days left as counted on `today`: "D-3", "200일 D-3" for the other ways of
// counting), "(음 m/d)" after a lunar date, the memo's first line below it, and above both
// "놓친 알림 · 1/17 09:00" for a missed ring. The milestone and the leap month are the
// record's as counted on the day of the occurrence (see RecordCounter).
QString ReminderBody(const Reminder& reminder, const QDate& today);

// What the picked alarm date means, for the editor: "매년 3일 전" or "매년 당일" for a
// repeating record, "기념일마다 3일 전" for milestones, "3일 전", "당일" or "2일 후" for a
// one-off or a count up to its first day; empty when it cannot be counted. The alarm switch
// is not looked at.
QString AlarmOffsetText(const DDayItem& record, const OccurrenceFinder& occurs);

// The alarm date that rings `daysBefore` days before the record's occurrence: the first such
// day on or after `today` for a repeating record, its own date minus the days for a one-off.
// Invalid when the record's date cannot be counted.
QDate AlarmDateForOffset(const DDayItem& record, const OccurrenceFinder& occurs,
                         const QDate& today, int daysBefore);

// A date as the alarm date field stores it (yyyymmdd).
inline qint32 AlarmDateValue(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}
