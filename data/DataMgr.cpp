/*
 * Holds the plan's records, sorts them by days left and shows them through an optional category
 * filter. An index counts in what is shown and PositionAt turns it into a position, while an id
 * stays with its record when positions move. With the filter on, view lists the shown positions in
 * ascending order, so a change of positions needs SetFilter or a matching repair, as in Erase.
 * Edits also go into pending; records read or adopted whole do not. A read runs ClearRecords,
 * AppendRead for each record, then EndRead.
 */
#include "DataMgr.h"

#include "PlanDisk.h"
#include "SafeFile.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// The fixed answer for a lunar date that no table year places.
constexpr quint16 NOT_FOUND_YEAR = 2029;
constexpr quint16 NOT_FOUND_MONTH = 12;
constexpr quint16 NOT_FOUND_DAY = 30;

void SetNext(DDayItem& item, quint16 y, quint16 m, quint16 d, qint32 days)
{
    item.nextYear = y;
    item.nextMonth = m;
    item.nextDay = d;
    item.daysLeft = days;
}

} // namespace

CDataMgr::CDataMgr(const QString& lunarTablePath, const QString& planPath, Clock clock)
    : lunarTablePath(lunarTablePath)
    , clock(clock ? std::move(clock) : Clock(&QDate::currentDate))
    , disk(std::make_unique<CPlanDisk>(*this, planPath))
{
    // Only a store of the local date takes what was read ahead: that was counted on it.
    const auto* const given = this->clock.target<QDate (*)()>();
    // target gives null unless the clock holds a plain function pointer, so a lambda clock falls
    // back to loading the table. this->clock is meant: the parameter of that name may have been
    // moved from.
    const bool claimed = given && *given == &QDate::currentDate && disk->ClaimAhead(lunarTablePath);
    if (!claimed)
        LoadLunarTable();
    filterText = ALL_TYPES;
}

CDataMgr::~CDataMgr() = default;

QString CDataMgr::PlanPath() const
{
    return disk->PlanPath();
}

void CDataMgr::LoadLunarTable()
{
    LunarTable table = std::move(counter).TakeTable();
    LoadLunarTableFile(lunarTablePath, table);
    counter = DayCounter(std::move(table));
}

bool CDataMgr::CalcDDay(DDayItem& item) const
{
    return CalcDDay(item, clock());
}

// Returns false just for a record whose own date is no date; a lunar date the table cannot place
// still returns true, with 2029-12-30 and 9999 days. Loops pass one today, so that all their
// records are counted on the same date even across midnight.
bool CDataMgr::CalcDDay(DDayItem& item, const QDate& today) const
{
    const Occurrence next = counter.Count(item, today);
    item.milestone = next.number;
    item.nextKind = next.kind;
    item.nextInLeap = next.inLeap;
    switch (next.status) {
    case Occurrence::Status::Counted:
        SetNext(item, quint16(next.date.year()), quint16(next.date.month()),
                quint16(next.date.day()), next.days);
        return true;
    case Occurrence::Status::NotFound:
        SetNext(item, NOT_FOUND_YEAR, NOT_FOUND_MONTH, NOT_FOUND_DAY, DDAY_UNKNOWN);
        return true;
    case Occurrence::Status::NotADate:
        break;
    }
    // Kept and shown with its own date, so the user can open and fix it.
    SetNext(item, item.year, item.month, item.day, DDAY_UNKNOWN);
    return false;
}

bool CDataMgr::ReadPlanFile(const QString& path)
{
    return disk->Read(path);
}

bool CDataMgr::LoadPlan()
{
    return disk->Load();
}

bool CDataMgr::SavePlan()
{
    return disk->Save();
}

bool CDataMgr::WritePlanFile(const QString& path, PlanSaveError* error,
                             const std::function<void(QByteArrayView)>& onWritten)
{
    SafeFile file(path);
    if (!WritePlanFile(file, error, onWritten))
        return false;
    if (!file.Commit()) {
        if (error)
            *error = {PlanSaveStep::Commit, file.Error(), file.ErrorString()};
        return false;
    }
    return true;
}

// Leaves the commit to the caller. New uids are set in the store before the writing starts, so
// they stay with the records even when it fails.
bool CDataMgr::WritePlanFile(SafeFile& file, PlanSaveError* error,
                             const std::function<void(QByteArrayView)>& onWritten)
{
    // A record is given its uid when it is first written: it is kept from then on.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.Uid(i).isNull())
            items.SetUid(i, NewRecordUid());
    }
    if (error)
        *error = {};
    size_t next = 0;
    DDayItem record; // its strings' room serves every record in turn
    // The source hands out the same record again and again: what it points to holds until the next
    // call, and null ends the list.
    return WritePlanItems(
        file,
        [this, &next, &record]() -> const DDayItem* {
            if (next == items.size())
                return nullptr;
            items.Load(next++, record);
            return &record;
        },
        error, onWritten);
}

void CDataMgr::ClearRecords(size_t expected)
{
    // The memory of the records held goes back before the new ones are read.
    items.Clear();
    std::vector<quint32>().swap(view);
    pending.clear();
    items.Reserve(expected);
}

void CDataMgr::AppendRead(DDayItem& item, const QDate& today)
{
    CalcDDay(item, today);
    item.id = NewId();
    items.Append(item);
}

void CDataMgr::EndRead(bool sortByDays)
{
    // A sort that moves the records leaves no room over, and no second move is made for it.
    if (sortByDays)
        SortByDays();
    items.ShrinkToFit();
    // Needed when no sort was asked for: ClearRecords emptied the view, and it must be built from
    // the new positions.
    SetFilter(filterOn, filterText);
}

void CDataMgr::AdoptRead(CRecordStore&& records, quint32 lastGiven, const QDate& countedOn)
{
    items = std::move(records);
    std::vector<quint32>().swap(view);
    pending.clear();
    // Read with the ids of a store that gave none before (1, 2, ...): kept when this one gave
    // none either, so that no record need be touched here.
    const bool renumber = lastId != 0;
    if (!renumber)
        lastId = lastGiven;
    for (size_t i = 0; renumber && i < items.size(); ++i)
        items.SetId(i, NewId());
    // The records may have been counted before midnight and adopted after it; CountAll renews the
    // days and leaves the order as it was.
    if (const QDate today = clock(); today != countedOn)
        CountAll(today);
    SetFilter(filterOn, filterText);
}

// Each record is noted in pending after it is counted and given an id, so the noted copy carries
// both. The sort waits until all are in, one for the whole batch.
void CDataMgr::AddAsChanges(std::vector<DDayItem>& records)
{
    const QDate today = clock();
    for (DDayItem& record : records) {
        CalcDDay(record, today);
        record.id = NewId();
        items.Append(record);
        pending.push_back({PlanChange::Add, {}, record});
    }
    if (!records.empty())
        SortByDays();
}

// Replaces all records, yet a record whose stored fields are unchanged keeps its id, so a window
// holding it does not lose it.
void CDataMgr::AdoptRecords(std::vector<DDayItem>&& fresh)
{
    // The held records by title; a title's views stay valid while `items` is not changed.
    QMultiHash<QStringView, size_t> held;
    held.reserve(qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        held.insert(items.Title(i), i);
    const QDate today = clock();
    for (DDayItem& record : fresh) {
        quint32 id = 0;
        for (auto match = held.find(record.title); match != held.end() && match.key() == record.title;
             ++match) {
            if (SameStored(items.At(match.value()), record)) {
                id = items.Id(match.value());
                // A matched record is used up: with two equal records held under ids 5 and 9, two
                // equal fresh ones get one id each, not the same one twice.
                held.erase(match);
                break;
            }
        }
        record.id = id != 0 ? id : NewId();
        CalcDDay(record, today);
    }
    // The keys point into the titles of items, so the map must be emptied before the records go.
    held.clear();
    items.Clear();
    items.Reserve(fresh.size());
    for (const DDayItem& record : fresh)
        items.Append(record);
    std::vector<DDayItem>().swap(fresh);
    items.ShrinkToFit();
    SortByDays();
}

std::vector<DDayItem> CDataMgr::AllItems() const
{
    std::vector<DDayItem> all;
    all.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        all.push_back(items.At(i));
    return all;
}

bool CDataMgr::AnyWithoutUid() const
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.Uid(i).isNull())
            return true;
    }
    return false;
}

std::vector<DDayItem> CDataMgr::AlarmItems() const
{
    std::vector<DDayItem> alarms;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.HasAlarm(i))
            alarms.push_back(items.At(i));
    }
    return alarms;
}

// The days are compared signed here, unlike in SortByDays, so past records come first unless kept
// turns them down. Equal days fall back to the position, which gives store order. A count above
// the number of candidates returns them all.
std::vector<DDayItem> CDataMgr::Soonest(size_t count,
                                        const std::function<bool(const DDayItem&)>& kept) const
{
    // Only the few given are made whole and put in order: a store may hold a hundred thousand.
    std::vector<std::pair<qint32, size_t>> candidates;
    for (size_t i = 0; i < items.size(); ++i) {
        if (kept(items.Counted(i)))
            candidates.emplace_back(items.DaysLeft(i), i);
    }
    const auto end = candidates.begin() + qsizetype(std::min(count, candidates.size()));
    std::partial_sort(candidates.begin(), end, candidates.end());
    std::vector<DDayItem> soonest;
    for (auto at = candidates.begin(); at != end; ++at)
        soonest.push_back(items.At(at->second));
    return soonest;
}

CDataMgr::Position CDataMgr::PositionAt(int index) const
{
    if (index < 0 || index >= int(GetCount()))
        return NOWHERE;
    return filterOn ? view[size_t(index)] : size_t(index);
}

std::optional<DDayItem> CDataMgr::GetItem(int index) const
{
    const Position at = PositionAt(index);
    if (at == NOWHERE)
        return std::nullopt;
    return items.At(at);
}

// The caller's item is changed too: it comes back counted, with its id and uid. The sort settles
// its position, so find it again by id.
void CDataMgr::AddItem(DDayItem& item)
{
    CalcDDay(item);
    item.id = NewId();
    if (item.uid.isNull())
        item.uid = NewRecordUid();
    items.Append(item);
    pending.push_back({PlanChange::Add, {}, item});
    SortByDays();
}

// Closes the gap in the view: positions after the erased one move down by one. Erasing 3 from a
// view of 1, 3, 5 leaves 1, 4, which is still ascending, as IndexOf needs.
void CDataMgr::Erase(Position at)
{
    items.Erase(at);
    if (!filterOn)
        return;
    const auto removed = quint32(at);
    view.erase(std::remove(view.begin(), view.end(), removed), view.end());
    for (quint32& shown : view) {
        if (shown > removed)
            --shown;
    }
}

bool CDataMgr::DeleteItem(int index)
{
    const Position at = PositionAt(index);
    if (at == NOWHERE)
        return false;
    pending.push_back({PlanChange::Delete, items.At(at), {}});
    Erase(at);
    return true;
}

quint32 CDataMgr::IdAt(int index) const
{
    const Position at = PositionAt(index);
    return at == NOWHERE ? 0 : items.Id(at);
}

CDataMgr::Position CDataMgr::FindPosition(quint32 id) const
{
    // A record has id 0 until the store gives it one, so 0 must match none.
    if (id == 0)
        return NOWHERE;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.Id(i) == id)
            return i;
    }
    return NOWHERE;
}

std::optional<DDayItem> CDataMgr::FindItem(quint32 id) const
{
    const Position found = FindPosition(id);
    if (found == NOWHERE)
        return std::nullopt;
    return items.At(found);
}

int CDataMgr::IndexOf(quint32 id) const
{
    const Position found = FindPosition(id);
    if (found == NOWHERE)
        return -1;
    if (!filterOn)
        return int(found);
    // A binary search, which needs view ascending. A record that the filter hides gives -1, the
    // same as an unknown id.
    const auto shown = std::lower_bound(view.begin(), view.end(), quint32(found));
    return shown != view.end() && *shown == found ? int(shown - view.begin()) : -1;
}

// Neither sorts nor filters again: the record keeps its position and its place in the view even if
// its days or category changed, until SortByDays is run.
bool CDataMgr::UpdateItem(quint32 id, const DDayItem& record)
{
    const Position found = FindPosition(id);
    if (found == NOWHERE)
        return false;
    DDayItem held = items.At(found);
    // An edit keeps the record's uid: the editor gives a whole record, made without one.
    DDayItem after = record;
    if (after.uid.isNull())
        after.uid = held.uid;
    after.id = id;
    CalcDDay(after);
    items.Set(found, after);
    pending.push_back({PlanChange::Update, std::move(held), std::move(after)});
    return true;
}

bool CDataMgr::RemoveItem(quint32 id)
{
    const Position found = FindPosition(id);
    if (found == NOWHERE)
        return false;
    pending.push_back({PlanChange::Delete, items.At(found), {}});
    Erase(found);
    return true;
}

void CDataMgr::SetFilter(bool on, const QString& type)
{
    filterOn = on;
    filterText = on ? type : ALL_TYPES;
    // With every category shown the view is `items` itself.
    view = on ? items.WithType(type) : std::vector<quint32>();
}

void CDataMgr::GetTypes(std::set<QString>& types) const
{
    for (size_t i = 0; i < items.size(); ++i)
        types.insert(items.Type(i));
}

void CDataMgr::SortByDays()
{
    // The keys are sorted beside the positions, the position breaking ties, which keeps the
    // sort stable; then the records are put in that order.
    std::vector<std::pair<quint32, quint32>> order;
    order.reserve(items.size());
    // Negative days become huge as quint32, so past records go to the end: days 3, -2, 9999, 0,
    // -100 come out as 0, 3, 9999, -100, -2.
    for (size_t i = 0; i < items.size(); ++i)
        order.emplace_back(quint32(items.DaysLeft(i)), quint32(i));
    if (!std::is_sorted(order.begin(), order.end())) {
        std::sort(order.begin(), order.end());
        std::vector<quint32> positions;
        positions.reserve(order.size());
        for (const auto& [days, at] : order)
            positions.push_back(at);
        // Frees the keys before the records are moved, so that both do not take room at once.
        std::vector<std::pair<quint32, quint32>>().swap(order);
        items.Reorder(positions);
    }
    SetFilter(filterOn, filterText);
}

// Renews the computed fields alone and does not sort; RecountAll adds the sort.
void CDataMgr::CountAll(const QDate& today)
{
    for (size_t i = 0; i < items.size(); ++i) {
        DDayItem dates = items.Counted(i);
        CalcDDay(dates, today);
        items.SetCounted(i, dates);
    }
}

void CDataMgr::RecountAll()
{
    CountAll(clock());
    SortByDays();
}
