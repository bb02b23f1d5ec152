#include "PlanDisk.h"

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

} // namespace


// The hash of a file's bytes, handed on in pieces of any size: the same as it comes out for
// the same bytes however they are cut.
class CPlanDisk::ContentHash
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

// What ReadAhead read: the table, and the plan file as Read would have read it.
struct CPlanDisk::Ahead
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
struct CPlanDisk::PendingRead
{
    std::mutex mutex;
    std::future<std::unique_ptr<Ahead>> read;
    QString tablePath; // what is being read, known before the read ends
    QString planPath;
    bool claimed = false; // a store is to take it at its first Load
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

CPlanDisk::PendingRead& CPlanDisk::Pending()
{
    static PendingRead pending;
    return pending;
}

void CPlanDisk::ReadAhead(const QString& lunarTablePath, const QString& planPath)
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
        const CPlanDisk& file = reader.Disk();
        reader.Disk().Read(planPath, true);
        auto read = std::make_unique<Ahead>();
        read->table = reader.TakeTable();
        read->today = today;
        read->records = reader.TakeRecords();
        read->status = file.readStatus;
        read->error = file.readError;
        read->stamp = file.base;
        read->lastId = reader.LastId();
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

bool CPlanDisk::WaitsForReadAhead() const
{
    if (!aheadClaimed)
        return false;
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    return !pending.ended;
}

void CPlanDisk::WhenReadAheadEnds(QObject* receiver, std::function<void()> done)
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

CPlanDisk::CPlanDisk(CDataMgr& store, const QString& planPath)
    : store(store)
    , planPath(planPath)
{
}

CPlanDisk::~CPlanDisk()
{
    // What it was to take and never did is no other store's: a later read ahead may begin.
    if (aheadClaimed)
        DropAhead();
}

bool CPlanDisk::ClaimAhead(const QString& tablePath)
{
    aheadClaimed = ClaimPending(tablePath, planPath);
    return aheadClaimed;
}

bool CPlanDisk::ClaimPending(const QString& tablePath, const QString& path)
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

void CPlanDisk::TakeClaimedAhead()
{
    if (!std::exchange(aheadClaimed, false))
        return;
    std::future<std::unique_ptr<Ahead>> read = Pending().Take();
    if (!read.valid()) { // dropped at the application's end
        store.LoadLunarTable();
        return;
    }
    ahead = read.get();
    store.SetTable(std::move(ahead->table));
}

void CPlanDisk::DropAhead()
{
    if (std::future<std::unique_ptr<Ahead>> read = Pending().Take(); read.valid())
        read.get();
}

void CPlanDisk::AdoptAhead()
{
    const std::unique_ptr<Ahead> read = std::move(ahead);
    store.AdoptRead(std::move(read->records), read->lastId, read->today);
    readStatus = read->status;
    readError = read->error;
    backupKept = false;
    base = read->stamp;
    baseFile.reset();
}

size_t CPlanDisk::RecordsIn(const FileStamp& file)
{
    // A record takes a line of some 110 bytes or more as written here; room for that many
    // (up to a bound, whatever the file's size) saves moving the records as they come, and
    // the room left over is never touched (no memory) until it is given back after the read.
    constexpr qint64 LINE = 100;
    constexpr qint64 MOST = 256 * 1024;
    return size_t(std::clamp<qint64>(file.size / LINE, 0, MOST));
}

bool CPlanDisk::Read(const QString& path, bool sortByDays)
{
    TakeClaimedAhead(); // its table
    ahead.reset();
    // Taken before the read: a change during it shows as a change later, never as none.
    const auto seen = std::make_shared<QFile>(path);
    const FileStamp stamp = StampOf(*seen);
    const QDate today = store.Today();
    store.ClearRecords(RecordsIn(stamp));
    const PlanReadResult result =
        ReadPlanDocument(path, [&](DDayItem&& item) { store.AppendRead(item, today); });
    store.EndRead(sortByDays);
    readStatus = result.status;
    readError = result.error;
    backupKept = false;
    if (path == planPath) {
        base = stamp;
        baseFile = Kept(seen);
    }
    return readStatus != PlanReadStatus::Unreadable;
}

bool CPlanDisk::Load()
{
    TakeClaimedAhead();
    if (ahead)
        AdoptAhead();
    else
        Read(planPath);
    folderKnown = QFileInfo(QFileInfo(planPath).absolutePath()).isDir();
    // What could not be read is kept before anything is saved, so the user can be told where.
    QString why;
    if (!KeepBackupIfNeeded(planPath, why))
        qWarning("%s", qUtf8Printable(why));
    return readStatus != PlanReadStatus::Unreadable;
}

CPlanDisk::FileStamp CPlanDisk::StampOf(const QString& path)
{
    QFile file(path);
    return StampOf(file);
}

CPlanDisk::FileStamp CPlanDisk::StampOf(QFile& file, const ContentHash* written)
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

bool CPlanDisk::ChangedOnDisk() const
{
    return StampOf(planPath) != base;
}

std::vector<DDayItem> CPlanDisk::ReadDisk(QFile& version, const FileStamp& stamp)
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

bool CPlanDisk::LastReadBroken() const
{
    return readStatus == PlanReadStatus::Incomplete || readStatus == PlanReadStatus::Unreadable;
}

CPlanDisk::DiskChange CPlanDisk::FollowDisk()
{
    // The data folder removed (or moved away) and not put back: what is held is all there is.
    if (folderKnown && !QFileInfo(QFileInfo(planPath).absolutePath()).isDir()) {
        heldOverLostFile = true;
        return Save() ? DiskChange::FolderRemade : DiskChange::SaveFailed;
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
    if (store.HasUnsavedChanges())
        return Save() ? DiskChange::Merged : DiskChange::SaveFailed;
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
    store.AdoptRecords(std::move(fresh));
    heldOverLostFile = false;
    return DiskChange::Reloaded;
}

std::vector<DDayItem> CPlanDisk::AddMissingFrom(const QString& path)
{
    std::vector<DDayItem> other;
    // A copy is read only as a file of the folder itself: a link could bring in any file.
    QFile copy;
    if (SafeFile::OpenForReading(copy, path, MAX_PLAN_FILE_SIZE) != FileOpen::Opened)
        return {};
    ReadPlanDocument(copy, [&other](DDayItem&& item) { other.push_back(std::move(item)); });
    if (other.empty())
        return {};
    std::vector<DDayItem> missing = MissingFrom(store.AllItems(), other);
    store.AddAsChanges(missing);
    return missing;
}

bool CPlanDisk::Save()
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
        FileStamp disk = StampOf(*seen);
        // One too large to be read may hold anything: it is kept beside, never replaced.
        if (disk.special && !disk.notAFile) {
            QString why;
            if (!MoveBeside(planPath, why)) {
                saveError = {PlanSaveStep::Backup, QFileDevice::CopyError, why};
                return false;
            }
            disk = {};
        }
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
        if (!store.WritePlanFile(out, &saveError, [&hash](QByteArrayView bytes) { hash.Add(bytes); }))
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
            store.ForgetUnsavedChanges();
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
            QString why;
            QFile aside;
            const bool merged =
                SafeFile::OpenForReading(aside, staged, MAX_PLAN_FILE_SIZE, &why) == FileOpen::Opened
                && MergeChanges(*seen, disk, aside, replaced);
            aside.close();
            // That version is on no other name: one that could not be merged, or whose records
            // would be on no disk if this was the last round, is kept beside the plan file.
            if (!merged || round + 1 == SAVE_ROUNDS) {
                QString moveWhy;
                if (!MoveBeside(staged, moveWhy))
                    qWarning("%s; it stays as %s", qUtf8Printable(moveWhy), qUtf8Printable(staged));
                staged.clear();
                if (!merged) {
                    if (saveError.step == PlanSaveStep::None)
                        saveError = {PlanSaveStep::Backup, QFileDevice::ReadError,
                                     QStringLiteral("another writer's version could not be read: %1")
                                         .arg(why)};
                    return false;
                }
            } else {
                QFile::remove(staged);
            }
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

bool CPlanDisk::MergeOnto(QFile& version, const FileStamp& stamp)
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
    for (const PlanChange& change : store.UnsavedChanges())
        ApplyChange(merged, change);
    store.AdoptRecords(std::move(merged));
    return true;
}

std::shared_ptr<QFile> CPlanDisk::Kept(const std::shared_ptr<QFile>& file)
{
#ifdef Q_OS_LINUX
    return file;
#else
    // Elsewhere an open file may stop another writer from replacing it.
    Q_UNUSED(file);
    return nullptr;
#endif
}

bool CPlanDisk::MergeChanges(QFile& from, const FileStamp& fromStamp, QFile& to,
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
        const std::vector<PlanChange>& pending = store.UnsavedChanges();
        return std::any_of(pending.begin(), pending.end(), [&](const PlanChange& change) {
            const bool made = change.kind != PlanChange::Delete && SameStored(change.after, record);
            const bool undone = change.kind != PlanChange::Add && SameStored(change.before, record);
            return removed ? made : undone;
        });
    };
    std::vector<DDayItem> merged = store.AllItems();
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
    store.AdoptRecords(std::move(merged));
    return true;
}

CPlanDisk::Placed CPlanDisk::Replace(const QString& staged, const QString& target,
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
            // A folder put there meanwhile is somebody's: it goes back, and nothing is saved.
            if (SafeFile::EntryAt(staged) == FileEntry::Folder) {
                SafeFile::Rename(staged, target, SafeFile::RenameHow::Exchange);
                return failed(EISDIR);
            }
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

bool CPlanDisk::MoveBeside(const QString& version, QString& why)
{
    const QString kept = SafeFile::MoveToNumbered(version, planPath + QStringLiteral(".bak"), &why);
    if (kept.isEmpty())
        return false;
    backupNotice = kept;
    return true;
}

bool CPlanDisk::KeepBackupIfNeeded(const QString& from, QString& why)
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

bool CPlanDisk::SameBytes(QFile& file, const QString& path)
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

QString CPlanDisk::KeepBackup(const QString& from, QString& why) const
{
    // Never through a link: a copy of what it points at would land in the (synced) folder.
    QFile original;
    if (SafeFile::OpenForReading(original, from, MAX_PLAN_FILE_SIZE, &why) != FileOpen::Opened) {
        why = QStringLiteral("could not keep %1: %2").arg(from, why);
        return {};
    }
    // Made under a name no file has, never over one; with at most the original's mode.
    SafeFile backup(planPath + QStringLiteral(".bak"));
    bool copied = backup.Open(from);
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

QString CPlanDisk::TakeBackupNotice()
{
    return std::exchange(backupNotice, QString());
}
