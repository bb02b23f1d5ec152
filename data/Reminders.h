// When alarms ring: pure rules over records, the counting rule and given times (no clock is
// read here). A record that comes once rings once at its alarm date and time; a recurring one
// (a yearly or lunar date, a milestone record) rings before every occurrence as many days as
// its alarm date lies before the occurrence that follows it. A record's reminders after the
// first ring for the same occurrences as it, each its own days before them at its own time.
#pragma once

#include "DDayItem.h"
#include "DayCounter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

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
    Occurrence counted;  // the record as counted on that day: its milestone, its leap month
    bool missed = false; // due well before the program looked (not running, asleep)
    QString key;         // the same for this ring in every run: what has rung is kept by it
};

// The time of day an alarm time value rings: hh*100+mm, off-grid minutes as they are (903 is
// 9:03); a value that is no time of day (outside 0..2359, minutes above 59) rings at 9:00.
QTime AlarmTimeOfDay(qint32 alarmTime);

// An alarm date value (yyyymmdd) as a date, a day past the month's end rolling over as the
// store counts (20270229 is 2027-03-01); invalid when it is no date.
QDate AlarmDateOf(qint32 alarmDate);

// Days from the alarm date to the occurrence the alarm is for: for a recurring record the
// first occurrence on or after the alarm date (so never negative), for one that comes once
// its own date or first day (negative when the alarm lies after it). The alarm switch is not
// looked at. Nothing when either date cannot be counted.
std::optional<int> AlarmOffsetDays(const DDayItem& record, const DayCounter& counter);

// The rings of `records` due in (from, to], in order of due time (then record order).
// `missed` is set for rings due more than MISSED_GRACE_MS before `to`.
std::vector<Reminder> RemindersBetween(const std::vector<DDayItem>& records,
                                       const DayCounter& counter, const QDateTime& from,
                                       const QDateTime& to);

// What rings when the program looks at `now`, having looked last at `lastChecked` (invalid =
// never on this machine): RemindersBetween from the later of lastChecked and now minus
// MISSED_DAYS days. A lastChecked after now (the clock was set back) counts as now.
std::vector<Reminder> RemindersDue(const std::vector<DDayItem>& records,
                                   const DayCounter& counter, const QDateTime& lastChecked,
                                   const QDateTime& now);

// The first due time after `from` of any ring of `records`, or nothing.
std::optional<QDateTime> NextReminderAfter(const std::vector<DDayItem>& records,
                                           const DayCounter& counter, const QDateTime& from);

// The key of the ring of `record` due at `due`: the record's date and texts and the local
// due time, so it is the same in every run and on every start.
QString ReminderKey(const DDayItem& record, const QDateTime& due);

// The alarm date that rings `daysBefore` days before the record's occurrence: the first such
// day on or after `today` for a recurring record, its own date minus the days for a record
// that comes once.
// Invalid when the record's date cannot be counted.
QDate AlarmDateForOffset(const DDayItem& record, const DayCounter& counter,
                         const QDate& today, int daysBefore);

// A date as the alarm date field stores it (yyyymmdd).
inline qint32 AlarmDateValue(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}
