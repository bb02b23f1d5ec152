// Applying the user's change of one record to the records another writer left in the plan
// file (a sync tool, an editor, the other machine), and merging a sync tool's conflict copy.
// The file has no record ids: a record is matched by every field the file stores.
#pragma once

#include "DDayItem.h"

#include <vector>

// True when `a` and `b` store the same in the plan file (computed fields, ids and uids aside).
bool SameStored(const DDayItem& a, const DDayItem& b);

struct PlanChange
{
    enum Kind { Add, Update, Delete };
    Kind kind = Add;
    DDayItem before; // Update, Delete: the record as it was read or last written
    DDayItem after;  // Add, Update: the record as the user left it
};

// How a change landed on the records of the file.
enum class ChangeOutcome {
    Applied,
    AddedAsNew,  // an update whose record was gone: kept as a new record
    AlreadyGone, // a delete whose record was gone: nothing to do
};

// Applies `change` to `records`: an add appends; an update replaces the first record stored
// like its `before` (or, when none is left, appends its `after`); a delete removes the first
// such record (or does nothing). Among records stored alike, one of the same uid goes first;
// an updated record without a uid keeps the one it replaces, and one appended for a record
// changed elsewhere leaves its uid to that record. Every other record stays as it is, in its
// place.
ChangeOutcome ApplyChange(std::vector<DDayItem>& records, const PlanChange& change);

// The records of `other` that `records` lacks, each counted as often as it occurs (two equal
// records in `other` against one in `records` leave one to add), in `other`'s order. One
// whose uid a record of `records` holds (another version of it) comes without its uid.
std::vector<DDayItem> MissingFrom(const std::vector<DDayItem>& records,
                                  const std::vector<DDayItem>& other);
