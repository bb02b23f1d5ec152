#include "DayCounter.h"

#include <limits>
#include <utility>

namespace {

// Lunar searches go on to at least this year, whatever the table holds.
constexpr quint16 SEARCH_YEAR_MIN = 2029;
// A milestone's number beyond this is not counted to.
constexpr qint64 NUMBER_MAX = std::numeric_limits<quint16>::max();

Occurrence Counted(const QDate& today, const QDate& date, CountKind kind, quint16 number = 0,
                   bool inLeap = false)
{
    Occurrence occurrence;
    occurrence.status = Occurrence::Status::Counted;
    occurrence.date = date;
    occurrence.days = qint32(today.daysTo(date));
    occurrence.kind = kind;
    occurrence.number = number;
    occurrence.inLeap = inLeap;
    return occurrence;
}

Occurrence NotCounted(Occurrence::Status status)
{
    Occurrence occurrence;
    occurrence.status = status;
    return occurrence;
}

// The first milestone after `start` (day 1) on or after `today`, which lies after it: every
// 100 days (the hundredth day is start + 99) and every year, whichever comes first; on a day
// that is both, the yearly one. Nothing once the numbers run out.
struct Milestone
{
    QDate date;
    CountKind kind;
    quint16 number;
};

std::optional<Milestone> NextMilestone(const QDate& start, const QDate& today)
{
    const qint64 elapsed = start.daysTo(today); // today is day elapsed + 1
    const qint64 hundreds = elapsed / 100 + 1;
    QDate byDays;
    if (hundreds * 100 <= NUMBER_MAX)
        byDays = start.addDays(hundreds * 100 - 1);

    qint64 years = qMax<qint64>(1, today.year() - start.year());
    QDate byYears = RolledDate(start.year() + int(years), start.month(), start.day());
    while (byYears.isValid() && byYears < today && years < NUMBER_MAX)
        byYears = RolledDate(start.year() + int(++years), start.month(), start.day());
    if (byYears.isValid() && byYears < today)
        byYears = {};

    if (byYears.isValid() && (!byDays.isValid() || byYears <= byDays))
        return Milestone{byYears, CountKind::Years, quint16(years)};
    if (byDays.isValid())
        return Milestone{byDays, CountKind::Hundreds, quint16(hundreds * 100)};
    return std::nullopt;
}

} // namespace

QDate RolledDate(int y, int m, int d)
{
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return {};
    const QDate first(y, m, 1);
    return first.isValid() ? first.addDays(d - 1) : QDate();
}

QDate DateOfNumber(quint32 yyyymmdd)
{
    return RolledDate(int(yyyymmdd / 10000), int(yyyymmdd / 100 % 100), int(yyyymmdd % 100));
}

DayCounter::DayCounter(LunarTable table)
    : table(std::move(table))
    , lastLunarYear(this->table.empty() ? 0 : quint16(this->table.rbegin()->first / 10000))
{
}

bool DayCounter::Recurs(const DDayItem& record)
{
    switch (record.count) {
    case CountMode::Down:
        return record.lunar || record.repeat;
    case CountMode::Up:
        return false;
    case CountMode::Milestone:
        return true;
    }
    return false;
}

Occurrence DayCounter::Count(const DDayItem& record, const QDate& today) const
{
    return record.count == CountMode::Down ? CountDown(record, today)
                                           : CountFromFirstDay(record, today);
}

std::optional<QDate> DayCounter::NextOn(const DDayItem& record, const QDate& date) const
{
    if (!date.isValid())
        return std::nullopt;
    const Occurrence next = Count(record, date);
    if (next.status != Occurrence::Status::Counted || next.days < 0)
        return std::nullopt;
    return next.date;
}

Occurrence DayCounter::CountDown(const DDayItem& record, const QDate& today) const
{
    const int y0 = today.year();
    if (!record.lunar) {
        if (!record.repeat) {
            const QDate own = record.year == 0 ? QDate()
                                               : RolledDate(record.year, record.month, record.day);
            return own.isValid() ? Counted(today, own, CountKind::DaysLeft)
                                 : NotCounted(Occurrence::Status::NotADate);
        }
        QDate next = RolledDate(y0, record.month, record.day);
        if (!next.isValid())
            return NotCounted(Occurrence::Status::NotADate);
        if (next < today)
            next = RolledDate(y0 + 1, record.month, record.day);
        return Counted(today, next, CountKind::DaysLeft);
    }

    // From the lunar year before this solar year, whose last months fall in January or
    // February, until a year places the date today or later.
    if (record.month <= 99 && record.day <= 99 && y0 > 0) {
        const quint32 giveUpYear = qMax(SEARCH_YEAR_MIN, lastLunarYear);
        for (quint32 y = quint32(y0 - 1); y <= giveUpYear; ++y) {
            bool inLeap = false;
            const std::optional<quint32> solar = LunarToSolar(record, y, &inLeap);
            if (!solar)
                continue;
            const QDate date = DateOfNumber(*solar);
            if (!date.isValid())
                return NotCounted(Occurrence::Status::NotADate);
            if (date >= today)
                return Counted(today, date, CountKind::DaysLeft, 0, inLeap);
        }
    }
    return NotCounted(Occurrence::Status::NotFound);
}

Occurrence DayCounter::CountFromFirstDay(const DDayItem& record, const QDate& today) const
{
    // The first day's lunar date is the one shown: "윤" when that day lay in a leap month.
    bool inLeap = false;
    const QDate first = FirstDay(record, &inLeap);
    if (!first.isValid())
        return NotCounted(Occurrence::Status::NotADate);
    if (record.count == CountMode::Up)
        return Counted(today, first, CountKind::CountUp, 0, inLeap);
    // Day 1 is the first milestone: a first day still to come is counted down to.
    if (today <= first)
        return Counted(today, first, CountKind::FirstDay, 1, inLeap);
    const auto milestone = NextMilestone(first, today);
    if (!milestone)
        return NotCounted(Occurrence::Status::NotADate);
    return Counted(today, milestone->date, milestone->kind, milestone->number, inLeap);
}

QDate DayCounter::FirstDay(const DDayItem& record, bool* inLeap) const
{
    if (record.year == 0 || record.month < 1 || record.month > 12 || record.day < 1
        || record.day > 31)
        return {};
    if (!record.lunar)
        return RolledDate(record.year, record.month, record.day);
    bool leap = false;
    const std::optional<quint32> solar = LunarToSolar(record, record.year, &leap);
    if (inLeap)
        *inLeap = solar && leap;
    return solar ? DateOfNumber(*solar) : QDate();
}

std::optional<quint32> DayCounter::LunarToSolar(const DDayItem& record, quint32 year,
                                                bool* inLeap) const
{
    const quint32 key = year * 10000 + record.month * 100u + record.day;
    *inLeap = false;
    // A leap-month date falls in the leap month in the years that have it, and on the same
    // day of the regular month in the others, as is the custom. A 30th falls on the 29th of
    // a month that has no 30th that year, as families keep such a day, rather than skipping
    // to a year that has one.
    if (record.leap) {
        std::optional<quint32> leap = table.FindLeap(key);
        if (!leap && record.day == 30)
            leap = table.FindLeap(key - 1);
        if (leap) {
            *inLeap = true;
            return leap;
        }
    }
    auto found = table.find(key);
    if (found == table.end() && record.day == 30)
        found = table.find(key - 1);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}
