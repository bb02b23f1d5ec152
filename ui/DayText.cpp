#include "DayText.h"

#include <QStringList>

namespace {

// How much of a title, category or memo line a notification carries.
constexpr int MAX_TEXT = 200;

QString Shortened(const QString& text)
{
    return text.size() <= MAX_TEXT ? text : text.left(MAX_TEXT) + QStringLiteral("…");
}

QString MonthDay(const QDate& date)
{
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
}

} // namespace

QString DayMarkText(qint32 days)
{
    return days == 0  ? QStringLiteral("D-day")
           : days > 0 ? QStringLiteral("D-%1").arg(days)
                      : QStringLiteral("D+%1").arg(-qint64(days));
}

QString MilestoneText(CountKind kind, quint16 number)
{
    switch (kind) {
    case CountKind::FirstDay:
    case CountKind::Hundreds:
        return QStringLiteral("%1일").arg(number);
    case CountKind::Years:
        return QStringLiteral("%1주년").arg(number);
    case CountKind::DaysLeft:
    case CountKind::CountUp:
        break;
    }
    return {};
}

QString CountText(CountKind kind, quint16 number, qint32 days)
{
    if (days == DDAY_UNKNOWN || kind == CountKind::DaysLeft)
        return QStringLiteral("%1 일").arg(days);
    if (kind == CountKind::CountUp) {
        return days > 0 ? QStringLiteral("D-%1").arg(days)
                        : QStringLiteral("D+%1").arg(DayNumberSince(days));
    }
    return MilestoneText(kind, number) + u' ' + DayMarkText(days);
}

QString CountText(const DDayItem& counted)
{
    return CountText(counted.nextKind, counted.milestone, counted.daysLeft);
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
        // The day as the list shows it: the day counted to, with a lunar record's own date.
        const Occurrence& counted = reminder.counted;
        parts << (record.lunar ? QStringLiteral("%1 (음 %2%3/%4)")
                                     .arg(MonthDay(reminder.occurrence),
                                          counted.inLeap ? QStringLiteral("윤") : QString(),
                                          QString::number(record.month),
                                          QString::number(record.day))
                               : MonthDay(reminder.occurrence));
        parts << CountText(counted.kind, counted.number,
                           qint32(today.daysTo(reminder.occurrence)));
    }
    if (!parts.isEmpty())
        lines << parts.join(QStringLiteral(" · "));
    const QString memoLine = record.memo.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!memoLine.isEmpty())
        lines << Shortened(memoLine);
    return lines.join(QLatin1Char('\n'));
}

QString AlarmOffsetText(const DDayItem& record, const DayCounter& counter)
{
    const std::optional<int> offset = AlarmOffsetDays(record, counter);
    if (!offset)
        return {};
    const QString when = *offset == 0 ? QStringLiteral("당일")
                         : *offset > 0 ? QStringLiteral("%1일 전").arg(*offset)
                                       : QStringLiteral("%1일 후").arg(-*offset);
    if (record.count == CountMode::Milestone)
        return QStringLiteral("기념일마다 ") + when;
    return DayCounter::Recurs(record) ? QStringLiteral("매년 ") + when : when;
}
