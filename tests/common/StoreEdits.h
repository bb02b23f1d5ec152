// The edits the windows hand over, taken as the keeper takes them (the store changed, sorted
// and saved), or only applied to the store, for window tests that have no keeper.
#pragma once

#include "DataMgr.h"
#include "PlanEdits.h"

struct StoreEdits : IPlanEdits
{
    void Add(const DDayItem& record) override
    {
        DDayItem added = record;
        store->AddItem(added);
        Taken();
    }
    bool Change(quint32 id, const DDayItem& record) override
    {
        if (!store->UpdateItem(id, record))
            return false;
        if (asTheKeeper)
            store->SortByDays();
        Taken();
        return true;
    }
    bool Remove(quint32 id) override
    {
        if (!store->RemoveItem(id))
            return false;
        Taken();
        return true;
    }
    void Taken()
    {
        ++taken;
        if (asTheKeeper)
            store->SavePlan();
    }

    CDataMgr* store = nullptr;
    bool asTheKeeper = true; // sorted and saved, as the keeper does with every edit
    int taken = 0;    // how many edits were handed over and applied
};
