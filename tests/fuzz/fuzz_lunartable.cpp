// Feeds arbitrary bytes to the lunar-table loader and counts lunar records against the
// table it gives. The parse is compared with a plain reading of the row format, leap-month
// lookups with what the leap rows say, and every lunar count with the search it stands for:
// the first lunar year from the year before today's that places the date today or later (a
// 30th on the 29th in a year whose month has none).
#include "DataMgr.h"
#include "FuzzSupport.h"
#include "LunarTable.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

bool IsTrim(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r';
}

quint32 Field(const std::string& line, size_t from, size_t length)
{
    return quint32(int(std::strtol(line.substr(from, length).c_str(), nullptr, 10)));
}

using Rows = std::map<quint32, quint32>;

struct Reading
{
    Rows regular;
    Rows leap;
};

// Rows split at any run of CR/LF, trimmed, first eight characters lunar, from the tenth up to
// eight characters solar; an L as the ninth makes a leap-month row. The first row of a lunar
// date wins among the rows of its kind.
Reading Reference(const QByteArray& bytes)
{
    Reading table;
    const std::string text = bytes.toStdString();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && IsTrim(line.front()))
            line.erase(line.begin());
        while (!line.empty() && IsTrim(line.back()))
            line.pop_back();
        if (line.size() >= 9)
            (line[8] == 'L' ? table.leap : table.regular).emplace(Field(line, 0, 8), Field(line, 9, 8));
        at = end + 1;
    }
    return table;
}

QDate DateOf(quint32 number)
{
    return QDate(int(number / 10000), int(number / 100 % 100), int(number % 100));
}

// The leap-month day's solar date: its row, or for a 30th without one, the day after the leap
// 29th when the next month's first regular day is the day after that.
std::optional<quint32> ExpectedLeap(const Reading& table, quint32 lunar)
{
    if (const auto row = table.leap.find(lunar); row != table.leap.end())
        return row->second;
    const auto day29 = table.leap.find(lunar - 1);
    if (lunar % 100 != 30 || day29 == table.leap.end())
        return std::nullopt;
    const quint32 month = lunar / 100 % 100;
    const quint32 next = month < 12 ? lunar - 30 + 101 : (lunar / 10000 + 1) * 10000 + 101;
    const auto first = table.regular.find(next);
    if (first == table.regular.end())
        return std::nullopt;
    const QDate last = DateOf(day29->second);
    const QDate nextFirst = DateOf(first->second);
    if (!last.isValid() || !nextFirst.isValid() || nextFirst.toJulianDay() - last.toJulianDay() != 2)
        return std::nullopt;
    const QDate thirtieth = QDate::fromJulianDay(last.toJulianDay() + 1);
    return quint32(thirtieth.year()) * 10000 + quint32(thirtieth.month()) * 100
           + quint32(thirtieth.day());
}

const std::array<QDate, 3> TODAYS = {QDate(2026, 2, 10), QDate(1900, 1, 1), QDate(2031, 6, 1)};
QDate today;

struct Next
{
    quint16 year, month, day;
    qint32 days;
    bool ok;
    bool operator==(const Next&) const = default;
};

Next Expected(const Rows& table, const DDayItem& item)
{
    constexpr Next notFound{2029, 12, 30, DDAY_UNKNOWN, true};
    if (item.month > 99 || item.day > 99)
        return notFound;
    const quint16 lastYear = table.empty() ? 0 : quint16(table.rbegin()->first / 10000);
    const quint32 firstYear = quint32(today.year() - 1);
    const quint32 giveUp = std::max(2029u, quint32(lastYear));
    const quint32 monthDay = item.month * 100u + item.day;
    for (quint32 year = firstYear; year <= giveUp; ++year) {
        auto row = table.find(year * 10000 + monthDay);
        // A 30th falls on the 29th of a month that has none that year.
        if (row == table.end() && item.day == 30)
            row = table.find(year * 10000 + monthDay - 1);
        if (row == table.end())
            continue;
        const quint32 solar = row->second;
        const auto sy = quint16(solar / 10000);
        const auto sm = quint16(solar / 100 % 100);
        const auto sd = quint16(solar % 100);
        const QDate first(sy, sm, 1);
        if (sm < 1 || sm > 12 || sd < 1 || sd > 31 || !first.isValid())
            return {item.year, item.month, item.day, DDAY_UNKNOWN, false};
        // A day past the month's end rolls over, and the day it rolls to is the one shown.
        const QDate date = first.addDays(sd - 1);
        const qint64 days = today.daysTo(date);
        if (days >= 0)
            return {quint16(date.year()), quint16(date.month()), quint16(date.day()), qint32(days),
                    true};
    }
    return notFound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    LunarTable parsed;
    ParseLunarTable(bytes, parsed);
    const Reading reading = Reference(bytes);
    const Rows& reference = reading.regular;
    const auto sameRow = [](const auto& a, const auto& b) {
        return a.first == b.first && a.second == b.second;
    };
    FUZZ_CHECK(parsed.size() == reference.size()
               && std::equal(parsed.begin(), parsed.end(), reference.begin(), sameRow));
    FUZZ_CHECK(parsed.LeapRows().size() == reading.leap.size()
               && std::equal(parsed.LeapRows().begin(), parsed.LeapRows().end(),
                             reading.leap.begin(), sameRow));

    // Parsing again into a filled table adds nothing: the first row of a date wins.
    LunarTable twice = parsed;
    ParseLunarTable(bytes, twice);
    FUZZ_CHECK(twice == parsed);

    // Nor does it matter whether the rows come in one piece or two.
    const qsizetype cut = bytes.indexOf('\n', bytes.size() / 2);
    if (cut >= 0) {
        LunarTable pieces;
        ParseLunarTable(bytes.left(cut), pieces);
        ParseLunarTable(bytes.mid(cut), pieces);
        FUZZ_CHECK(pieces == parsed);
    }
    for (const auto& [lunar, solar] : reference)
        FUZZ_CHECK(parsed.find(lunar) != parsed.end() && parsed.find(lunar)->second == solar);
    const quint32 probe = quint32(size) * 7919u; // mostly a date the table lacks
    FUZZ_CHECK((parsed.find(probe) != parsed.end()) == (reference.count(probe) == 1));

    // Leap days: each row's date, the day after (a 30th may have no row), the regular dates.
    std::vector<quint32> leapProbes = {probe, probe / 100 * 100 + 30};
    for (const auto& row : reading.leap) {
        leapProbes.push_back(row.first);
        leapProbes.push_back(row.first + 1);
    }
    for (auto row = reference.begin(); row != reference.end() && leapProbes.size() < 64; ++row)
        leapProbes.push_back(row->first);
    for (const quint32 lunar : leapProbes)
        FUZZ_CHECK(parsed.FindLeap(lunar) == ExpectedLeap(reading, lunar));

    const QString tablePath = fuzz::WorkPath(QStringLiteral("lunartosolar.txt"));
    fuzz::WriteBytes(tablePath, bytes);
    CDataMgr store(tablePath, QString(), [] { return today; });
    FUZZ_CHECK(store.Table() == parsed);

    // A row of a far year makes every search for a missing date walk up to that year; keep
    // such inputs cheap so that the fuzzer spends its time on the others.
    const bool farYear = !parsed.empty() && parsed.rbegin()->first / 10000 > 3000;
    const size_t todays = farYear ? 1 : TODAYS.size();

    // The dates of the first rows (so that lookups hit), and a few fixed ones.
    std::vector<std::pair<quint16, quint16>> dates = {{1, 1}, {12, 30}, {0, 0}, {2, 29}};
    for (auto row = parsed.begin(); row != parsed.end() && dates.size() < (farYear ? 5u : 8u); ++row)
        dates.emplace_back(quint16(row->first / 100 % 100), quint16(row->first % 100));

    for (size_t t = 0; t < todays; ++t) {
        const QDate day = TODAYS[t];
        today = day;
        for (const auto& [month, dayOfMonth] : dates) {
            DDayItem item;
            item.lunar = true;
            item.year = 1999;
            item.month = month;
            item.day = dayOfMonth;
            item.repeat = (month & 1) != 0; // no effect on a lunar record
            const bool ok = store.CalcDDay(item);
            const Next got{item.nextYear, item.nextMonth, item.nextDay, item.daysLeft, ok};
            const Next want = Expected(reference, item);
            if (!(got == want)) {
                std::fprintf(stderr, "today %s lunar %d-%d: got %d-%d-%d %d %d, want %d-%d-%d %d %d\n",
                             qPrintable(day.toString(Qt::ISODate)), month, dayOfMonth,
                             got.year, got.month, got.day, got.days, got.ok,
                             want.year, want.month, want.day, want.days, want.ok);
                std::abort();
            }
        }
    }
    return 0;
}
