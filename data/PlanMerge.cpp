#include "PlanMerge.h"

#include <QHash>

#include <algorithm>

namespace {

bool SameExtras(const QList<ExtraAttribute>& a, const QList<ExtraAttribute>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ExtraAttribute& x, const ExtraAttribute& y) {
                          return x.name == y.name && x.value == y.value;
                      });
}

} // namespace

bool SameStored(const DDayItem& a, const DDayItem& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.lunar == b.lunar
           && a.title == b.title && a.type == b.type && a.memo == b.memo && a.repeat == b.repeat
           && a.alarm == b.alarm && a.alarmDate == b.alarmDate && a.alarmTime == b.alarmTime
           && a.count == b.count && a.leap == b.leap
           && SameExtras(a.extraAttributes, b.extraAttributes);
}

ChangeOutcome ApplyChange(std::vector<DDayItem>& records, const PlanChange& change)
{
    if (change.kind == PlanChange::Add) {
        records.push_back(change.after);
        return ChangeOutcome::Applied;
    }
    const auto found = std::find_if(records.begin(), records.end(), [&change](const DDayItem& r) {
        return SameStored(r, change.before);
    });
    if (change.kind == PlanChange::Delete) {
        if (found == records.end())
            return ChangeOutcome::AlreadyGone;
        records.erase(found);
        return ChangeOutcome::Applied;
    }
    if (found == records.end()) {
        records.push_back(change.after);
        return ChangeOutcome::AddedAsNew;
    }
    *found = change.after;
    return ChangeOutcome::Applied;
}

std::vector<DDayItem> MissingFrom(const std::vector<DDayItem>& records,
                                  const std::vector<DDayItem>& other)
{
    // Each record of ours answers for one equal record of theirs. Looked up by a hash of the
    // fields, so a conflict copy of thousands of records is merged at once.
    const auto key = [](const DDayItem& r) {
        return qHashMulti(0, r.title, r.type, r.year, r.month, r.day, r.alarmDate);
    };
    QMultiHash<size_t, const DDayItem*> unmatched;
    unmatched.reserve(qsizetype(records.size()));
    for (const DDayItem& record : records)
        unmatched.insert(key(record), &record);
    std::vector<DDayItem> missing;
    for (const DDayItem& candidate : other) {
        const size_t k = key(candidate);
        auto match = unmatched.find(k);
        while (match != unmatched.end() && match.key() == k && !SameStored(*match.value(), candidate))
            ++match;
        if (match != unmatched.end() && match.key() == k)
            unmatched.erase(match);
        else
            missing.push_back(candidate);
    }
    return missing;
}
