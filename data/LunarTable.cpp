#include "LunarTable.h"

#include "TextRules.h"

#include <QDate>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

bool IsTrimChar(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r';
}

// Eight decimal digits at `p` as their number, or none when a byte is not a digit. Every
// field of the shipped table is such: this reads the eight at once instead of a byte at a time.
std::optional<quint32> EightDigits(const char* p)
{
    const quint64 bytes = qFromLittleEndian<quint64>(p);
    // A digit is 0x30..0x39: high nibble 3, and adding 6 does not carry out of the low nibble.
    constexpr quint64 highNibbles = 0xF0F0F0F0F0F0F0F0;
    if ((bytes & highNibbles) != 0x3030303030303030
        || ((bytes + 0x0606060606060606) & highNibbles) != 0x3030303030303030)
        return std::nullopt;
    // The first byte is the most significant digit: fold pairs, then fours, then the eight.
    quint64 v = bytes & 0x0F0F0F0F0F0F0F0F;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
    return quint32(v);
}

// atoi over at most `len` bytes, saturating instead of overflowing.
int AtoiField(const char* p, qsizetype len)
{
    if (len == 8) {
        if (const std::optional<quint32> value = EightDigits(p))
            return int(*value);
    }
    return LeadingInt(std::string_view(p, size_t(len)));
}

bool KeyLess(const LunarTable::value_type& row, quint32 lunar)
{
    return row.first < lunar;
}

bool ByKey(const LunarTable::value_type& a, const LunarTable::value_type& b)
{
    return a.first < b.first;
}

bool SameKey(const LunarTable::value_type& a, const LunarTable::value_type& b)
{
    return a.first == b.first;
}

using Rows = std::vector<LunarTable::value_type>;

Rows::const_iterator FindIn(const Rows& rows, quint32 lunar)
{
    const auto found = std::lower_bound(rows.begin(), rows.end(), lunar, KeyLess);
    return found != rows.end() && found->first == lunar ? found : rows.end();
}

// Adds `added` to the sorted `held`; `ascending` says `added` is already in strictly
// ascending order (one row per key), which the shipped file is, so neither sort nor
// de-duplication is needed. Otherwise the first of equal keys wins, and rows already held
// win over added ones.
void MergeRows(Rows& held, Rows&& added, bool ascending)
{
    if (!ascending) {
        std::stable_sort(added.begin(), added.end(), ByKey);
        added.erase(std::unique(added.begin(), added.end(), SameKey), added.end());
    }
    if (held.empty()) {
        held = std::move(added);
        // The reader reserves for every line; what the leap rows took is left over.
        if (held.capacity() - held.size() > held.size() / 64)
            held.shrink_to_fit();
        return;
    }
    Rows merged;
    merged.reserve(held.size() + added.size());
    std::merge(held.begin(), held.end(), added.begin(), added.end(), std::back_inserter(merged),
               ByKey);
    merged.erase(std::unique(merged.begin(), merged.end(), SameKey), merged.end());
    held = std::move(merged);
}

QDate DateOfNumber(quint32 number)
{
    return QDate(int(number / 10000), int(number / 100 % 100), int(number % 100));
}

// For a date DateOfNumber gave, and the day after it: years fit, as they came from a quint32.
quint32 NumberOfDate(const QDate& date)
{
    return quint32(date.year()) * 10000 + quint32(date.month()) * 100 + quint32(date.day());
}

quint32 DaysInMonth(quint32 year, quint32 month)
{
    static constexpr quint8 DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leapYear = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return DAYS[month - 1] + (month == 2 && leapYear ? 1 : 0);
}

} // namespace

LunarTable::value_type LunarTable::const_iterator::operator*() const
{
    const Run& at = (*runs)[run];
    const quint32 offset = index - at.first;
    return {at.lunar + offset, SolarOf(at, offset)};
}

LunarTable::const_iterator& LunarTable::const_iterator::operator++()
{
    ++index;
    if (run + 1 < runs->size() && index >= (*runs)[run + 1].first)
        ++run;
    return *this;
}

LunarTable::const_iterator& LunarTable::const_iterator::operator--()
{
    --index;
    if (run == runs->size())
        --run;
    while (index < (*runs)[run].first)
        --run;
    return *this;
}

quint32 LunarTable::SolarOf(const Run& run, quint32 offset)
{
    if (offset == 0)
        return run.solar;
    // The day counted on, through the ends of the months it passes (the first is a date).
    quint32 year = run.solar / 10000;
    quint32 month = run.solar / 100 % 100;
    quint32 day = run.solar % 100 + offset;
    for (quint32 days; day > (days = DaysInMonth(year, month));) {
        day -= days;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return year * 10000 + month * 100 + day;
}

quint32 LunarTable::RunLength(size_t run) const
{
    const size_t next = run + 1 < runs.size() ? runs[run + 1].first : rowCount;
    return quint32(next - runs[run].first);
}

void LunarTable::SetRows(const std::vector<value_type>& rows)
{
    std::vector<Run> made;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto [lunar, solar] = rows[i];
        if (!made.empty()) {
            const Run& last = made.back();
            const quint32 offset = quint32(i) - last.first;
            if (last.date && lunar - last.lunar == offset && SolarOf(last, offset) == solar)
                continue;
        }
        made.push_back({lunar, solar, quint32(i), DateOfNumber(solar).isValid()});
    }
    made.shrink_to_fit();
    runs = std::move(made);
    rowCount = rows.size();
}

std::vector<LunarTable::value_type> LunarTable::AllRows() const
{
    return std::vector<value_type>(begin(), end());
}

LunarTable::value_type LunarTable::RowAt(quint32 index) const
{
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](quint32 i, const Run& run) { return i < run.first; });
    return *const_iterator(&runs, size_t(after - runs.begin()) - 1, index);
}

LunarTable::const_iterator LunarTable::find(quint32 lunar) const
{
    // The last run that starts at or before it.
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), lunar,
                         [](quint32 key, const Run& run) { return key < run.lunar; });
    if (after == runs.begin())
        return end();
    const size_t run = size_t(after - runs.begin()) - 1;
    const quint32 offset = lunar - runs[run].lunar;
    if (offset >= RunLength(run))
        return end();
    return {&runs, run, runs[run].first + offset};
}

quint32 LunarTable::at(quint32 lunar) const
{
    const auto found = find(lunar);
    if (found == end())
        throw std::out_of_range("no such lunar date in the table");
    return found->second;
}

std::optional<quint32> LunarTable::FindLeap(quint32 lunar) const
{
    const auto found = FindIn(leapRows, lunar);
    if (found != leapRows.end())
        return found->second;
    // The file has no row for a leap 30th whose regular month has no 30th: a reader that
    // takes every row for a regular one would count a regular 30th onto it. The month after
    // the leap month tells whether it has a 30th.
    if (lunar % 100 != 30)
        return std::nullopt;
    const auto day29 = FindIn(leapRows, lunar - 1);
    if (day29 == leapRows.end())
        return std::nullopt;
    const quint32 year = lunar / 10000;
    const quint32 month = lunar / 100 % 100;
    const quint32 nextMonth =
        month >= 12 ? (year + 1) * 10000 + 101 : year * 10000 + (month + 1) * 100 + 1;
    const auto next = find(nextMonth);
    const QDate last = DateOfNumber(day29->second);
    if (next == end() || !last.isValid() || DateOfNumber(next->second) != last.addDays(2))
        return std::nullopt;
    return NumberOfDate(last.addDays(1));
}

void ParseLunarTable(const QByteArray& text, LunarTable& table)
{
    Rows regular;
    Rows leap;
    // A row is eighteen bytes with its line end; leap rows are few.
    regular.reserve(size_t(text.size() / 18 + 1));
    // Whether each kind came in strictly ascending order, noted on the way, so that the
    // shipped file is taken as it is.
    bool regularAscending = true;
    bool leapAscending = true;
    const auto add = [&](char separator, quint32 lunar, quint32 solar) {
        Rows& rows = separator == 'L' ? leap : regular;
        bool& ascending = separator == 'L' ? leapAscending : regularAscending;
        ascending = ascending && (rows.empty() || rows.back().first < lunar);
        rows.emplace_back(lunar, solar);
    };
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        // A row as shipped: eight digits, the separator, eight digits, LF.
        if (end - p >= 18 && p[17] == '\n' && p[8] != '\n' && p[8] != '\r') {
            const std::optional<quint32> lunar = EightDigits(p);
            const std::optional<quint32> solar = EightDigits(p + 9);
            if (lunar && solar) {
                add(p[8], *lunar, *solar);
                p += 18;
                continue;
            }
        }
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
            add(first[8], lunar, solar);
        }
        p = lineEnd + 1;
    }
    Rows held = table.AllRows();
    MergeRows(held, std::move(regular), regularAscending);
    table.SetRows(held);
    MergeRows(table.leapRows, std::move(leap), leapAscending);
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

std::optional<std::pair<quint32, bool>> LunarTable::FindSolar(quint32 solar) const
{
    // Solar days rise with the lunar dates through the rows of each kind: the first row on
    // or after the day, halving the rows as std::lower_bound does.
    quint32 first = 0;
    for (quint32 count = quint32(rowCount); count > 0;) {
        const quint32 half = count / 2;
        if (RowAt(first + half).second < solar) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (first < rowCount) {
        const value_type row = RowAt(first);
        if (row.second == solar)
            return std::pair(row.first, false);
    }
    const auto bySolar = [](const value_type& row, quint32 day) { return row.second < day; };
    const auto found = std::lower_bound(leapRows.begin(), leapRows.end(), solar, bySolar);
    if (found != leapRows.end() && found->second == solar)
        return std::pair(found->first, true);
    return std::nullopt;
}
