/*
 * Removes what XML 1.0 cannot carry from a text, and turns a list of further reminders into its
 * attribute text and back. Reading is lenient: a bad entry is dropped and the rest still counts.
 * Writing checks nothing, so values out of range would go out as they are and be skipped at the
 * next read.
 */
#include "DDayItem.h"

#include <optional>

QString StripXmlForbidden(const QString& text)
{
    auto allowed = [](const QChar* p, const QChar* end) -> int {
        // Returns how many code units the character at p spans, or 0 when it is forbidden.
        const char16_t c = p->unicode();
        // A surrogate pair stands or falls as one; the bound is tested first, so a high surrogate
        // at the very end is refused without looking past it.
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
    // Everything before q has passed already, so the second loop goes on from the first bad
    // character.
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

namespace {

// The number of 1..`most` ASCII digits that `text` is, or nothing.
std::optional<int> Digits(QStringView text, qsizetype most)
{
    // The length limit also keeps value from overflowing: four digits make 9999 at most.
    if (text.isEmpty() || text.size() > most)
        return {};
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return {};
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QList<ExtraReminder> ParseExtraReminders(QStringView text)
{
    QList<ExtraReminder> reminders;
    for (const QStringView entry : text.tokenize(u';', Qt::SkipEmptyParts)) {
        if (reminders.size() >= MAX_EXTRA_REMINDERS)
            break;
        const qsizetype at = entry.indexOf(u'@');
        if (at < 0)
            continue;
        const std::optional<int> days = Digits(entry.first(at).trimmed(), 3);
        const std::optional<int> time = Digits(entry.sliced(at + 1).trimmed(), 4);
        // The time is split as hhmm: 1275 gives 12 and 75 and is refused, while 0930 reads as 930,
        // so 9 and 30.
        if (!days || *days > MAX_REMINDER_DAYS || !time || *time / 100 > 23 || *time % 100 > 59)
            continue;
        reminders.append({quint16(*days), quint16(*time)});
    }
    return reminders;
}

QByteArray ExtraRemindersText(const QList<ExtraReminder>& reminders)
{
    QByteArray text;
    for (const ExtraReminder& reminder : reminders) {
        if (!text.isEmpty())
            text += ';';
        text += QByteArray::number(reminder.days) + '@'
                + QByteArray::number(reminder.time).rightJustified(4, '0');
    }
    return text;
}
