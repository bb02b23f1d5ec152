#include "DataMgr.h"

#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <utility>

namespace {

// The fixed answer for a lunar date that no table year places.
constexpr quint16 NOT_FOUND_YEAR = 2029;
constexpr quint16 NOT_FOUND_MONTH = 12;
constexpr quint16 NOT_FOUND_DAY = 30;

// A save that finds another writer's version in place of the one it merged onto merges that
// one and writes again; a file that changes under every round is left to the next save.
constexpr int SAVE_ROUNDS = 5;

// Reads the plan document through `version` (open for reading), from its start, whatever
// its path holds by now.
PlanReadResult ReadVersion(QFile& version, const std::function<void(DDayItem&&)>& onItem)
{
    QFile file; // buffered, on the same open file
    if (!version.isOpen()
        || !file.open(version.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
        || !file.seek(0))
        return {PlanReadStatus::Unreadable, version.errorString()};
    return ReadPlanDocument(file, onItem);
}

void SetNext(DDayItem& item, quint16 y, quint16 m, quint16 d, qint32 days)
{
    item.nextYear = y;
    item.nextMonth = m;
    item.nextDay = d;
    item.daysLeft = days;
}

} // namespace

// The hash of a file's bytes, handed on in pieces of any size: the same as it comes out for
// the same bytes however they are cut.
class CDataMgr::ContentHash
{
public:
    // Bytes are hashed this many at a time, as a file is read for its stamp.
    static constexpr qsizetype PIECE = 64 * 1024;

    void Add(QByteArrayView bytes)
    {
        total += bytes.size();
        while (!bytes.isEmpty()) {
            if (filled == 0 && bytes.size() >= PIECE) {
                hash = qHashBits(bytes.data(), size_t(PIECE), hash);
                bytes = bytes.sliced(PIECE);
                continue;
            }
            const qsizetype n = std::min(bytes.size(), PIECE - filled);
            std::memcpy(Buffer() + filled, bytes.data(), size_t(n));
            filled += n;
            bytes = bytes.sliced(n);
            if (filled == PIECE) {
                hash = qHashBits(piece.get(), size_t(PIECE), hash);
                filled = 0;
            }
        }
    }

    // The hash of every byte added.
    size_t Result() const { return filled ? qHashBits(piece.get(), size_t(filled), hash) : hash; }
    // How many bytes were added.
    qint64 Size() const { return total; }

private:
    char* Buffer()
    {
        if (!piece)
            piece.reset(new char[PIECE]);
        return piece.get();
    }

    std::unique_ptr<char[]> piece;
    qsizetype filled = 0;
    size_t hash = 0;
    qint64 total = 0;
};

// What ReadAhead read: the table, and the plan file as ReadPlanFile would have read it.
struct CDataMgr::Ahead
{
    LunarTable table;
    QDate today; // what the records were counted against
    CRecordStore records; // their ids 1 .. lastId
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
    QString tablePath; // what is being read, known before the read ends
    QString planPath;
    bool claimed = false; // a store is to take it at its first LoadPlan
    bool ended = true;
    // Told once the read has ended; a receiver that goes first is let go of.
    struct Waiter
    {
        QObject* receiver;
        std::function<void()> done;
    };
    std::vector<Waiter> waiters;

    // The read, to be waited for without the lock: the reading thread takes it as it ends.
    std::future<std::unique_ptr<Ahead>> Take()
    {
        const std::lock_guard lock(mutex);
        return std::move(read);
    }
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
        aheadClaimed = ClaimAhead(lunarTablePath, planPath);
    if (!aheadClaimed)
        LoadLunarTable();
    filterText = ALL_TYPES;
}

CDataMgr::~CDataMgr()
{
    // What it was to take and never did is no other store's: a later read ahead may begin.
    if (aheadClaimed)
        DropAhead();
}

void CDataMgr::ReadAhead(const QString& lunarTablePath, const QString& planPath)
{
    // The thread asking is taken as the application's main thread if none is yet, never the
    // reading one.
    QThread::currentThread();
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (pending.read.valid())
        return;
    pending.tablePath = lunarTablePath;
    pending.planPath = planPath;
    pending.claimed = false;
    pending.ended = false;
    pending.read = std::async(std::launch::async, [lunarTablePath, planPath, &pending,
                                                   hold = readAheadHoldForTest] {
        // A store of its own reads, exactly as the store that takes it would have; its clock
        // is the local date given as a clock of its own, so it takes no read ahead itself.
        const QDate today = QDate::currentDate();
        CDataMgr reader(lunarTablePath, planPath, [today] { return today; });
        // In the order the start shows them, so that moving the records is not left to it.
        reader.ReadPlanFile(planPath, true);
        auto read = std::make_unique<Ahead>();
        read->table = std::move(reader.counter).TakeTable();
        read->today = today;
        read->records = std::move(reader.items);
        read->status = reader.readStatus;
        read->error = reader.readError;
        read->stamp = reader.base;
        read->lastId = reader.lastId;
        if (hold)
            hold();
        const std::lock_guard lock(pending.mutex);
        pending.ended = true;
        // Posted while the receivers are known to be there: one that goes meanwhile takes
        // the posted call with it.
        for (PendingRead::Waiter& waiter : std::exchange(pending.waiters, {}))
            QMetaObject::invokeMethod(waiter.receiver, std::move(waiter.done),
                                      Qt::QueuedConnection);
        return read;
    });
    // Whatever no store took is waited for while the toolkit is still there.
    static const bool dropAtExit = (qAddPostRoutine(&DropAhead), true);
    (void)dropAtExit;
}

bool CDataMgr::WaitsForReadAhead() const
{
    if (!aheadClaimed)
        return false;
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    return !pending.ended;
}

void CDataMgr::WhenReadAheadEnds(QObject* receiver, std::function<void()> done)
{
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (pending.ended) {
        QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
        return;
    }
    pending.waiters.push_back({receiver, std::move(done)});
    QObject::connect(receiver, &QObject::destroyed, [receiver] {
        PendingRead& pending = Pending();
        const std::lock_guard lock(pending.mutex);
        std::erase_if(pending.waiters,
                      [receiver](const PendingRead::Waiter& w) { return w.receiver == receiver; });
    });
}

bool CDataMgr::ClaimAhead(const QString& tablePath, const QString& path)
{
    PendingRead& pending = Pending();
    std::future<std::unique_ptr<Ahead>> dropped; // waited for once the lock is let go
    const std::lock_guard lock(pending.mutex);
    if (!pending.read.valid() || pending.claimed)
        return false;
    if (pending.tablePath != tablePath || pending.planPath != path) {
        dropped = std::move(pending.read);
        return false;
    }
    pending.claimed = true;
    return true;
}

void CDataMgr::TakeClaimedAhead()
{
    if (!std::exchange(aheadClaimed, false))
        return;
    std::future<std::unique_ptr<Ahead>> read = Pending().Take();
    if (!read.valid()) { // dropped at the application's end
        LoadLunarTable();
        return;
    }
    ahead = read.get();
    counter = DayCounter(std::move(ahead->table));
}

void CDataMgr::DropAhead()
{
    if (std::future<std::unique_ptr<Ahead>> read = Pending().Take(); read.valid())
        read.get();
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
    for (size_t i = 0; renumber && i < items.size(); ++i)
        items.SetId(i, NewId());
    if (today != read->today)
        CountAll(today);
    readStatus = read->status;
    readError = read->error;
    backupKept = false;
    base = read->stamp;
    baseFile.reset();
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

bool CDataMgr::ReadPlanFile(const QString& path)
{
    return ReadPlanFile(path, false);
}

bool CDataMgr::ReadPlanFile(const QString& path, bool sortByDays)
{
    TakeClaimedAhead(); // its table
    ahead.reset();
    // The memory of the records held goes back before the new ones are read.
    items.Clear();
    std::vector<quint32>().swap(view);
    pending.clear();
    // Taken before the read: a change during it shows as a change later, never as none.
    const auto seen = std::make_shared<QFile>(path);
    const FileStamp stamp = StampOf(*seen);
    const QDate today = clock();
    items.Reserve(RecordsIn(stamp));
    const PlanReadResult result = ReadPlanDocument(path, [&](DDayItem&& item) {
        CalcDDay(item, today);
        item.id = NewId();
        items.Append(item);
    });
    // A sort that moves the records leaves no room over, and no second move is made for it.
    if (sortByDays)
        SortByDays();
    items.ShrinkToFit();
    readStatus = result.status;
    readError = result.error;
    backupKept = false;
    if (path == planPath) {
        base = stamp;
        baseFile = Kept(seen);
    }
    SetFilter(filterOn, filterText);
    return readStatus != PlanReadStatus::Unreadable;
}

bool CDataMgr::WritePlanFile(const QString& path,
                             const std::function<void(QByteArrayView)>& onWritten)
{
    SafeFile file(path);
    if (!WritePlanFile(file, onWritten))
        return false;
    if (!file.Commit()) {
        saveError = {PlanSaveStep::Commit, file.Error(), file.ErrorString()};
        return false;
    }
    return true;
}

bool CDataMgr::WritePlanFile(SafeFile& file, const std::function<void(QByteArrayView)>& onWritten)
{
    // A record is given its uid when it is first written: it is kept from then on.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.Uid(i).isNull())
            items.SetUid(i, NewRecordUid());
    }
    saveError = {};
    size_t next = 0;
    DDayItem record; // its strings' room serves every record in turn
    return WritePlanItems(
        file,
        [this, &next, &record]() -> const DDayItem* {
            if (next == items.size())
                return nullptr;
            items.Load(next++, record);
            return &record;
        },
        &saveError, onWritten);
}

bool CDataMgr::LoadPlan()
{
    TakeClaimedAhead();
    if (ahead)
        AdoptAhead();
    else
        ReadPlanFile(planPath);
    folderKnown = QFileInfo(QFileInfo(planPath).absolutePath()).isDir();
    // What could not be read is kept before anything is saved, so the user can be told where.
    QString why;
    if (!KeepBackupIfNeeded(planPath, why))
        qWarning("%s", qUtf8Printable(why));
    return readStatus != PlanReadStatus::Unreadable;
}

CDataMgr::FileStamp CDataMgr::StampOf(const QString& path)
{
    QFile file(path);
    return StampOf(file);
}

CDataMgr::FileStamp CDataMgr::StampOf(QFile& file, const ContentHash* written)
{
    FileStamp stamp;
    if (file.isOpen()) {
        if (!file.seek(0))
            return stamp;
    } else {
        // A FIFO or a device in its place is never read (it would block, or never end); it
        // is a file that cannot be read, as one without the rights to it is.
        switch (SafeFile::OpenForReading(file, file.fileName(), MAX_PLAN_FILE_SIZE, nullptr,
                                         QIODevice::Unbuffered)) {
        case FileOpen::Opened:
            break;
        case FileOpen::Missing:
            return stamp;
        case FileOpen::Refused:
            stamp.notAFile = true;
            [[fallthrough]];
        case FileOpen::TooLarge:
            stamp.special = true;
            [[fallthrough]];
        case FileOpen::Failed:
            stamp.exists = true;
            stamp.modified = QFileInfo(file.fileName()).lastModified();
            return stamp;
        }
    }
    stamp.exists = true;
    stamp.size = file.size();
    stamp.modified = file.fileTime(QFileDevice::FileModificationTime);
    // The bytes just written here need not be read again.
    if (written && written->Size() == stamp.size) {
        stamp.hash = written->Result();
        return stamp;
    }
    // Read in pieces into one small buffer that stays warm: a mapping of the whole file, or a
    // buffer of its size, costs a page fault every 4 KiB, which took two thirds of the time.
    ContentHash hash;
    const std::unique_ptr<char[]> piece(new char[ContentHash::PIECE]);
    for (;;) {
        const qint64 read = file.read(piece.get(), ContentHash::PIECE);
        if (read <= 0)
            break;
        hash.Add(QByteArrayView(piece.get(), read));
    }
    stamp.hash = hash.Result();
    return stamp;
}

bool CDataMgr::ChangedOnDisk() const
{
    return StampOf(planPath) != base;
}

std::vector<DDayItem> CDataMgr::ReadDisk(QFile& version, const FileStamp& stamp)
{
    std::vector<DDayItem> records;
    records.reserve(RecordsIn(stamp));
    const PlanReadResult result =
        ReadVersion(version, [&](DDayItem&& item) { records.push_back(std::move(item)); });
    readStatus = result.status;
    readError = result.error;
    if (LastReadBroken())
        backupKept = false; // another file that cannot be read to its end: kept before a save
    return records;
}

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
                held.erase(match);
                break;
            }
        }
        record.id = id != 0 ? id : NewId();
        CalcDDay(record, today);
    }
    held.clear();
    items.Clear();
    items.Reserve(fresh.size());
    for (const DDayItem& record : fresh)
        items.Append(record);
    std::vector<DDayItem>().swap(fresh);
    items.ShrinkToFit();
    SortByDays();
}

bool CDataMgr::LastReadBroken() const
{
    return readStatus == PlanReadStatus::Incomplete || readStatus == PlanReadStatus::Unreadable;
}

CDataMgr::DiskChange CDataMgr::FollowDisk()
{
    // The data folder removed (or moved away) and not put back: what is held is all there is.
    if (folderKnown && !QFileInfo(QFileInfo(planPath).absolutePath()).isDir()) {
        heldOverLostFile = true;
        return SavePlan() ? DiskChange::FolderRemade : DiskChange::SaveFailed;
    }
    const auto seen = std::make_shared<QFile>(planPath);
    const FileStamp disk = StampOf(*seen);
    if (disk == base)
        return DiskChange::None;
    // A file that is gone or empty is no reason to drop every record: a sync tool may be
    // halfway through replacing it, an editor through rewriting it in place, or it was
    // deleted by mistake. No program writes a plan of no bytes. The next save writes it again.
    if (!disk.exists || disk.size == 0) {
        heldOverLostFile = true;
        return DiskChange::None;
    }
    // Nor is a link, a FIFO or a device put in its place: never read, it is replaced by the
    // file at the next save.
    if (disk.notAFile) {
        base = disk;
        baseFile.reset();
        readStatus = PlanReadStatus::NotAFile;
        readError.clear();
        heldOverLostFile = true;
        return DiskChange::NotAFile;
    }
    if (!pending.empty())
        return SavePlan() ? DiskChange::Merged : DiskChange::SaveFailed;
    std::vector<DDayItem> fresh = ReadDisk(*seen, disk);
    base = disk;
    baseFile = Kept(seen);
    if (LastReadBroken()) {
        // Its writer may not be done, and what it cut off may be held only here: keep what
        // is held, and the broken file beside it before anything is written over it.
        heldOverLostFile = true;
        QString why;
        if (!KeepBackupIfNeeded(planPath, why))
            qWarning("%s", qUtf8Printable(why));
        return DiskChange::Broken;
    }
    AdoptRecords(std::move(fresh));
    heldOverLostFile = false;
    return DiskChange::Reloaded;
}

std::vector<DDayItem> CDataMgr::AddMissingFrom(const QString& path)
{
    std::vector<DDayItem> other;
    // A copy is read only as a file of the folder itself: a link could bring in any file.
    QFile copy;
    if (SafeFile::OpenForReading(copy, path, MAX_PLAN_FILE_SIZE) != FileOpen::Opened)
        return {};
    ReadPlanDocument(copy, [&other](DDayItem&& item) { other.push_back(std::move(item)); });
    if (other.empty())
        return {};
    std::vector<DDayItem> missing = MissingFrom(AllItems(), other);
    const QDate today = clock();
    for (DDayItem& record : missing) {
        CalcDDay(record, today);
        record.id = NewId();
        items.Append(record);
        pending.push_back({PlanChange::Add, {}, record});
    }
    if (!missing.empty())
        SortByDays();
    return missing;
}

bool CDataMgr::SavePlan()
{
    saveError = {};
    // A folder that was there is made again; one never seen is not made here.
    const QString folder = QFileInfo(planPath).absolutePath();
    if (folderKnown && !QFileInfo(folder).isDir()) {
        if (!SafeFile::MakePrivateFolder(folder)) {
            saveError = {PlanSaveStep::Open, QFileDevice::OpenError,
                         QStringLiteral("could not make the folder %1").arg(folder)};
            return false;
        }
    }
    // A link at the name (a sync peer can plant one) is replaced by the file, never written
    // through: what it points at stays as it was.
    const QString& target = planPath;
    QString staged; // the round's own, until it is put in place or removed
    for (int round = 0; round < SAVE_ROUNDS; ++round) {
        // Another writer changed the file: what it changed, with ours, is what is saved. A file
        // that is gone or empty is no such change, nor is one that cannot be read to its end:
        // what is held here is saved over it (the broken file kept beside it first). Kept open:
        // what it holds can still be read after another writer replaced it.
        auto seen = std::make_shared<QFile>(planPath);
        const FileStamp disk = StampOf(*seen);
        if (disk != base && disk.exists && disk.size > 0) {
            if (!(baseFile ? MergeChanges(*baseFile, base, *seen, disk) : MergeOnto(*seen, disk)))
                return false;
            base = disk;
            baseFile = Kept(seen);
        }
        QString why;
        if (!KeepBackupIfNeeded(planPath, why)) {
            saveError = {PlanSaveStep::Backup, QFileDevice::CopyError, why};
            return false;
        }
        if (disk.exists && !disk.notAFile && !QFileInfo(target).isWritable()) {
            saveError = {PlanSaveStep::Open, QFileDevice::PermissionsError,
                         QStringLiteral("%1 is not writable").arg(target)};
            return false;
        }
        // Hashed as it is written: the file is not read back for its stamp.
        ContentHash hash;
        SafeFile out(target); // with the mode of the file it replaces
        if (!WritePlanFile(out, [&hash](QByteArrayView bytes) { hash.Add(bytes); }))
            return false;
        staged = out.Release();
        const auto writing = std::make_shared<QFile>(staged);
        const FileStamp written = StampOf(*writing, &hash);
        if (beforeReplaceForTest)
            beforeReplaceForTest();
        FileStamp replaced;
        const Placed outcome = Replace(staged, target, disk, replaced);
        if (outcome == Placed::Failed)
            break;
        if (outcome == Placed::Overtaken && !replaced.exists) {
            QFile::remove(staged); // not put in place: the next round looks again
            staged.clear();
            continue;
        }
        base = written;
        std::shared_ptr<QFile> before = std::exchange(baseFile, Kept(writing));
        if (outcome == Placed::Done) {
            folderKnown = true;
            pending.clear();
            heldOverLostFile = false;
            // The version replaced is freed on disk when its last handle is closed, which took
            // a millisecond at 10,000 records: closed on a thread of its own, to which the
            // files are handed over whole (they belong to no thread from here on).
            for (const std::shared_ptr<QFile>& file : {seen, before}) {
                if (file)
                    file->moveToThread(nullptr);
            }
            closing = std::async(std::launch::async | std::launch::deferred,
                                 [files = std::array{std::move(seen), std::move(before)}]() mutable {
                                     files = {};
                                 });
            return true;
        }
        // Another writer's version was there instead of the one merged onto: its changes are
        // merged, and written again in the next round. It is removed only once that is sound.
        if (replaced.exists) {
            QFile aside;
            if (SafeFile::OpenForReading(aside, staged, MAX_PLAN_FILE_SIZE) != FileOpen::Opened
                || !MergeChanges(*seen, disk, aside, replaced)) {
                QFile::remove(staged);
                return false;
            }
            // Its records are held now, but would be on no disk if this was the last round.
            QString why;
            if (round + 1 == SAVE_ROUNDS && KeepBackup(staged, why).isEmpty())
                qWarning("%s", qUtf8Printable(why));
            QFile::remove(staged);
        }
        staged.clear();
    }
    if (saveError.step == PlanSaveStep::None) {
        saveError = {PlanSaveStep::Commit, QFileDevice::RenameError,
                     QStringLiteral("%1 kept changing while it was saved").arg(target)};
    }
    if (!staged.isEmpty())
        QFile::remove(staged);
    return false;
}

bool CDataMgr::MergeOnto(QFile& version, const FileStamp& stamp)
{
    std::vector<DDayItem> merged = ReadDisk(version, stamp);
    if (LastReadBroken()) {
        QString why;
        if (!KeepBackupIfNeeded(version.fileName(), why)) {
            saveError = {PlanSaveStep::Backup, QFileDevice::CopyError, why};
            return false;
        }
        return true;
    }
    for (const PlanChange& change : pending)
        ApplyChange(merged, change);
    AdoptRecords(std::move(merged));
    return true;
}

std::shared_ptr<QFile> CDataMgr::Kept(const std::shared_ptr<QFile>& file)
{
#ifdef Q_OS_LINUX
    return file;
#else
    // Elsewhere an open file may stop another writer from replacing it.
    Q_UNUSED(file);
    return nullptr;
#endif
}

bool CDataMgr::MergeChanges(QFile& from, const FileStamp& fromStamp, QFile& to,
                            const FileStamp& toStamp)
{
    // Its writer changed `from`, which may hold the changes made here already (written here,
    // or merged onto), or be one that writer never saw (it merged onto an older one): what it
    // changed is told from `from`, and only that is applied to what is held.
    std::vector<DDayItem> before;
    const bool known = fromStamp.exists && StampOf(from) == fromStamp // not rewritten in place
                       && ReadVersion(from, [&before](DDayItem&& item) {
                              before.push_back(std::move(item));
                          }).status == PlanReadStatus::Complete;
    if (!known)
        return MergeOnto(to, toStamp);
    std::vector<DDayItem> after = ReadDisk(to, toStamp);
    if (LastReadBroken())
        return MergeOnto(to, toStamp); // kept beside the plan file
    // A writer that never saw the changes made here (a sync tool putting another machine's
    // file in place) seems to undo them: they stay.
    const auto undoes = [this](const DDayItem& record, bool removed) {
        return std::any_of(pending.begin(), pending.end(), [&](const PlanChange& change) {
            const bool made = change.kind != PlanChange::Delete && SameStored(change.after, record);
            const bool undone = change.kind != PlanChange::Add && SameStored(change.before, record);
            return removed ? made : undone;
        });
    };
    std::vector<DDayItem> merged = AllItems();
    for (const DDayItem& gone : MissingFrom(after, before)) {
        if (!undoes(gone, true))
            ApplyChange(merged, {PlanChange::Delete, gone, {}});
    }
    // Added there, and not held here already (by an earlier merge of the same change): the
    // records both in `added` and in `lacking`.
    const std::vector<DDayItem> added = MissingFrom(before, after);
    const std::vector<DDayItem> lacking = MissingFrom(merged, after);
    for (const DDayItem& record : MissingFrom(MissingFrom(lacking, added), added)) {
        if (!undoes(record, false))
            merged.push_back(record);
    }
    AdoptRecords(std::move(merged));
    return true;
}

CDataMgr::Placed CDataMgr::Replace(const QString& staged, const QString& target,
                                   const FileStamp& expected, FileStamp& replaced)
{
    const auto failed = [this, &target](int error) {
        saveError = {PlanSaveStep::Commit, QFileDevice::RenameError,
                     QStringLiteral("could not put %1 in place: %2")
                         .arg(target, QString::fromLocal8Bit(std::strerror(error)))};
        return Placed::Failed;
    };
    // Swapped, not renamed over: what stood there is then known for certain, even when
    // another writer put its version in place after the stamp was taken. What is no plan
    // file (a link, a FIFO, a device) is renamed over; a folder is not.
    if (!expected.special) {
        const int error = SafeFile::Rename(staged, target,
                                           expected.exists ? SafeFile::RenameHow::Exchange
                                                           : SafeFile::RenameHow::NoReplace);
        if (error == 0) {
            if (!expected.exists)
                return Placed::Done;
            replaced = StampOf(staged);
            // A link or the like put there meanwhile holds no records: it just goes.
            if (replaced == expected || replaced.notAFile) {
                QFile::remove(staged);
                return Placed::Done;
            }
            return Placed::Overtaken;
        }
        // Gone meanwhile, or there meanwhile: another writer was at work.
        if (error == ENOENT || error == EEXIST) {
            replaced = {};
            return Placed::Overtaken;
        }
        if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
            return failed(error);
    }
    // Where files cannot be swapped, a writer landing between this last look and the rename
    // is the one not seen.
    if (StampOf(target) != expected) {
        replaced = {};
        return Placed::Overtaken;
    }
    if (const int error = SafeFile::Rename(staged, target, SafeFile::RenameHow::Replace))
        return failed(error);
    return Placed::Done;
}

bool CDataMgr::KeepBackupIfNeeded(const QString& from, QString& why)
{
    // A file gone or emptied holds nothing to keep.
    if (!LastReadBroken() || backupKept || QFileInfo(from).size() == 0)
        return true;
    // Saving would cut away what could not be read: keep the file as it was.
    const QString backup = KeepBackup(from, why);
    if (backup.isEmpty())
        return false;
    backupKept = true;
    backupNotice = backup;
    return true;
}

bool CDataMgr::SameBytes(QFile& file, const QString& path)
{
    QFile other;
    if (SafeFile::OpenForReading(other, path, MAX_PLAN_FILE_SIZE) != FileOpen::Opened
        || other.size() != file.size() || !file.seek(0))
        return false;
    constexpr qint64 PIECE = 64 * 1024;
    bool same = true;
    while (same && !file.atEnd())
        same = file.read(PIECE) == other.read(PIECE);
    file.seek(0);
    return same;
}

QString CDataMgr::KeepBackup(const QString& from, QString& why) const
{
    // Never through a link: a copy of what it points at would land in the (synced) folder.
    QFile original;
    if (SafeFile::OpenForReading(original, from, MAX_PLAN_FILE_SIZE, &why) != FileOpen::Opened) {
        why = QStringLiteral("could not keep %1: %2").arg(from, why);
        return {};
    }
    // Made under a name no file has, never over one; with at most the original's mode.
    SafeFile backup(planPath + QStringLiteral(".bak"));
    bool copied = backup.Open(SafeFile::PRIVATE, from);
    constexpr qint64 PIECE = 64 * 1024;
    QByteArray piece;
    while (copied && !(piece = original.read(PIECE)).isEmpty())
        copied = backup.Write(piece);
    if (copied && original.error() != QFileDevice::NoError) {
        why = QStringLiteral("could not keep %1: %2").arg(from, original.errorString());
        return {};
    }
    // The same file met again (a start that saved nothing over it) is kept already.
    const QString name =
        copied ? backup.CommitNumbered([&original](const QString& kept) { return SameBytes(original, kept); })
               : QString();
    if (name.isEmpty())
        why = QStringLiteral("could not keep %1: %2").arg(from, backup.ErrorString());
    return name;
}

QString CDataMgr::TakeBackupNotice()
{
    return std::exchange(backupNotice, QString());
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
    const auto shown = std::lower_bound(view.begin(), view.end(), quint32(found));
    return shown != view.end() && *shown == found ? int(shown - view.begin()) : -1;
}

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
    for (size_t i = 0; i < items.size(); ++i)
        order.emplace_back(quint32(items.DaysLeft(i)), quint32(i));
    if (!std::is_sorted(order.begin(), order.end())) {
        std::sort(order.begin(), order.end());
        std::vector<quint32> positions;
        positions.reserve(order.size());
        for (const auto& [days, at] : order)
            positions.push_back(at);
        std::vector<std::pair<quint32, quint32>>().swap(order);
        items.Reorder(positions);
    }
    SetFilter(filterOn, filterText);
}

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
