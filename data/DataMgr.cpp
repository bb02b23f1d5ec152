#include "DataMgr.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <future>
#include <mutex>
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

// What ReadAhead read: the table, and the plan file as ReadPlanFile would have read it.
struct CDataMgr::Ahead
{
    QString tablePath;
    QString planPath;
    LunarTable table;
    QDate today; // what the records were counted against
    std::vector<DDayItem> records; // their ids 1 .. lastId
    quint32 lastId = 0;
    PlanReadStatus status = PlanReadStatus::NotFound;
    QString error;
    FileStamp stamp;
};

// The one read ahead of a process, until a store takes it.
struct CDataMgr::PendingRead
{
    std::mutex mutex;
    std::future<std::unique_ptr<Ahead>> read;
};

CDataMgr::PendingRead& CDataMgr::Pending()
{
    static PendingRead pending;
    return pending;
}

CDataMgr::CDataMgr(const QString& lunarTablePath, const QString& planPath, Clock clock)
    : lunarTablePath(lunarTablePath)
    , planPath(planPath)
    , clock(clock ? std::move(clock) : Clock(&QDate::currentDate))
{
    const auto* const given = this->clock.target<QDate (*)()>();
    if (given && *given == &QDate::currentDate)
        ahead = TakeAhead(lunarTablePath, planPath);
    if (ahead) {
        counter = DayCounter(std::move(ahead->table));
    } else {
        LoadLunarTable();
    }
    filterText = ALL_TYPES;
}

CDataMgr::~CDataMgr() = default;

void CDataMgr::ReadAhead(const QString& lunarTablePath, const QString& planPath)
{
    // The main thread is the application's by now: the reading thread is never taken for it.
    if (!QCoreApplication::instance())
        return;
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (pending.read.valid())
        return;
    pending.read = std::async(std::launch::async, [lunarTablePath, planPath] {
        // A store of its own reads, exactly as the store that takes it would have; its clock
        // is the local date given as a clock of its own, so it takes no read ahead itself.
        const QDate today = QDate::currentDate();
        CDataMgr reader(lunarTablePath, planPath, [today] { return today; });
        reader.ReadPlanFile(planPath);
        auto read = std::make_unique<Ahead>();
        read->tablePath = lunarTablePath;
        read->planPath = planPath;
        read->table = std::move(reader.counter).TakeTable();
        read->today = today;
        read->records = std::move(reader.items);
        read->status = reader.readStatus;
        read->error = reader.readError;
        read->stamp = reader.base;
        read->lastId = reader.lastId;
        return read;
    });
    // Whatever no store took is waited for while the toolkit is still there.
    static const bool dropAtExit = (qAddPostRoutine(&DropAhead), true);
    (void)dropAtExit;
}

std::unique_ptr<CDataMgr::Ahead> CDataMgr::TakeAhead(const QString& tablePath, const QString& path)
{
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (!pending.read.valid())
        return nullptr;
    std::unique_ptr<Ahead> read = pending.read.get();
    if (read->tablePath != tablePath || read->planPath != path)
        return nullptr;
    return read;
}

void CDataMgr::DropAhead()
{
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (pending.read.valid())
        pending.read.get();
}

void CDataMgr::AdoptAhead()
{
    const std::unique_ptr<Ahead> read = std::move(ahead);
    items = std::move(read->records);
    std::vector<quint32>().swap(view);
    pending.clear();
    // Read with the ids of a store that gave none before (1, 2, ...): kept when this one gave
    // none either, so that no record need be touched here.
    const bool renumber = lastId != 0;
    if (!renumber)
        lastId = read->lastId;
    const QDate today = clock();
    if (renumber || today != read->today) {
        for (DDayItem& item : items) {
            if (renumber)
                item.id = NewId();
            if (today != read->today)
                CalcDDay(item, today);
        }
    }
    readStatus = read->status;
    readError = read->error;
    backupKept = false;
    base = read->stamp;
    SetFilter(filterOn, filterText);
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

size_t CDataMgr::RecordsIn(const FileStamp& file)
{
    // A record takes a line of some 110 bytes or more as written here; room for that many
    // (up to a bound, whatever the file's size) saves moving the records as they come, and
    // the room left over is never touched (no memory) until it is given back after the read.
    constexpr qint64 LINE = 100;
    constexpr qint64 MOST = 256 * 1024;
    return size_t(std::clamp<qint64>(file.size / LINE, 0, MOST));
}

void CDataMgr::Compact(DDayItem& item, QSet<QString>& types) const
{
    item.title.squeeze();
    item.memo.squeeze();
    const auto known = types.constFind(item.type);
    if (known != types.cend())
        item.type = *known;
    else
        types.insert(item.type);
}

bool CDataMgr::ReadPlanFile(const QString& path)
{
    ahead.reset();
    // The memory of the records held goes back before the new ones are read.
    std::vector<DDayItem>().swap(items);
    std::vector<quint32>().swap(view);
    pending.clear();
    // Taken before the read: a change during it shows as a change later, never as none.
    const FileStamp stamp = StampOf(path);
    const QDate today = clock();
    QSet<QString> types;
    items.reserve(RecordsIn(stamp));
    const PlanReadResult result = ReadPlanDocument(path, [&](DDayItem&& item) {
        CalcDDay(item, today);
        item.id = NewId();
        Compact(item, types);
        items.push_back(std::move(item));
    });
    items.shrink_to_fit();
    readStatus = result.status;
    readError = result.error;
    backupKept = false;
    if (path == planPath)
        base = stamp;
    SetFilter(filterOn, filterText);
    return readStatus != PlanReadStatus::Unreadable;
}

bool CDataMgr::WritePlanFile(const QString& path)
{
    // A record is given its uid when it is first written: it is kept from then on.
    for (DDayItem& item : items) {
        if (item.uid.isNull())
            item.uid = NewRecordUid();
    }
    saveError = {};
    return WritePlanDocument(path, items, &saveError);
}

bool CDataMgr::LoadPlan()
{
    if (!ahead)
        return ReadPlanFile(planPath);
    AdoptAhead();
    return readStatus != PlanReadStatus::Unreadable;
}

CDataMgr::FileStamp CDataMgr::StampOf(const QString& path)
{
    FileStamp stamp;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return stamp;
    stamp.exists = true;
    stamp.size = file.size();
    stamp.modified = file.fileTime(QFileDevice::FileModificationTime);
    // Read in pieces into one small buffer that stays warm: a mapping of the whole file, or a
    // buffer of its size, costs a page fault every 4 KiB, which took two thirds of the time.
    constexpr qint64 PIECE = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[PIECE]);
    size_t hash = 0;
    for (;;) {
        const qint64 read = file.read(piece.get(), PIECE);
        if (read <= 0)
            break;
        hash = qHashBits(piece.get(), size_t(read), hash);
    }
    stamp.hash = hash;
    return stamp;
}

bool CDataMgr::ChangedOnDisk() const
{
    return StampOf(planPath) != base;
}

std::vector<DDayItem> CDataMgr::ReadDisk(const FileStamp& stamp)
{
    std::vector<DDayItem> records;
    records.reserve(RecordsIn(stamp));
    QSet<QString> types;
    const PlanReadResult result = ReadPlanDocument(planPath, [&](DDayItem&& item) {
        Compact(item, types);
        records.push_back(std::move(item));
    });
    records.shrink_to_fit();
    readStatus = result.status;
    readError = result.error;
    if (LastReadBroken())
        backupKept = false; // another file that cannot be read to its end: kept before a save
    base = stamp;
    return records;
}

void CDataMgr::AdoptRecords(std::vector<DDayItem>&& fresh)
{
    QMultiHash<QString, const DDayItem*> held;
    held.reserve(qsizetype(items.size()));
    for (const DDayItem& item : items)
        held.insert(item.title, &item);
    const QDate today = clock();
    for (DDayItem& record : fresh) {
        quint32 id = 0;
        for (auto match = held.find(record.title); match != held.end() && match.key() == record.title;
             ++match) {
            if (SameStored(*match.value(), record)) {
                id = match.value()->id;
                held.erase(match);
                break;
            }
        }
        record.id = id != 0 ? id : NewId();
        CalcDDay(record, today);
    }
    held.clear();
    items = std::move(fresh);
    SortByDays();
}

bool CDataMgr::LastReadBroken() const
{
    return readStatus == PlanReadStatus::Incomplete || readStatus == PlanReadStatus::Unreadable;
}

CDataMgr::DiskChange CDataMgr::FollowDisk()
{
    const FileStamp disk = StampOf(planPath);
    // A file that is gone is no reason to drop every record: a sync tool may be halfway
    // through replacing it, or it was deleted by mistake. The next save writes it again.
    if (disk == base)
        return DiskChange::None;
    if (!disk.exists) {
        heldOverLostFile = true;
        return DiskChange::None;
    }
    if (!pending.empty())
        return SavePlan() ? DiskChange::Merged : DiskChange::SaveFailed;
    std::vector<DDayItem> fresh = ReadDisk(disk);
    if (LastReadBroken()) {
        // Its writer may not be done, and what it cut off may be held only here: keep what
        // is held. The next save keeps the broken file as a backup before writing over it.
        heldOverLostFile = true;
        return DiskChange::Broken;
    }
    AdoptRecords(std::move(fresh));
    heldOverLostFile = false;
    return DiskChange::Reloaded;
}

std::vector<DDayItem> CDataMgr::AddMissingFrom(const QString& path)
{
    std::vector<DDayItem> other;
    ReadPlanDocument(path, [&other](DDayItem&& item) { other.push_back(std::move(item)); });
    if (other.empty())
        return {};
    std::vector<DDayItem> missing = MissingFrom(items, other);
    const QDate today = clock();
    for (DDayItem& record : missing) {
        CalcDDay(record, today);
        record.id = NewId();
        items.push_back(record);
        pending.push_back({PlanChange::Add, {}, record});
    }
    if (!missing.empty())
        SortByDays();
    return missing;
}

bool CDataMgr::SavePlan()
{
    // Another writer changed the file: its records, with ours applied, are what is saved. A
    // file that is gone is no such change (a sync tool may be halfway through replacing it),
    // nor is one that cannot be read to its end: what is held here is saved over it, after
    // the broken file is kept as a backup.
    const FileStamp disk = StampOf(planPath);
    if (disk != base && disk.exists) {
        std::vector<DDayItem> merged = ReadDisk(disk);
        if (!LastReadBroken()) {
            for (const PlanChange& change : pending)
                ApplyChange(merged, change);
            AdoptRecords(std::move(merged));
        }
    }
    if (!KeepBackupIfNeeded())
        return false;
    if (!WritePlanFile(planPath))
        return false;
    base = StampOf(planPath);
    pending.clear();
    heldOverLostFile = false;
    return true;
}

bool CDataMgr::KeepBackupIfNeeded()
{
    if (!LastReadBroken() || backupKept || !QFile::exists(planPath))
        return true;
    // Saving would cut away what could not be read: keep the file as it was. The first
    // backup of a run replaces an older one; a later one in the same run (a file broken
    // elsewhere meanwhile) never replaces the first.
    const QString backup = planPath + QStringLiteral(".bak")
                           + (backupsMade == 0 ? QString() : QStringLiteral(".%1").arg(backupsMade + 1));
    QFile::remove(backup);
    QFile original(planPath);
    if (!original.copy(backup)) {
        saveError = {PlanSaveStep::Backup, original.error(),
                     QStringLiteral("could not keep %1: %2").arg(backup, original.errorString())};
        return false;
    }
    backupKept = true;
    ++backupsMade;
    backupNotice = backup;
    return true;
}

QString CDataMgr::TakeBackupNotice()
{
    return std::exchange(backupNotice, QString());
}

DDayItem* CDataMgr::GetItem(int index)
{
    if (index < 0 || index >= int(GetCount()))
        return nullptr;
    return &items[filterOn ? view[size_t(index)] : size_t(index)];
}

const DDayItem* CDataMgr::GetItem(int index) const
{
    return const_cast<CDataMgr*>(this)->GetItem(index);
}

void CDataMgr::AddItem(DDayItem& item)
{
    CalcDDay(item);
    item.id = NewId();
    if (item.uid.isNull())
        item.uid = NewRecordUid();
    items.push_back(item);
    pending.push_back({PlanChange::Add, {}, item});
    SortByDays();
}

void CDataMgr::Erase(Position at)
{
    items.erase(items.begin() + qsizetype(at));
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
    const DDayItem* item = GetItem(index);
    if (!item)
        return false;
    pending.push_back({PlanChange::Delete, *item, {}});
    Erase(Position(item - items.data()));
    return true;
}

quint32 CDataMgr::IdAt(int index) const
{
    const DDayItem* item = GetItem(index);
    return item ? item->id : 0;
}

CDataMgr::Position CDataMgr::FindPosition(quint32 id)
{
    if (id == 0)
        return NOWHERE;
    const auto found = std::find_if(items.begin(), items.end(),
                                    [id](const DDayItem& item) { return item.id == id; });
    return found == items.end() ? NOWHERE : Position(found - items.begin());
}

const DDayItem* CDataMgr::FindItem(quint32 id) const
{
    const Position found = const_cast<CDataMgr*>(this)->FindPosition(id);
    return found == NOWHERE ? nullptr : &items[found];
}

int CDataMgr::IndexOf(quint32 id) const
{
    const Position found = const_cast<CDataMgr*>(this)->FindPosition(id);
    if (found == NOWHERE)
        return -1;
    if (!filterOn)
        return int(found);
    const auto shown = std::lower_bound(view.begin(), view.end(), quint32(found));
    return shown != view.end() && *shown == found ? int(shown - view.begin()) : -1;
}

bool CDataMgr::UpdateItem(quint32 id, const DDayItem& record)
{
    const Position found = FindPosition(id);
    if (found == NOWHERE)
        return false;
    DDayItem& held = items[found];
    // An edit keeps the record's uid: the editor gives a whole record, made without one.
    DDayItem after = record;
    if (after.uid.isNull())
        after.uid = held.uid;
    pending.push_back({PlanChange::Update, held, after});
    held = std::move(after);
    held.id = id;
    CalcDDay(held);
    return true;
}

bool CDataMgr::RemoveItem(quint32 id)
{
    const Position found = FindPosition(id);
    if (found == NOWHERE)
        return false;
    pending.push_back({PlanChange::Delete, items[found], {}});
    Erase(found);
    return true;
}

void CDataMgr::SetFilter(bool on, const QString& type)
{
    filterOn = on;
    filterText = on ? type : ALL_TYPES;
    view.clear();
    if (!on) {
        view.shrink_to_fit();
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].type == type)
            view.push_back(quint32(i));
    }
    view.shrink_to_fit();
}

void CDataMgr::GetTypes(std::set<QString>& types) const
{
    for (const DDayItem& item : items)
        types.insert(item.type);
}

void CDataMgr::SortByDays()
{
    // The keys are sorted beside the positions, the position breaking ties, which keeps the
    // sort stable; then the records are moved into that order in place, cycle by cycle, so
    // no second copy of them is ever held.
    std::vector<std::pair<quint32, quint32>> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order.emplace_back(quint32(items[i].daysLeft), quint32(i));
    if (!std::is_sorted(order.begin(), order.end())) {
        std::sort(order.begin(), order.end());
        for (size_t start = 0; start < order.size(); ++start) {
            if (order[start].second == start)
                continue;
            DDayItem moving = std::move(items[start]);
            size_t at = start;
            for (;;) {
                const size_t from = order[at].second;
                order[at].second = quint32(at);
                if (from == start)
                    break;
                items[at] = std::move(items[from]);
                at = from;
            }
            items[at] = std::move(moving);
        }
    }
    SetFilter(filterOn, filterText);
}

void CDataMgr::RecountAll()
{
    const QDate today = clock();
    for (DDayItem& item : items)
        CalcDDay(item, today);
    SortByDays();
}
