#include "Reminders.h"

#include <QCryptographicHash>
#include <QVarLengthArray>

#include <algorithm>

namespace {

constexpr int DEFAULT_ALARM_HOUR = 9;
// Due times are compared as local wall-clock minutes; only this close to a bound, where a
// change of clocks (daylight saving) could reorder the two, is a local time built to compare.
constexpr qint64 CLOCK_CHANGE_MINUTES = 3 * 60;

// A local date and minute of the day as one number, in the order of the wall clock.
using Minute = qint64;

Minute MinuteOf(const QDate& date, const QTime& time)
{
    return date.toJulianDay() * 24 * 60 + time.msecsSinceStartOfDay() / 60000;
}

QDateTime LocalDue(const QDate& date, const QTime& time)
{
    QDateTime due(date, time);
    // A time that the clocks skip (a daylight-saving gap) rings as much later as it is into
    // the day.
    if (!due.isValid())
        due = date.startOfDay().addSecs(time.msecsSinceStartOfDay() / 1000);
    return due;
}

// A bound of a window of rings: its time, and its wall-clock minute.
struct Bound
{
    explicit Bound(const QDateTime& at)
        : at(at)
        , minute(MinuteOf(at.date(), at.time()))
    {
    }
    QDateTime at;
    Minute minute;
};

// Whether a ring at `time` on `day` (its minute `minute`) is due after `bound`.
bool DueAfter(Minute minute, const QDate& day, const QTime& time, const Bound& bound)
{
    if (minute > bound.minute + CLOCK_CHANGE_MINUTES)
        return true;
    if (minute < bound.minute - CLOCK_CHANGE_MINUTES)
        return false;
    return LocalDue(day, time) > bound.at;
}

// When one of a record's reminders rings: once, or before every occurrence from a first one on.
struct Series
{
    QTime time;
    bool recurring = false;
    QDate single;           // once: the day it rings
    QDate singleOccurrence; // once: the day it is for (invalid when there is none)
    QDate first;            // recurring: the first occurrence it is for
    int offset = 0;         // recurring: days before each occurrence
    int extra = -1;         // the days of a reminder after the first; -1 for the first
};

// The first reminder's series, as the alarm fields give it.
std::optional<Series> FirstSeriesOf(const DDayItem& record, const DayCounter& counter)
{
    const QDate alarmDay = AlarmDateOf(record.alarmDate);
    if (!alarmDay.isValid())
        return {};
    Series series;
    series.time = AlarmTimeOfDay(record.alarmTime);
    series.single = alarmDay;
    if (!DayCounter::Recurs(record)) {
        // Its one day, whenever it is looked at from.
        const Occurrence own = counter.Count(record, alarmDay);
        if (own.status == Occurrence::Status::Counted)
            series.singleOccurrence = own.date;
        return series;
    }
    // A recurring record whose occurrences cannot be found still rings at its alarm date.
    const std::optional<QDate> first = counter.NextOn(record, alarmDay);
    if (!first)
        return series;
    series.recurring = true;
    series.first = *first;
    series.offset = int(alarmDay.daysTo(*first));
    return series;
}

bool SameRings(const Series& a, const Series& b)
{
    return a.time == b.time && a.recurring == b.recurring
           && (a.recurring ? a.offset == b.offset : a.single == b.single);
}

using AllSeries = QVarLengthArray<Series, 4>;

// Every reminder of a record: the first, then the others for the same occurrences as the
// first, each its own days before them. One that rings just as another does is left out, so
// that the same ring is not shown twice.
AllSeries SeriesOf(const DDayItem& record, const DayCounter& counter)
{
    AllSeries all;
    if (!record.alarm)
        return all;
    const std::optional<Series> first = FirstSeriesOf(record, counter);
    if (!first)
        return all;
    all.append(*first);
    // With no occurrence found, there is nothing for the others to count back from.
    if (first->recurring ? !first->first.isValid() : !first->singleOccurrence.isValid())
        return all;
    for (const ExtraReminder& reminder : record.reminders.first(
             std::min(record.reminders.size(), MAX_EXTRA_REMINDERS))) {
        Series series = *first;
        series.time = AlarmTimeOfDay(reminder.time);
        series.extra = std::clamp<int>(reminder.days, 0, MAX_REMINDER_DAYS);
        if (series.recurring)
            series.offset = series.extra;
        else
            series.single = series.singleOccurrence.addDays(-series.extra);
        if (std::none_of(all.begin(), all.end(),
                         [&series](const Series& s) { return SameRings(s, series); }))
            all.append(series);
    }
    return all;
}

// Calls `ring(minute, day, occurrence)` for each ring of a recurring series due after `from`,
// in order, until it returns false.
template<typename Ring>
void ForEachRecurringRing(const DDayItem& record, const DayCounter& counter,
                          const Series& series, const Bound& from, Ring ring)
{
    // No ring after `from` is for an occurrence before this.
    const QDate earliest = std::max(series.first, from.at.date().addDays(series.offset));
    std::optional<QDate> occurrence = counter.NextOn(record, earliest);
    while (occurrence) {
        const QDate day = occurrence->addDays(-series.offset);
        const Minute minute = MinuteOf(day, series.time);
        if (DueAfter(minute, day, series.time, from) && !ring(minute, day, *occurrence))
            return;
        occurrence = counter.NextOn(record, occurrence->addDays(1));
    }
}

Reminder MakeReminder(const DDayItem& record, const DayCounter& counter, const Series& series,
                      const QDateTime& due, const QDate& occurrence)
{
    Reminder reminder;
    reminder.record = record;
    reminder.due = due;
    reminder.occurrence = occurrence;
    if (occurrence.isValid())
        reminder.counted = counter.Count(record, occurrence);
    reminder.key = ReminderKey(record, due);
    // The first reminder's key is as it always was, so what has rung stays rung; the others
    // are told from it, and from each other, by their days (the same due time and days are
    // the same occurrence).
    if (series.extra >= 0)
        reminder.key += QLatin1Char('-') + QString::number(series.extra);
    return reminder;
}

} // namespace

QTime AlarmTimeOfDay(qint32 alarmTime)
{
    const int hour = alarmTime / 100;
    const int minute = alarmTime % 100;
    if (alarmTime < 0 || hour > 23 || minute > 59)
        return QTime(DEFAULT_ALARM_HOUR, 0);
    return QTime(hour, minute);
}

QDate AlarmDateOf(qint32 alarmDate)
{
    if (alarmDate <= 0)
        return {};
    return DateOfNumber(quint32(alarmDate));
}

std::optional<int> AlarmOffsetDays(const DDayItem& record, const DayCounter& counter)
{
    const QDate alarmDay = AlarmDateOf(record.alarmDate);
    if (!alarmDay.isValid())
        return {};
    if (!DayCounter::Recurs(record)) {
        const Occurrence own = counter.Count(record, alarmDay);
        if (own.status != Occurrence::Status::Counted)
            return {};
        return own.days;
    }
    const std::optional<QDate> occurrence = counter.NextOn(record, alarmDay);
    if (!occurrence)
        return {};
    return int(alarmDay.daysTo(*occurrence));
}

std::vector<Reminder> RemindersBetween(const std::vector<DDayItem>& records,
                                       const DayCounter& counter, const QDateTime& from,
                                       const QDateTime& to)
{
    std::vector<Reminder> due;
    if (!from.isValid() || !to.isValid() || to <= from)
        return due;
    const Bound after(from);
    const Bound until(to);
    for (const DDayItem& record : records) {
        for (const Series& series : SeriesOf(record, counter)) {
            if (!series.recurring) {
                const QDateTime at = LocalDue(series.single, series.time);
                if (at > from && at <= to)
                    due.push_back(
                        MakeReminder(record, counter, series, at, series.singleOccurrence));
                continue;
            }
            ForEachRecurringRing(record, counter, series, after,
                                 [&](Minute minute, const QDate& day, const QDate& occurrence) {
                                     if (DueAfter(minute, day, series.time, until))
                                         return false;
                                     due.push_back(MakeReminder(record, counter, series,
                                                                LocalDue(day, series.time),
                                                                occurrence));
                                     return true;
                                 });
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Reminder& a, const Reminder& b) { return a.due < b.due; });
    const QDateTime late = to.addMSecs(-MISSED_GRACE_MS);
    for (Reminder& reminder : due)
        reminder.missed = reminder.due < late;
    return due;
}

std::vector<Reminder> RemindersDue(const std::vector<DDayItem>& records,
                                   const DayCounter& counter, const QDateTime& lastChecked,
                                   const QDateTime& now)
{
    QDateTime from = now.addDays(-MISSED_DAYS);
    if (lastChecked.isValid() && lastChecked > from)
        from = std::min(lastChecked, now);
    return RemindersBetween(records, counter, from, now);
}

std::optional<QDateTime> NextReminderAfter(const std::vector<DDayItem>& records,
                                           const DayCounter& counter, const QDateTime& from)
{
    if (!from.isValid())
        return {};
    const Bound after(from);
    // The soonest ring by the wall clock; one local time is built, for it.
    std::optional<Minute> next;
    QDate nextDay;
    QTime nextTime;
    const auto consider = [&](Minute minute, const QDate& day, const QTime& time) {
        if (!next || minute < *next) {
            next = minute;
            nextDay = day;
            nextTime = time;
        }
    };
    for (const DDayItem& record : records) {
        for (const Series& series : SeriesOf(record, counter)) {
            if (!series.recurring) {
                const Minute minute = MinuteOf(series.single, series.time);
                if (DueAfter(minute, series.single, series.time, after))
                    consider(minute, series.single, series.time);
                continue;
            }
            ForEachRecurringRing(record, counter, series, after,
                                 [&](Minute minute, const QDate& day, const QDate&) {
                                     consider(minute, day, series.time);
                                     return false;
                                 });
        }
    }
    if (!next)
        return {};
    return LocalDue(nextDay, nextTime);
}

QString ReminderKey(const DDayItem& record, const QDateTime& due)
{
    // One-pass arg(): a "%1" in a title is taken as text.
    const QString fields = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f%6")
                               .arg(record.title, record.type, QString::number(record.year),
                                    QString::number(record.month), QString::number(record.day),
                                    !record.lunar ? QStringLiteral("S")
                                    : record.leap ? QStringLiteral("LL")
                                                  : QStringLiteral("L"));
    const QByteArray hash = QCryptographicHash::hash(fields.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.toHex().left(16)) + QLatin1Char('-')
           + due.toString(QStringLiteral("yyyyMMddHHmm"));
}

QDate AlarmDateForOffset(const DDayItem& record, const DayCounter& counter,
                         const QDate& today, int daysBefore)
{
    if (!today.isValid())
        return {};
    if (!DayCounter::Recurs(record)) {
        const Occurrence own = counter.Count(record, today);
        return own.status == Occurrence::Status::Counted ? own.date.addDays(-daysBefore)
                                                         : QDate();
    }
    const std::optional<QDate> occurrence = counter.NextOn(record, today.addDays(daysBefore));
    return occurrence ? occurrence->addDays(-daysBefore) : QDate();
}
