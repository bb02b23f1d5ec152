// What tests of the store and its windows compare: the titles of the view, in view order.
#pragma once

#include "DataMgr.h"

#include <QStringList>

inline QStringList Titles(const CDataMgr& store)
{
    QStringList titles;
    for (unsigned i = 0; i < store.GetCount(); ++i)
        titles << store.GetItem(int(i))->title;
    return titles;
}
