// What tests of the store and its windows add and compare: a yearly record, and the titles of
// the view, in view order.
#pragma once

#include "DataMgr.h"

#include <QStringList>

// A yearly solar record on month/day, no year.
inline DDayItem YearlyRecord(const QString& title, const QString& type, int month, int day)
{
    DDayItem item;
    item.title = title;
    item.type = type;
    item.month = quint16(month);
    item.day = quint16(day);
    item.repeat = true;
    return item;
}

inline QStringList Titles(const CDataMgr& store)
{
    QStringList titles;
    for (unsigned i = 0; i < store.GetCount(); ++i)
        titles << store.GetItem(int(i))->title;
    return titles;
}
