#include "LunarTable.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <iterator>
#include <stdexcept>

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
    // Every field of the shipped table is eight digits: no blanks, sign or overflow to mind.
    if (len == 8) {
        unsigned value = 0;
        bool digits = true;
        for (int i = 0; i < 8; ++i) {
            const unsigned digit = unsigned(static_cast<unsigned char>(p[i])) - '0';
            digits = digits && digit <= 9;
            value = value * 10 + digit;
        }
        if (digits)
            return int(value);
    }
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

bool KeyLess(const LunarTable::value_type& row, quint32 lunar)
{
    return row.first < lunar;
}

} // namespace

LunarTable::const_iterator LunarTable::find(quint32 lunar) const
{
    const auto found = std::lower_bound(rows.begin(), rows.end(), lunar, KeyLess);
    return found != rows.end() && found->first == lunar ? found : rows.end();
}

quint32 LunarTable::at(quint32 lunar) const
{
    const auto found = find(lunar);
    if (found == end())
        throw std::out_of_range("no such lunar date in the table");
    return found->second;
}

std::pair<LunarTable::const_iterator, bool> LunarTable::emplace(quint32 lunar, quint32 solar)
{
    auto at = std::lower_bound(rows.begin(), rows.end(), lunar, KeyLess);
    if (at != rows.end() && at->first == lunar)
        return {at, false};
    return {rows.insert(at, {lunar, solar}), true};
}

void LunarTable::Merge(std::vector<value_type>&& added)
{
    const auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    // The shipped file is in order; sort only what is not, keeping the first of equal keys.
    if (!std::is_sorted(added.begin(), added.end(), byKey))
        std::stable_sort(added.begin(), added.end(), byKey);
    const auto sameKey = [](const value_type& a, const value_type& b) { return a.first == b.first; };
    added.erase(std::unique(added.begin(), added.end(), sameKey), added.end());
    if (rows.empty()) {
        rows = std::move(added);
        return;
    }
    // Rows already held come first, so they win over the added rows of the same date.
    std::vector<value_type> merged;
    merged.reserve(rows.size() + added.size());
    std::merge(rows.begin(), rows.end(), added.begin(), added.end(), std::back_inserter(merged),
               byKey);
    merged.erase(std::unique(merged.begin(), merged.end(), sameKey), merged.end());
    rows = std::move(merged);
}

void ParseLunarTable(const QByteArray& text, LunarTable& table)
{
    std::vector<LunarTable::value_type> added;
    // A row is eighteen bytes with its line end.
    added.reserve(size_t(text.size() / 18 + 1));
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
            added.emplace_back(lunar, solar);
        }
        p = lineEnd + 1;
    }
    table.Merge(std::move(added));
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
