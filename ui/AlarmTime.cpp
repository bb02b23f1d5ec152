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
    // One marker at most, before or after the time; blanks already made single spaces. The
    // time is h:mm or hmm, an hour in 시 with or without its minutes ("3시", "3시 30분",
    // "3시 반"), or a bare hour where an English marker follows it ("9 AM", "9pm"), as people
    // write it. A bare hour is no time otherwise: "오후 3" may be a time still being typed.
    static const QRegularExpression form(
        QStringLiteral("^(?:(?<before>오전|오후|[ap]\\.?m\\.?) ?)?"
                       "(?:(?<hour>[0-9]{1,2}):?(?<minute>[0-9]{2})"
                       "|(?<siHour>[0-9]{1,2}) ?시(?: ?(?:(?<siMinute>[0-9]{1,2}) ?분?|(?<half>반)))?"
                       "|(?<bareHour>[0-9]{1,2})(?= ?[ap]\\.?m\\.?$))"
                       "(?: ?(?<after>오전|오후|[ap]\\.?m\\.?))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.simplified());
    if (!match.hasMatch())
        return {};
    const QString before = match.captured(u"before");
    const QString after = match.captured(u"after");
    if (!before.isEmpty() && !after.isEmpty())
        return {};
    const QString marker = (before.isEmpty() ? after : before).toLower();
    int hour = 0;
    int minute = 0;
    if (match.hasCaptured(u"hour")) {
        hour = match.captured(u"hour").toInt();
        minute = match.captured(u"minute").toInt();
    } else if (match.hasCaptured(u"siHour")) {
        hour = match.captured(u"siHour").toInt();
        minute = match.hasCaptured(u"half") ? 30 : match.captured(u"siMinute").toInt();
    } else {
        hour = match.captured(u"bareHour").toInt();
    }
    if (!marker.isEmpty()) {
        const bool afternoon = marker == AFTERNOON || marker.startsWith(u'p');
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
