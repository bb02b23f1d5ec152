#include "Reminders.h"

#include "DayCount.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int DEFAULT_ALARM_HOUR = 9;
// How much of a title, category or memo line a notification carries.
constexpr int MAX_TEXT = 200;

// y-m-d with a day past the month's end rolled over into the next month, as the store counts;
// invalid when the month or day is out of range.
QDate RolledDate(int y, int m, int d)
{
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return {};
    const QDate first(y, m, 1);
    if (!first.isValid())
        return {};
    return first.addDays(d - 1);
}

QDate DateOfValue(quint32 value)
{
    return RolledDate(int(value / 10000), int(value / 100 % 100), int(value % 100));
}

int LastLunarYear(const LunarTable& table)
{
    return table.empty() ? 0 : int(table.rbegin()->first / 10000);
}

bool IsYearly(const DDayItem& record)
{
    return record.lunar || record.repeat;
}

// The record's occurrence of "year" y: the solar year of a solar record, the lunar year of a
// lunar one (whose last months fall in January or February of the next solar year).
QDate OccurrenceIn(const DDayItem& record, const LunarTable& table, int y)
{
    if (!record.lunar)
        return RolledDate(y, record.month, record.day);
    if (y < 0 || y > 9999 || record.month > 99 || record.day > 99)
        return {};
    const auto found = table.find(quint32(y) * 10000 + record.month * 100u + record.day);
    return found == table.end() ? QDate() : DateOfValue(found->second);
}

// The "year" of a repeating record's first occurrence on or after `date`.
std::optional<int> FirstYearOnOrAfter(const DDayItem& record, const LunarTable& table,
                                      const QDate& date)
{
    if (!record.lunar) {
        const QDate here = RolledDate(date.year(), record.month, record.day);
        if (!here.isValid())
            return {};
        return here >= date ? date.year() : date.year() + 1;
    }
    // A lunar year that a table lacks for a day (a 30th of a short month) is passed over.
    const int last = LastLunarYear(table);
    for (int y = date.year() - 1; y <= last; ++y) {
        const QDate occurrence = OccurrenceIn(record, table, y);
        if (occurrence.isValid() && occurrence >= date)
            return y;
    }
    return {};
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

// When one record's alarm rings: once, or yearly from a first occurrence on.
struct Series
{
    QTime time;
    bool yearly = false;
    QDate single;           // once: the day it rings
    QDate singleOccurrence; // once: the day it is for (invalid when there is none)
    QDate first;            // yearly: the first occurrence it is for
    int offset = 0;         // yearly: days before each occurrence
};

std::optional<Series> SeriesOf(const DDayItem& record, const OccurrenceFinder& occurs)
{
    if (!record.alarm)
        return {};
    const QDate alarmDay = AlarmDateOf(record.alarmDate);
    if (!alarmDay.isValid())
        return {};
    Series series;
    series.time = AlarmTimeOfDay(record.alarmTime);
    series.single = alarmDay;
    if (!IsYearly(record)) {
        if (record.year != 0)
            series.singleOccurrence = RolledDate(record.year, record.month, record.day);
        return series;
    }
    // A repeating record whose occurrences cannot be found still rings at its alarm date.
    const std::optional<QDate> first = occurs(record, alarmDay);
    if (!first || *first < alarmDay)
        return series;
    series.yearly = true;
    series.first = *first;
    series.offset = int(alarmDay.daysTo(*first));
    return series;
}

// Calls `ring(due, occurrence)` for each yearly ring due after `from`, in order, until it
// returns false.
template<typename Ring>
void ForEachYearlyRing(const DDayItem& record, const OccurrenceFinder& occurs, const Series& series,
                       const QDateTime& from, Ring ring)
{
    // No ring after `from` is for an occurrence before this.
    const QDate earliest = std::max(series.first, from.date().addDays(series.offset));
    std::optional<QDate> occurrence = occurs(record, earliest);
    while (occurrence && occurrence->isValid()) {
        const QDateTime at = LocalDue(occurrence->addDays(-series.offset), series.time);
        if (at > from && !ring(at, *occurrence))
            return;
        const std::optional<QDate> next = occurs(record, occurrence->addDays(1));
        if (next && *next <= *occurrence)
            return; // a finder that does not move on would loop
        occurrence = next;
    }
}

Reminder MakeReminder(const DDayItem& record, const QDateTime& due, const QDate& occurrence)
{
    Reminder reminder;
    reminder.record = record;
    reminder.due = due;
    reminder.occurrence = occurrence;
    reminder.key = ReminderKey(record, due);
    return reminder;
}

QString Shortened(const QString& text)
{
    return text.size() <= MAX_TEXT ? text : text.left(MAX_TEXT) + QStringLiteral("…");
}

QString MonthDay(const QDate& date)
{
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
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
    return DateOfValue(quint32(alarmDate));
}

std::optional<QDate> OccurrenceOnOrAfter(const DDayItem& record, const LunarTable& table,
                                         const QDate& date)
{
    if (!date.isValid())
        return {};
    if (!IsYearly(record)) {
        const QDate own = record.year == 0 ? QDate()
                                           : RolledDate(record.year, record.month, record.day);
        if (!own.isValid() || own < date)
            return {};
        return own;
    }
    const std::optional<int> year = FirstYearOnOrAfter(record, table, date);
    if (!year)
        return {};
    return OccurrenceIn(record, table, *year);
}

OccurrenceFinder TableOccurrences(const LunarTable& table)
{
    return [&table](const DDayItem& record, const QDate& date) {
        return OccurrenceOnOrAfter(record, table, date);
    };
}

std::optional<int> AlarmOffsetDays(const DDayItem& record, const OccurrenceFinder& occurs)
{
    const QDate alarmDay = AlarmDateOf(record.alarmDate);
    if (!alarmDay.isValid())
        return {};
    if (!IsYearly(record)) {
        if (record.year == 0)
            return {};
        const QDate own = RolledDate(record.year, record.month, record.day);
        if (!own.isValid())
            return {};
        return int(alarmDay.daysTo(own));
    }
    const std::optional<QDate> occurrence = occurs(record, alarmDay);
    if (!occurrence)
        return {};
    return int(alarmDay.daysTo(*occurrence));
}

std::vector<Reminder> RemindersBetween(const std::vector<DDayItem>& records,
                                       const OccurrenceFinder& occurs, const QDateTime& from,
                                       const QDateTime& to)
{
    std::vector<Reminder> due;
    if (!from.isValid() || !to.isValid() || to <= from)
        return due;
    for (const DDayItem& record : records) {
        const std::optional<Series> series = SeriesOf(record, occurs);
        if (!series)
            continue;
        if (!series->yearly) {
            const QDateTime at = LocalDue(series->single, series->time);
            if (at > from && at <= to)
                due.push_back(MakeReminder(record, at, series->singleOccurrence));
            continue;
        }
        ForEachYearlyRing(record, occurs, *series, from,
                          [&](const QDateTime& at, const QDate& occurrence) {
                              if (at > to)
                                  return false;
                              due.push_back(MakeReminder(record, at, occurrence));
                              return true;
                          });
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Reminder& a, const Reminder& b) { return a.due < b.due; });
    const QDateTime late = to.addMSecs(-MISSED_GRACE_MS);
    for (Reminder& reminder : due)
        reminder.missed = reminder.due < late;
    return due;
}

std::vector<Reminder> RemindersDue(const std::vector<DDayItem>& records,
                                   const OccurrenceFinder& occurs,
                                   const QDateTime& lastChecked, const QDateTime& now)
{
    QDateTime from = now.addDays(-MISSED_DAYS);
    if (lastChecked.isValid() && lastChecked > from)
        from = std::min(lastChecked, now);
    return RemindersBetween(records, occurs, from, now);
}

std::optional<QDateTime> NextReminderAfter(const std::vector<DDayItem>& records,
                                           const OccurrenceFinder& occurs,
                                           const QDateTime& from)
{
    std::optional<QDateTime> next;
    if (!from.isValid())
        return next;
    const auto consider = [&next, &from](const QDateTime& at) {
        if (at > from && (!next || at < *next))
            next = at;
    };
    for (const DDayItem& record : records) {
        const std::optional<Series> series = SeriesOf(record, occurs);
        if (!series)
            continue;
        if (!series->yearly) {
            consider(LocalDue(series->single, series->time));
            continue;
        }
        ForEachYearlyRing(record, occurs, *series, from,
                          [&consider](const QDateTime& at, const QDate&) {
                              consider(at);
                              return false;
                          });
    }
    return next;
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

QString ReminderBody(const Reminder& reminder, const QDate& today)
{
    const DDayItem& record = reminder.record;
    QStringList lines;
    if (reminder.missed) {
        lines << QStringLiteral("놓친 알림 · %1 %2")
                     .arg(MonthDay(reminder.due.date()),
                          reminder.due.time().toString(QStringLiteral("HH:mm")));
    }
    QStringList parts;
    if (!record.type.isEmpty())
        parts << Shortened(record.type);
    if (reminder.occurrence.isValid()) {
        // The date as the list shows it: a solar record's own month and day (2/29 even when
        // it is counted to 3/1), a milestone's own day, a lunar record's solar date with its
        // lunar one ("윤" only in a year whose leap month it falls in).
        const QString ownDay = record.count == CountMode::Milestone
                                   ? MonthDay(reminder.occurrence)
                                   : QStringLiteral("%1/%2").arg(record.month).arg(record.day);
        parts << (record.lunar ? QStringLiteral("%1 (음 %2%3/%4)")
                                     .arg(MonthDay(reminder.occurrence),
                                          record.nextInLeap ? QStringLiteral("윤") : QString(),
                                          QString::number(record.month),
                                          QString::number(record.day))
                               : ownDay);
        parts << CountText(record, qint32(today.daysTo(reminder.occurrence)));
    }
    if (!parts.isEmpty())
        lines << parts.join(QStringLiteral(" · "));
    const QString memoLine = record.memo.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!memoLine.isEmpty())
        lines << Shortened(memoLine);
    return lines.join(QLatin1Char('\n'));
}

QString AlarmOffsetText(const DDayItem& record, const OccurrenceFinder& occurs)
{
    const std::optional<int> offset = AlarmOffsetDays(record, occurs);
    if (!offset)
        return {};
    const QString when = *offset == 0 ? QStringLiteral("당일")
                         : *offset > 0 ? QStringLiteral("%1일 전").arg(*offset)
                                       : QStringLiteral("%1일 후").arg(-*offset);
    // A count from a first day rings before every milestone, or once before that day.
    if (record.count == CountMode::Milestone)
        return QStringLiteral("기념일마다 ") + when;
    return IsYearly(record) && record.count == CountMode::Down ? QStringLiteral("매년 ") + when
                                                              : when;
}

QDate AlarmDateForOffset(const DDayItem& record, const OccurrenceFinder& occurs,
                         const QDate& today, int daysBefore)
{
    if (!today.isValid())
        return {};
    if (!IsYearly(record)) {
        if (record.year == 0)
            return {};
        const QDate own = RolledDate(record.year, record.month, record.day);
        return own.isValid() ? own.addDays(-daysBefore) : QDate();
    }
    const std::optional<QDate> occurrence = occurs(record, today.addDays(daysBefore));
    return occurrence ? occurrence->addDays(-daysBefore) : QDate();
}
