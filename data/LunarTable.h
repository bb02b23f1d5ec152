// Reading lunartosolar.txt: one row per lunar day, "YYYYMMDD?YYYYMMDD" (lunar, a separator
// byte, solar), rows split at any run of CR/LF, trimmed of blanks. A separator 'L' marks a
// day of a leap month; any other separator, a day of a regular month.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// Lunar date number (yyyymmdd) -> solar date number (yyyymmdd), one row per lunar date in
// ascending order, for regular months; the days of leap months are kept apart and found with
// FindLeap. Sorted arrays rather than trees: the table is read once and only looked up after
// that, at eight bytes a row.
class LunarTable
{
public:
    using value_type = std::pair<quint32, quint32>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    // The rows of regular months.
    const_iterator begin() const { return rows.begin(); }
    const_iterator end() const { return rows.end(); }
    const_reverse_iterator rbegin() const { return rows.rbegin(); }
    bool empty() const { return rows.empty(); }
    size_t size() const { return rows.size(); }

    // The regular row of `lunar`, or end().
    const_iterator find(quint32 lunar) const;
    // The solar date of the regular day `lunar`; throws std::out_of_range when there is none.
    quint32 at(quint32 lunar) const;

    // The solar date of the day `lunar` (yyyymmdd, mm the number of the month it repeats) of
    // that year's leap month; none when the year has no such leap month or the month no such
    // day. A leap 30th after a regular month of 29 days has no row of its own (see the
    // table's format) and is found as the day after the leap 29th when the next month
    // begins two days after that.
    std::optional<quint32> FindLeap(quint32 lunar) const;
    // The rows of leap months, ascending.
    const std::vector<value_type>& LeapRows() const { return leapRows; }

    // The lunar date (yyyymmdd) of the solar day `solar` and whether it lies in a leap month;
    // none when no row holds that day.
    std::optional<std::pair<quint32, bool>> FindSolar(quint32 solar) const;

    friend bool operator==(const LunarTable& a, const LunarTable& b)
    {
        return a.rows == b.rows && a.leapRows == b.leapRows;
    }

private:
    friend void ParseLunarTable(const QByteArray& text, LunarTable& table);

    std::vector<value_type> rows;
    std::vector<value_type> leapRows;
};

// Adds the rows of `text` to `table`; the first row of a lunar date wins, among the regular
// rows and among the leap rows. Lines shorter than nine characters after trimming have no
// solar field and are skipped. Rows in ascending order, as shipped, are taken as they come;
// others are sorted.
void ParseLunarTable(const QByteArray& text, LunarTable& table);

// ParseLunarTable over the file at `path`; a missing or unreadable file adds nothing.
void LoadLunarTableFile(const QString& path, LunarTable& table);
