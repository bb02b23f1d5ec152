#include "AlarmTime.h"

#include "TextRules.h"

#include <QtGlobal>

#include <climits>
#include <cstdint>

namespace {

const QString MORNING = QStringLiteral("오전");
const QString AFTERNOON = QStringLiteral("오후");
constexpr int BUFFER_CHARS = 50; // 49 characters and the terminator

bool IsDelimiter(QChar c)
{
    return c == u' ' || c == u':';
}

// The tokens of text separated by runs of " :", as wcstok splits them.
QStringList Tokens(const QString& text)
{
    QStringList tokens;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && IsDelimiter(text.at(i)))
            ++i;
        const int start = i;
        while (i < n && !IsDelimiter(text.at(i)))
            ++i;
        if (i > start)
            tokens.append(text.mid(start, i - start));
    }
    return tokens;
}

} // namespace

QString FormatAlarmTime(int value)
{
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    if (v >= 1200)
        return AFTERNOON + QStringLiteral(" %1:%2").arg(v / 100).arg(v % 100);
    if (v == 0 || v == 30)
        return MORNING + QStringLiteral(" 12:%1").arg(v, 2, 10, QLatin1Char('0'));
    return MORNING + QStringLiteral(" %1:%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

int ParseAlarmTime(const QString& text)
{
    const QStringList tokens = Tokens(text.left(BUFFER_CHARS - 1));
    if (tokens.isEmpty())
        return 0;
    const bool afternoon = tokens.at(0) == AFTERNOON;
    if (tokens.size() < 2)
        return 0;
    int hours = LeadingInt(tokens.at(1));
    if (hours == 12 && !afternoon)
        hours = 0;
    if (tokens.size() < 3)
        return 0;
    // Wraps as 32-bit arithmetic does instead of overflowing.
    const std::uint32_t result = static_cast<std::uint32_t>(hours) * 100u
                                 + static_cast<std::uint32_t>(LeadingInt(tokens.at(2)));
    return static_cast<std::int32_t>(result);
}

QStringList AlarmTimeTexts()
{
    QStringList texts;
    int v = 0;
    do {
        texts.append(FormatAlarmTime(v));
        v += 30;
        if (v % 100 == 60)
            v += 40;
    } while (v < 2400);
    return texts;
}
