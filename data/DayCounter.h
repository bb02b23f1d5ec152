// The one counting rule: for a record and a day, when the record next comes round on or after
// that day, and what is counted to then (a date, a day since a first day, a milestone). Every
// count of the program asks it: the list, the reminders, the tray, the editor. Numbers and
// kinds only; the words are the windows'.
#pragma once

#include "DDayItem.h"
#include "LunarTable.h"

#include <QDate>
#include <QtGlobal>

#include <optional>
#include <utility>

// y-m-d with a day past the month's end rolled over into the next month (2/29 of a common
// year is 3/1, 2/31 is 3/3 or 3/2); invalid when the month is outside 1..12, the day outside
// 1..31 or the year out of range.
QDate RolledDate(int y, int m, int d);

// A date as stored numbers (yyyymmdd) as a date, rolled over as RolledDate does.
QDate DateOfNumber(quint32 yyyymmdd);

// The day a count of days since a first day shows, `days` days before that first day: the
// first day is day 1 (사귄 지 1일), so it reads D+1 on it and D+100 on the hundredth day.
inline qint64 DayNumberSince(qint32 days)
{
    return 1 - qint64(days);
}

struct Occurrence
{
    enum class Status : quint8 {
        Counted,  // date is the day counted to
        NotFound, // a lunar date that no year of the table places
        NotADate, // the record's date is no date (a hand-edited file): kept, shown, fixable
    };

    Status status = Status::NotADate;
    QDate date;         // the day counted to; invalid unless Counted
    qint32 days = 0;    // from the day asked about to `date`; negative once it has passed
    CountKind kind = CountKind::DaysLeft;
    quint16 number = 0; // a milestone's number: 100, 200… (days), 1, 2… (years), 1 (first day)
    bool inLeap = false; // a lunar date that lies in a leap month itself
};

class DayCounter
{
public:
    DayCounter() = default;
    explicit DayCounter(LunarTable table);

    const LunarTable& Table() const { return table; }
    // The table, moved out: the counter is left empty.
    LunarTable TakeTable() &&
    {
        lastLunarYear = 0;
        return std::exchange(table, {});
    }

    // Whether the record comes round again and again: a yearly solar date, any lunar date
    // counted down to, and every milestone record (every 100 days and every year, whatever
    // its repeat box says). A count up from a first day, or a one-off date, comes once.
    static bool Recurs(const DDayItem& record);

    // What the record counts to as seen on `today`: its next date on or after today (a
    // one-off: its own date, even when past), for a count up its first day, for milestones
    // the next milestone (the first day itself while it is still to come).
    Occurrence Count(const DDayItem& record, const QDate& today) const;

    // The day the record next comes round on or after `date`, as Count counts it then;
    // nothing when it never does again (a one-off or a first day already past) or cannot
    // be counted.
    std::optional<QDate> NextOn(const DDayItem& record, const QDate& date) const;

    // The solar day of the record's first day: its own date, a lunar one placed by the table
    // in the record's own lunar year. Invalid when it has no year or is no date.
    QDate FirstDay(const DDayItem& record, bool* inLeap = nullptr) const;

private:
    Occurrence CountDown(const DDayItem& record, const QDate& today) const;
    Occurrence CountFromFirstDay(const DDayItem& record, const QDate& today) const;
    // The solar day of the record's lunar month and day in lunar year `year`: the leap month's
    // day in a year that has that leap month (for a leap record), else the regular month's;
    // a 30th of a month that has none that year falls on its 29th.
    std::optional<quint32> LunarToSolar(const DDayItem& record, quint32 year,
                                        bool* inLeap) const;

    LunarTable table;
    quint16 lastLunarYear = 0;
};
