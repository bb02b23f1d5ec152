// Reading lunartosolar.txt: one row per lunar day, "YYYYMMDD?YYYYMMDD" (lunar, a separator
// byte, solar), rows split at any run of CR/LF, trimmed of blanks. A separator 'L' marks a
// day of a leap month; any other separator, a day of a regular month.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

// Lunar date number (yyyymmdd) -> solar date number (yyyymmdd), one row per lunar date in
// ascending order, for regular months; the days of leap months are kept apart and found with
// FindLeap. The regular rows are held as runs of consecutive days (a month, in the shipped
// table) and made on the fly: the table is read once and only looked up after that, and a
// run of a month takes what one row would.
class LunarTable
{
    // Rows whose lunar dates follow one another and whose solar days do too.
    struct Run
    {
        quint32 lunar; // of the first row
        quint32 solar; // of the first row
        quint32 first; // the index of its first row among all the rows
        bool date;     // the first solar day is a date: a run of more rows than one
    };

public:
    using value_type = std::pair<quint32, quint32>;

    // Rows as values (made on the fly, never stored as such).
    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = LunarTable::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer
        {
            value_type row;
            const value_type* operator->() const { return &row; }
        };

        const_iterator() = default;
        value_type operator*() const;
        pointer operator->() const { return {**this}; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--();
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }
        bool operator!=(const const_iterator& other) const { return index != other.index; }

    private:
        friend class LunarTable;
        const_iterator(const std::vector<Run>* runs, size_t run, quint32 index)
            : runs(runs), run(run), index(index)
        {
        }

        const std::vector<Run>* runs = nullptr;
        size_t run = 0;     // the run the row lies in (runs->size() at the end)
        quint32 index = 0;  // the row's index among all the rows
    };
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // The rows of regular months.
    const_iterator begin() const { return {&runs, 0, 0}; }
    const_iterator end() const { return {&runs, runs.size(), quint32(rowCount)}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    bool empty() const { return rowCount == 0; }
    size_t size() const { return rowCount; }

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
        return a.rowCount == b.rowCount && a.leapRows == b.leapRows
               && std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end(),
                             [](const Run& x, const Run& y) {
                                 return x.lunar == y.lunar && x.solar == y.solar
                                        && x.first == y.first;
                             });
    }

private:
    friend void ParseLunarTable(const QByteArray& text, LunarTable& table);

    // The rows, made of `rows` (ascending, one per lunar date), and back.
    void SetRows(const std::vector<value_type>& rows);
    std::vector<value_type> AllRows() const;
    // The row at `index` (below size()).
    value_type RowAt(quint32 index) const;
    // The number of rows in run `run`.
    quint32 RunLength(size_t run) const;
    // The solar date of the row `offset` places into `run`.
    static quint32 SolarOf(const Run& run, quint32 offset);

    std::vector<Run> runs;
    size_t rowCount = 0;
    std::vector<value_type> leapRows;
};

// Adds the rows of `text` to `table`; the first row of a lunar date wins, among the regular
// rows and among the leap rows. Lines shorter than nine characters after trimming have no
// solar field and are skipped. Rows in ascending order, as shipped, are taken as they come;
// others are sorted.
void ParseLunarTable(const QByteArray& text, LunarTable& table);

// ParseLunarTable over the file at `path`; a missing or unreadable file adds nothing.
void LoadLunarTableFile(const QString& path, LunarTable& table);
