// Counting habits beyond "days until": a date's yearly anniversaries with the calendar's
// roll-over, and the next 100-day or yearly milestone counted from a first day.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

struct DDayItem;

// The date `years` years after `start`; a 29 February in a common year rolls over to
// 1 March, as every count of the program does.
QDate AddYearsRolling(const QDate& start, int years);

struct Milestone
{
    QDate date;
    quint16 number = 0; // 100, 200… (days) or 1, 2… (years)
    bool years = false;
};

// The first milestone on or after `today` of a count whose day 1 is `start`: every 100 days
// (the 100th day is start + 99) and every year, whichever comes first; on a day that is
// both, the yearly one. A number beyond 65535 gives an invalid date.
Milestone NextMilestone(const QDate& start, const QDate& today);

// The count as the list shows it, `days` days before the record's next day (negative: after
// it): "12 일" counting down, "D+3"/"D-3" counting up, "200일 D-3"/"1주년 D-day" for the
// milestone the record was counted to ("200일 D+1" the day after it).
QString CountText(const DDayItem& item, qint32 days);
