#include "DayCount.h"

#include "DDayItem.h"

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

QString CountText(const DDayItem& item, qint32 days)
{
    if (days == DDAY_UNKNOWN || item.count == CountMode::Down)
        return QStringLiteral("%1 일").arg(days);
    if (item.count == CountMode::Up) {
        // Days together: D+0 on the day; a first day still to come counts down to it.
        return days <= 0 ? QStringLiteral("D+%1").arg(-days) : QStringLiteral("D-%1").arg(days);
    }
    const QString label = item.milestoneYears ? QStringLiteral("%1주년").arg(item.milestone)
                                              : QStringLiteral("%1일").arg(item.milestone);
    // After the day only in a note shown late.
    return days == 0  ? label + QStringLiteral(" D-day")
           : days < 0 ? QStringLiteral("%1 D+%2").arg(label).arg(-days)
                      : QStringLiteral("%1 D-%2").arg(label).arg(days);
}
