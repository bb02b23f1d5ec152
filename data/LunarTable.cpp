#include "LunarTable.h"

#include <QFile>

#include <climits>

namespace {

bool IsTrimChar(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r';
}

bool IsAtoiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// atoi over at most `len` bytes, saturating instead of overflowing.
int AtoiField(const char* p, qsizetype len)
{
    const char* end = p + len;
    while (p < end && IsAtoiBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    qint64 value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;
    }
    if (negative)
        return int(-value);
    return int(qMin(value, qint64(INT_MAX)));
}

} // namespace

void ParseLunarTable(const QByteArray& text, LunarTable& table)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        const char* first = p;
        const char* last = lineEnd;
        while (first < last && IsTrimChar(*first))
            ++first;
        while (last > first && IsTrimChar(last[-1]))
            --last;
        const qsizetype length = last - first;
        if (length >= 9) {
            const quint32 lunar = quint32(AtoiField(first, 8));
            const quint32 solar = quint32(AtoiField(first + 9, qMin<qsizetype>(8, length - 9)));
            table.emplace_hint(table.end(), lunar, solar);
        }
        p = lineEnd + 1;
    }
}

void LoadLunarTableFile(const QString& path, LunarTable& table)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ParseLunarTable(file.readAll(), table);
}
