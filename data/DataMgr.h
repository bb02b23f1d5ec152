// The store of every anniversary: the records, the lunar table, the category filter and the
// filtered view ordered by days left, which the windows address by index (to paint) or by
// record id (to change a record). Its file is kept true by its CPlanDisk.
#pragma once

#include "DDayItem.h"
#include "DayCounter.h"
#include "PlanDisk.h"
#include "PlanFile.h"
#include "PlanMerge.h"
#include "RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class SafeFile;

// The filter text that stands for all categories.
inline const QString ALL_TYPES = QStringLiteral("전체");

class CDataMgr
{
public:
    // Today's local date; tests pass a fixed one.
    using Clock = std::function<QDate()>;

    // Reads the lunar table at `lunarTablePath`; the plan file at `planPath` is read only by
    // LoadPlan and written only by SavePlan. An empty clock means the local date (and the
    // store then takes what CPlanDisk::ReadAhead read of the same files).
    CDataMgr(const QString& lunarTablePath, const QString& planPath, Clock clock = {});
    virtual ~CDataMgr();

    CDataMgr(const CDataMgr&) = delete;
    CDataMgr& operator=(const CDataMgr&) = delete;

    // What keeps the plan file and these records true to each other.
    CPlanDisk& Disk() { return *disk; }
    const CPlanDisk& Disk() const { return *disk; }

    // Fills the record's next date, days left and what is counted to (see DayCounter::Count)
    // as counted today. A lunar date no table year places gets the fixed 2029-12-30 and
    // DDAY_UNKNOWN; a record whose date is no date its own date and DDAY_UNKNOWN, and false.
    bool CalcDDay(DDayItem& item) const;
    // CalcDDay against a given today: a whole pass over the records reads the clock once, so
    // every record is counted against the same day.
    bool CalcDDay(DDayItem& item, const QDate& today) const;
    void LoadLunarTable();

    // Replaces every record with those of the file at `path` (counted) and rebuilds the view.
    // False when the file exists but could not be opened; a missing file is an empty store.
    bool ReadPlanFile(const QString& path);
    // Writes every record (not just the view) atomically, giving a uid to each that has none;
    // false, with `error` set, when nothing was written. `onWritten` sees the bytes as they
    // are written.
    bool WritePlanFile(const QString& path, PlanSaveError* error = nullptr,
                       const std::function<void(QByteArrayView)>& onWritten = {});
    // The same into `file`'s staged file, finished but not put in place.
    bool WritePlanFile(SafeFile& file, PlanSaveError* error = nullptr,
                       const std::function<void(QByteArrayView)>& onWritten = {});
    // ReadPlanFile of the plan path (or what the read ahead read of it).
    bool LoadPlan();
    // Writes every record to the plan path, merging what another writer changed meanwhile
    // (CPlanDisk::Save).
    bool SavePlan();
    // True while changes made here wait for a save that worked.
    bool HasUnsavedChanges() const { return !pending.empty(); }
    // The changes made since the last save that worked, in the order they were made.
    const std::vector<PlanChange>& UnsavedChanges() const { return pending; }
    // A save worked: what it wrote holds every change.
    void ForgetUnsavedChanges() { pending.clear(); }

    unsigned GetCount() const { return unsigned(filterOn ? view.size() : items.size()); }
    // How many records the store holds, of every category.
    size_t RecordCount() const { return items.size(); }
    // Whether a record has no uid yet (it is given one when next saved).
    bool AnyWithoutUid() const;
    // A copy of every record, not only those of the shown category, in the store's order.
    std::vector<DDayItem> AllItems() const;
    // Copies of the records whose alarm is on, in the store's order.
    std::vector<DDayItem> AlarmItems() const;
    // Copies of the `count` records soonest to come (fewest days left first, the store's
    // order among equals) of those `kept` takes; `kept` is given each record without its
    // texts and uid.
    std::vector<DDayItem> Soonest(size_t count,
                                  const std::function<bool(const DDayItem&)>& kept) const;
    // A copy of the record at view index `index`; none when index is outside 0..GetCount()-1.
    std::optional<DDayItem> GetItem(int index) const;
    // Counts `item` (its computed fields are filled in), gives it a new id (and a uid when it
    // has none), appends a copy and sorts.
    void AddItem(DDayItem& item);
    // Removes the record at view index `index`; false (and nothing changed) when out of range.
    bool DeleteItem(int index);

    // The id of the record at view index `index`, or 0 when index is outside the view.
    quint32 IdAt(int index) const;
    // A copy of the record with `id` (in the view or not); none when the store holds none.
    std::optional<DDayItem> FindItem(quint32 id) const;
    // The view index of the record with `id`, or -1 when it is not in the view.
    int IndexOf(quint32 id) const;
    // Replaces the record with `id` by `record` (same id, same place, counted; its uid when
    // `record` has none); false and nothing changed when the store no longer holds it.
    bool UpdateItem(quint32 id, const DDayItem& record);
    // Removes the record with `id`; false when the store no longer holds it.
    bool RemoveItem(quint32 id);
    void SetFilter(bool on, const QString& type);
    // Whether one category is shown, and which (ALL_TYPES while every one is).
    bool FilterOn() const { return filterOn; }
    const QString& FilterText() const { return filterText; }
    // Adds every record's category to `types`; does not empty it first.
    void GetTypes(std::set<QString>& types) const;
    // Stable ascending order of daysLeft taken as unsigned: today first, then the future,
    // then the past (most negative first). Does not recount.
    void SortByDays();
    // Recounts every record against today's date and sorts; for a change of date.
    void RecountAll();

    QDate Today() const { return clock(); }
    // The counting rule, with the lunar table the store read.
    const DayCounter& Counter() const { return counter; }
    const LunarTable& Table() const { return counter.Table(); }
    QString PlanPath() const;
    // Puts `item` as it is (counted fields and id included, nothing recorded to save) at
    // view index `index`: tests set what a count would have given.
    void SetItemForTest(int index, const DDayItem& item) { items.Set(PositionAt(index), item); }

    // How the disk hands the store what it read.
    // Drops every record (and the changes not saved), giving their memory back, with room
    // for `expected` to come.
    void ClearRecords(size_t expected);
    // Appends `item` as read: counted against `today`, given a new id, not saved as a change.
    void AppendRead(DDayItem& item, const QDate& today);
    // Ends a read of AppendRead calls: sorted by days when `sortByDays`, room over given back,
    // the view rebuilt.
    void EndRead(bool sortByDays);
    // Replaces every record by `fresh`; a fresh record stored like one held keeps its id.
    void AdoptRecords(std::vector<DDayItem>&& fresh);
    // Takes `records` read (and counted on `countedOn`) by a store that gave ids 1 ..
    // `lastGiven`.
    void AdoptRead(CRecordStore&& records, quint32 lastGiven, const QDate& countedOn);
    // Counts with `table` from now on (the one read ahead).
    void SetTable(LunarTable&& table) { counter = DayCounter(std::move(table)); }
    // Hands out the records read and the table they were counted with, for another store.
    CRecordStore TakeRecords() { return std::move(items); }
    LunarTable TakeTable() { return std::move(counter).TakeTable(); }
    quint32 LastId() const { return lastId; }
    // Adds `records` (counted, with new ids) as changes of this program, and sorts.
    void AddAsChanges(std::vector<DDayItem>& records);

private:
    // Where a record stands in `items`; NOWHERE for none.
    using Position = size_t;
    static constexpr Position NOWHERE = size_t(-1);

    Position FindPosition(quint32 id) const;
    // Where the record at view index `index` stands; NOWHERE outside the view.
    Position PositionAt(int index) const;
    // Counts every record against `today`.
    void CountAll(const QDate& today);
    // Removes the record at `at` from the records and the view.
    void Erase(Position at);
    quint32 NewId() { return ++lastId; }

    // Every record in the store's order (the order of the file written); a record is moved
    // only by a sort, an added or removed one, or a re-read.
    CRecordStore items;
    // While a category is shown: the positions of its records, in the store's order. With
    // every category shown the view is `items` itself.
    std::vector<quint32> view;
    DayCounter counter;
    quint32 lastId = 0;
    QString lunarTablePath;
    Clock clock;
    std::vector<PlanChange> pending; // changes made since the last save that worked
    std::unique_ptr<CPlanDisk> disk;
    bool filterOn = false;
    QString filterText;
};
