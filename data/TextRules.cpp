/*
 * Both LeadingInt forms hand a character accessor to one template parser, which skips blanks,
 * takes at most one sign and adds up digits without overflowing; LeftWhole cuts a string without
 * halving a surrogate pair.
 */
#include "TextRules.h"

#include <algorithm>
#include <limits>

namespace {

bool IsCBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Shared by both forms: `at(i)` is the i-th character as a UTF-16 code unit.
template <typename At>
int ParseLeadingInt(qsizetype n, At at, bool unicodeBlanks)
{
    qsizetype i = 0;
    while (i < n && (unicodeBlanks ? QChar::isSpace(at(i)) : IsCBlank(at(i))))
        ++i;
    bool negative = false;
    if (i < n && (at(i) == u'+' || at(i) == u'-'))
        negative = at(i++) == u'-';
    // One more than the int maximum, so that "-2147483648" is reached exactly; a positive
    // 2147483648 is brought down to 2147483647 by the clamp at the end.
    constexpr qint64 LIMIT = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    // Capping at each digit keeps the next magnitude * 10 well inside qint64, however long the run
    // of digits is.
    for (; i < n && at(i) >= u'0' && at(i) <= u'9'; ++i)
        magnitude = std::min(LIMIT, magnitude * 10 + (at(i) - u'0'));
    const qint64 value = negative ? -magnitude : magnitude;
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

int LeadingInt(QStringView text, LeadingBlanks blanks)
{
    return ParseLeadingInt(
        text.size(), [text](qsizetype i) { return text[i].unicode(); },
        blanks == LeadingBlanks::Unicode);
}

int LeadingInt(std::string_view bytes)
{
    return ParseLeadingInt(
        qsizetype(bytes.size()),
        [bytes](qsizetype i) { return char16_t(static_cast<unsigned char>(bytes[size_t(i)])); },
        false);
}

QString LeftWhole(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    if (max <= 0)
        return QString();
    return text.left(text.at(max - 1).isHighSurrogate() ? max - 1 : max);
}
