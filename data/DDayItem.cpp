#include "DDayItem.h"

QString StripXmlForbidden(const QString& text)
{
    auto allowed = [](const QChar* p, const QChar* end) -> int {
        // Returns how many code units the character at p spans, or 0 when it is forbidden.
        const char16_t c = p->unicode();
        if (QChar::isHighSurrogate(c))
            return (p + 1 < end && QChar::isLowSurrogate(p[1].unicode())) ? 2 : 0;
        if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return 0;
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return 0;
        return 1;
    };
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    const QChar* q = p;
    // Most texts are clean: return them without a copy.
    while (q < end) {
        if (q->unicode() >= 0x20 && q->unicode() < 0xD800) { // most characters, Hangul too
            ++q;
            continue;
        }
        const int n = allowed(q, end);
        if (n == 0)
            break;
        q += n;
    }
    if (q == end)
        return text;
    QString clean(p, q - p);
    while (q < end) {
        const int n = allowed(q, end);
        if (n == 0) {
            ++q;
            continue;
        }
        clean.append(q, n);
        q += n;
    }
    return clean;
}
