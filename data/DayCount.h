// Counting habits beyond "days until": a date's yearly anniversaries with the calendar's
// roll-over, and the next 100-day or yearly milestone counted from a first day.
#pragma once

#include <QDate>
#include <QtGlobal>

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
