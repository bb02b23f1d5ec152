/*
 * Words counts, reminders and alarm offsets as short translated strings, keeping no state between
 * calls. The functions build on one another: a milestone count joins MilestoneText and
 * DayMarkText, and ReminderBody puts its count through CountText, so notes and counted records
 * share one wording. A positive number of days means the day is still ahead; a positive alarm
 * offset means the alarm comes before the day.
 */
#include "DayText.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// "3rd" in English; the number alone in Korean, whose "3주년" needs no ordinal ending.
QString OrdinalText(int number)
{
    // 11, 12 and 13 take the common ending despite their last digit, so 111 skips the switch while
    // 121 reaches case 1. The source text is "%1" throughout; the disambiguation alone lets a
    // translation pick the ending.
    const int lastTwo = number % 100;
    if (lastTwo < 11 || lastTwo > 13) {
        switch (number % 10) {
        case 1:
            return QCoreApplication::translate("DayText", "%1", "ordinal ending in 1: 1st, 21st")
                .arg(number);
        case 2:
            return QCoreApplication::translate("DayText", "%1", "ordinal ending in 2: 2nd, 22nd")
                .arg(number);
        case 3:
            return QCoreApplication::translate("DayText", "%1", "ordinal ending in 3: 3rd, 23rd")
                .arg(number);
        }
    }
    return QCoreApplication::translate("DayText", "%1", "other ordinals: 4th, 11th, 12th")
        .arg(number);
}

// How much of a title, category or memo line a notification carries.
constexpr int MAX_TEXT = 200;

QString Shortened(const QString& text)
{
    // A cut text ends up one character longer than MAX_TEXT, for the ellipsis.
    return text.size() <= MAX_TEXT ? text : text.left(MAX_TEXT) + QStringLiteral("…");
}

QString MonthDay(const QDate& date)
{
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
}

} // namespace

QString DayMarkText(qint32 days)
{
    // The negative side is widened before negating, since the lowest qint32 has no positive
    // counterpart.
    return days == 0  ? QStringLiteral("D-day")
           : days > 0 ? QStringLiteral("D-%1").arg(days)
                      : QStringLiteral("D+%1").arg(-qint64(days));
}

QString MilestoneText(CountKind kind, quint16 number)
{
    switch (kind) {
    case CountKind::FirstDay:
    case CountKind::Hundreds:
        return QCoreApplication::translate("DayText", "%n일", "milestone: 100 days", number);
    case CountKind::Years:
        return QCoreApplication::translate("DayText", "%1주년", "milestone: 3rd anniversary")
            .arg(OrdinalText(number));
    case CountKind::DaysLeft:
    case CountKind::CountUp:
        break;
    }
    return {};
}

QString CountText(CountKind kind, quint16 number, qint32 days)
{
    // Tested first, as the general days-left text below would otherwise take the day itself.
    if (days == 0 && kind == CountKind::DaysLeft)
        return QCoreApplication::translate("DayText", "0 일", "days left: the day itself");
    // An unknown count stops here whatever its kind, before the code below could turn it into a
    // D-number.
    if (days == DDAY_UNKNOWN || kind == CountKind::DaysLeft)
        // The plural follows the number of days, on either side of the day.
        return QCoreApplication::translate("DayText", "%1 일", "days left", qAbs(days)).arg(days);
    // Counting up numbers the starting day as 1, so DayMarkText, which says "D-day" there, does
    // not fit.
    if (kind == CountKind::CountUp) {
        return days > 0 ? QStringLiteral("D-%1").arg(days)
                        : QStringLiteral("D+%1").arg(DayNumberSince(days));
    }
    return MilestoneText(kind, number) + u' ' + DayMarkText(days);
}

QString LunarDateText(int month, int day, bool leap)
{
    return (leap ? QCoreApplication::translate("DayText", "(음 윤%1/%2)")
                 : QCoreApplication::translate("DayText", "(음 %1/%2)"))
        .arg(month)
        .arg(day);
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
        lines << QCoreApplication::translate("DayText", "놓친 알림 · %1 %2")
                     .arg(MonthDay(reminder.due.date()),
                          reminder.due.time().toString(QStringLiteral("HH:mm")));
    }
    QStringList parts;
    if (!record.type.isEmpty())
        parts << Shortened(record.type);
    if (reminder.occurrence.isValid()) {
        // The day as the list shows it: the day counted to, with a lunar record's own date.
        const Occurrence& counted = reminder.counted;
        parts << (record.lunar ? MonthDay(reminder.occurrence) + u' '
                                     + LunarDateText(record.month, record.day, counted.inLeap)
                               : MonthDay(reminder.occurrence));
        // Counted from `today`, not taken from record.daysLeft: a note for a 200-day milestone
        // shown one day late gets -1 and reads "200일 D+1".
        parts << CountText(counted.kind, counted.number,
                           qint32(today.daysTo(reminder.occurrence)));
    }
    // Category and date are each optional; joining a list leaves no stray separator when one is
    // absent.
    if (!parts.isEmpty())
        lines << parts.join(QStringLiteral(" · "));
    // A memo that starts with a blank line adds nothing, even with text further down.
    const QString memoLine = record.memo.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!memoLine.isEmpty())
        lines << Shortened(memoLine);
    return lines.join(QLatin1Char('\n'));
}

namespace {

enum class OffsetSaying { Once, EveryYear, EveryMilestone };

QString OffsetText(int offset, OffsetSaying saying)
{
    // 3 gives "3일 전" and -2 gives "2일 후"; the negation keeps the number shown, and its plural,
    // positive.
    const QString when =
        offset == 0  ? QCoreApplication::translate("DayText", "당일")
        : offset > 0 ? QCoreApplication::translate("DayText", "%n일 전", nullptr, offset)
                     : QCoreApplication::translate("DayText", "%n일 후", nullptr, -offset);
    switch (saying) {
    case OffsetSaying::EveryMilestone:
        return QCoreApplication::translate("DayText", "기념일마다 %1").arg(when);
    case OffsetSaying::EveryYear:
        return QCoreApplication::translate("DayText", "매년 %1").arg(when);
    case OffsetSaying::Once:
        break;
    }
    return when;
}

} // namespace

QString AlarmOffsetText(const DDayItem& record, const DayCounter& counter)
{
    const std::optional<int> offset = AlarmOffsetDays(record, counter);
    // Tests for absence, not zero: an offset of 0 is the day itself and still gets a text.
    if (!offset)
        return {};
    if (record.count == CountMode::Milestone)
        return OffsetText(*offset, OffsetSaying::EveryMilestone);
    return OffsetText(*offset, DayCounter::Recurs(record) ? OffsetSaying::EveryYear
                                                          : OffsetSaying::Once);
}

QStringList AlarmOffsetTexts(int days)
{
    QStringList texts;
    // Three sayings times three offsets give nine texts; for 3 days the offsets are 0, 3 and -3. A
    // new OffsetSaying must be listed here too.
    for (OffsetSaying saying :
         {OffsetSaying::Once, OffsetSaying::EveryYear, OffsetSaying::EveryMilestone}) {
        for (int offset : {0, days, -days})
            texts << OffsetText(offset, saying);
    }
    return texts;
}
