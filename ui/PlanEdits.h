// What the windows ask of whoever holds the records (the keeper): they build a record and hand
// it over, and never change the store themselves. Whoever takes the edit saves it, re-arms
// what depends on it and tells the views.
#pragma once

#include "DDayItem.h"

class IPlanEdits
{
public:
    virtual ~IPlanEdits() = default;
    // Adds `record` as a new anniversary (a uid is given when it has none).
    virtual void Add(const DDayItem& record) = 0;
    // Replaces the record with `id` by `record`; false, and nothing changed, when the store
    // no longer holds it.
    virtual bool Change(quint32 id, const DDayItem& record) = 0;
    // Removes the record with `id`; false when the store no longer holds it.
    virtual bool Remove(quint32 id) = 0;
};
