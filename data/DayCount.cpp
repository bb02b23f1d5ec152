#include "DayCount.h"

#include <limits>

QDate AddYearsRolling(const QDate& start, int years)
{
    const QDate first(start.year() + years, start.month(), 1);
    return first.isValid() ? first.addDays(start.day() - 1) : QDate();
}

Milestone NextMilestone(const QDate& start, const QDate& today)
{
    constexpr qint64 NUMBER_MAX = std::numeric_limits<quint16>::max();
    // The k-th hundred falls on day 100·k, which is start + 100·k − 1.
    const qint64 elapsed = start.daysTo(today); // today is day elapsed + 1
    const qint64 hundreds = elapsed < 0 ? 1 : (elapsed + 100) / 100;
    Milestone byDays;
    if (hundreds * 100 <= NUMBER_MAX)
        byDays = {start.addDays(hundreds * 100 - 1), quint16(hundreds * 100), false};

    // Anniversaries: the first one on or after today.
    qint64 k = qMax<qint64>(1, today.year() - start.year());
    QDate yearly = AddYearsRolling(start, int(k));
    while (yearly.isValid() && yearly < today)
        yearly = AddYearsRolling(start, int(++k));
    Milestone byYears;
    if (yearly.isValid() && k <= NUMBER_MAX)
        byYears = {yearly, quint16(k), true};

    if (!byDays.date.isValid())
        return byYears;
    if (!byYears.date.isValid())
        return byDays;
    return byYears.date <= byDays.date ? byYears : byDays;
}
