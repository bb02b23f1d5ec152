// Reading lunartosolar.txt: one row per lunar day, "YYYYMMDD?YYYYMMDD" (lunar, any separator
// byte, solar), rows split at any run of CR/LF, trimmed of blanks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

// Lunar date number (yyyymmdd) -> solar date number (yyyymmdd), one row per lunar date in
// ascending order. A sorted array rather than a tree: the table is read once and only looked
// up after that, and its 55,000 rows take a sixth of the memory and load several times faster.
class LunarTable
{
public:
    using value_type = std::pair<quint32, quint32>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    const_iterator begin() const { return rows.begin(); }
    const_iterator end() const { return rows.end(); }
    const_reverse_iterator rbegin() const { return rows.rbegin(); }
    const_reverse_iterator rend() const { return rows.rend(); }
    bool empty() const { return rows.empty(); }
    size_t size() const { return rows.size(); }

    // The row of `lunar`, or end().
    const_iterator find(quint32 lunar) const;
    // The solar date of `lunar`; throws std::out_of_range when there is none.
    quint32 at(quint32 lunar) const;
    // Adds a row unless `lunar` already has one; the row, and whether it was added.
    std::pair<const_iterator, bool> emplace(quint32 lunar, quint32 solar);
    // Adds rows in any order; for a lunar date already present, or given twice, the row that
    // came first wins.
    void Merge(std::vector<value_type>&& added);

    friend bool operator==(const LunarTable& a, const LunarTable& b) { return a.rows == b.rows; }

private:
    std::vector<value_type> rows;
};

// Adds the rows of `text` to `table`; the first row of a lunar date wins. Lines shorter than
// nine characters after trimming have no solar field and are skipped.
void ParseLunarTable(const QByteArray& text, LunarTable& table);

// ParseLunarTable over the file at `path`; a missing or unreadable file adds nothing.
void LoadLunarTableFile(const QString& path, LunarTable& table);
