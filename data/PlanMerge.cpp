#include "PlanMerge.h"

#include <QHash>
#include <QSet>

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
           && a.reminders == b.reminders
           && a.count == b.count && a.leap == b.leap
           && SameExtras(a.extraAttributes, b.extraAttributes);
}

ChangeOutcome ApplyChange(std::vector<DDayItem>& records, const PlanChange& change)
{
    if (change.kind == PlanChange::Add) {
        records.push_back(change.after);
        return ChangeOutcome::Applied;
    }
    // Of records stored alike, the one of the same uid is the one changed; the uid itself is
    // no field to match by, as a file the Windows version saved holds none.
    auto found = records.end();
    for (auto r = records.begin(); r != records.end(); ++r) {
        if (!SameStored(*r, change.before))
            continue;
        if (found == records.end())
            found = r;
        if (change.before.uid.isNull() || r->uid == change.before.uid) {
            found = r;
            break;
        }
    }
    if (change.kind == PlanChange::Delete) {
        if (found == records.end())
            return ChangeOutcome::AlreadyGone;
        records.erase(found);
        return ChangeOutcome::Applied;
    }
    if (found == records.end()) {
        records.push_back(change.after);
        // Both versions of the record are kept: the one changed elsewhere keeps the uid.
        const QUuid uid = records.back().uid;
        if (!uid.isNull() && std::any_of(records.begin(), records.end() - 1,
                                         [&uid](const DDayItem& r) { return r.uid == uid; }))
            records.back().uid = QUuid();
        return ChangeOutcome::AddedAsNew;
    }
    const QUuid uid = found->uid;
    *found = change.after;
    // A record edited before it had a uid keeps the one another writer gave it meanwhile.
    if (found->uid.isNull())
        found->uid = uid;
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
    QSet<QUuid> uids;
    for (const DDayItem& record : records) {
        unmatched.insert(key(record), &record);
        if (!record.uid.isNull())
            uids.insert(record.uid);
    }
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
    // Another version of a record held is a record of its own now: it is given a uid of its
    // own when next written.
    for (DDayItem& record : missing) {
        if (uids.contains(record.uid))
            record.uid = QUuid();
    }
    return missing;
}
