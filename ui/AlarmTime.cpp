#include "AlarmTime.h"

#include "Reminders.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTime>

namespace {

// The Korean markers are read in every language, as AM and PM are.
const QString AFTERNOON = QStringLiteral("오후");

} // namespace

QString FormatAlarmTime(int value)
{
    // A value that is no time of day shows the time it rings at, not a made-up one.
    const QTime time = AlarmTimeOfDay(value);
    const int hour = time.hour() % 12;
    const QString clock = QStringLiteral("%1:%2")
                              .arg(hour == 0 ? 12 : hour)
                              .arg(time.minute(), 2, 10, QLatin1Char('0'));
    return (time.hour() < 12 ? QCoreApplication::translate("AlarmTime", "오전 %1")
                             : QCoreApplication::translate("AlarmTime", "오후 %1"))
        .arg(clock);
}

std::optional<int> ParseAlarmTime(const QString& text)
{
    // One marker at most, before or after the time; blanks already made single spaces.
    static const QRegularExpression form(
        QStringLiteral("^(?:(?<before>오전|오후|am|pm) ?)?(?<hour>[0-9]{1,2}):?(?<minute>[0-9]{2})"
                       "(?: ?(?<after>오전|오후|am|pm))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.simplified());
    if (!match.hasMatch())
        return {};
    const QString before = match.captured(u"before");
    const QString after = match.captured(u"after");
    if (!before.isEmpty() && !after.isEmpty())
        return {};
    const QString marker = before.isEmpty() ? after : before;
    int hour = match.captured(u"hour").toInt();
    const int minute = match.captured(u"minute").toInt();
    if (!marker.isEmpty()) {
        const bool afternoon = marker == AFTERNOON || marker.compare(u"pm", Qt::CaseInsensitive) == 0;
        if (hour >= 1 && hour <= 12)
            hour = hour % 12 + (afternoon ? 12 : 0);
        // A 24-hour hour is taken only where the marker agrees with it ("오후 13:30").
        else if (afternoon ? hour < 13 : hour != 0)
            return {};
    }
    if (hour > 23 || minute > 59)
        return {};
    return hour * 100 + minute;
}

QStringList AlarmTimeTexts()
{
    QStringList texts;
    for (int hour = 0; hour < 24; ++hour) {
        texts.append(FormatAlarmTime(hour * 100));
        texts.append(FormatAlarmTime(hour * 100 + 30));
    }
    return texts;
}
