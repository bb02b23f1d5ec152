#include "DataMgr.h"

#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h> // renameat2
#endif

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
    // The thread asking is taken as the application's main thread if none is yet, never the
    // reading one.
    QThread::currentThread();
    PendingRead& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (pending.read.valid())
        return;
    pending.read = std::async(std::launch::async, [lunarTablePath, planPath] {
        // A store of its own reads, exactly as the store that takes it would have; its clock
        // is the local date given as a clock of its own, so it takes no read ahead itself.
        const QDate today = QDate::currentDate();
        CDataMgr reader(lunarTablePath, planPath, [today] { return today; });
        // In the order the start shows them, so that moving the records is not left to it.
        reader.ReadPlanFile(planPath, true);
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
    return ReadPlanFile(path, false);
}

bool CDataMgr::ReadPlanFile(const QString& path, bool sortByDays)
{
    ahead.reset();
    // The memory of the records held goes back before the new ones are read.
    std::vector<DDayItem>().swap(items);
    std::vector<quint32>().swap(view);
    pending.clear();
    // Taken before the read: a change during it shows as a change later, never as none.
    const auto seen = std::make_shared<QFile>(path);
    const FileStamp stamp = StampOf(*seen);
    const QDate today = clock();
    QSet<QString> types;
    items.reserve(RecordsIn(stamp));
    const PlanReadResult result = ReadPlanDocument(path, [&](DDayItem&& item) {
        CalcDDay(item, today);
        item.id = NewId();
        Compact(item, types);
        items.push_back(std::move(item));
    });
    // A sort that moves the records leaves no room over, and no second move is made for it.
    if (sortByDays)
        SortByDays();
    items.shrink_to_fit();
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
    // A record is given its uid when it is first written: it is kept from then on.
    for (DDayItem& item : items) {
        if (item.uid.isNull())
            item.uid = NewRecordUid();
    }
    saveError = {};
    return WritePlanDocument(path, items, &saveError, onWritten);
}

bool CDataMgr::LoadPlan()
{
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
        switch (OpenRegularFile(file, file.fileName(), MAX_PLAN_FILE_SIZE, FileLinks::Follow,
                                nullptr, QIODevice::Unbuffered)) {
        case FileOpen::Opened:
            break;
        case FileOpen::Missing:
            return stamp;
        case FileOpen::Refused:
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
    QSet<QString> types;
    const PlanReadResult result = ReadVersion(version, [&](DDayItem&& item) {
        Compact(item, types);
        records.push_back(std::move(item));
    });
    records.shrink_to_fit();
    readStatus = result.status;
    readError = result.error;
    if (LastReadBroken())
        backupKept = false; // another file that cannot be read to its end: kept before a save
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
    if (OpenRegularFile(copy, path, MAX_PLAN_FILE_SIZE, FileLinks::Refuse) != FileOpen::Opened)
        return {};
    ReadPlanDocument(copy, [&other](DDayItem&& item) { other.push_back(std::move(item)); });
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
    saveError = {};
    // A folder that was there is made again; one never seen is not made here.
    const QString folder = QFileInfo(planPath).absolutePath();
    if (folderKnown && !QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            saveError = {PlanSaveStep::Open, QFileDevice::OpenError,
                         QStringLiteral("could not make the folder %1").arg(folder)};
            return false;
        }
    }
    // A link to the plan file (into a synced folder, say) stays a link: its target is written.
    // A link to anything but a file (a device, a FIFO) is replaced by the file.
    const QFileInfo link(planPath);
    const QString target = link.isSymLink() && QFileInfo(link.symLinkTarget()).isFile()
                               ? link.symLinkTarget()
                               : planPath;
    const QString staged =
        QStringLiteral("%1.new-%2").arg(target).arg(QCoreApplication::applicationPid());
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
        if (disk.exists && !QFileInfo(target).isWritable()) {
            saveError = {PlanSaveStep::Open, QFileDevice::PermissionsError,
                         QStringLiteral("%1 is not writable").arg(target)};
            return false;
        }
        // Hashed as it is written: the file is not read back for its stamp.
        ContentHash hash;
        if (!WritePlanFile(staged, [&hash](QByteArrayView bytes) { hash.Add(bytes); }))
            return false;
        if (disk.exists)
            QFile::setPermissions(staged, QFile::permissions(target));
        const auto writing = std::make_shared<QFile>(staged);
        const FileStamp written = StampOf(*writing, &hash);
        if (beforeReplaceForTest)
            beforeReplaceForTest();
        FileStamp replaced;
        const Placed outcome = Replace(staged, target, disk, replaced);
        if (outcome == Placed::Failed)
            break;
        if (outcome == Placed::Overtaken && !replaced.exists)
            continue; // not put in place: the next round looks again
        base = written;
        std::shared_ptr<QFile> before = std::exchange(baseFile, Kept(writing));
        if (outcome == Placed::Done) {
            folderKnown = true;
            pending.clear();
            heldOverLostFile = false;
            // The version replaced is freed on disk when its last handle is closed, which took
            // a millisecond at 10,000 records: closed on a thread of its own.
            closing = std::async(std::launch::async | std::launch::deferred,
                                 [files = std::array{std::move(seen), std::move(before)}]() mutable {
                                     files = {};
                                 });
            return true;
        }
        // Another writer's version was there instead of the one merged onto: its changes are
        // merged, and written again in the next round. It is removed only once that is sound.
        if (replaced.exists) {
            QFile aside(staged);
            if (!aside.open(QIODevice::ReadOnly) || !MergeChanges(*seen, disk, aside, replaced))
                return false;
            // Its records are held now, but would be on no disk if this was the last round.
            QString why;
            if (round + 1 == SAVE_ROUNDS && KeepBackup(staged, why).isEmpty())
                qWarning("%s", qUtf8Printable(why));
            QFile::remove(staged);
        }
    }
    if (saveError.step == PlanSaveStep::None) {
        saveError = {PlanSaveStep::Commit, QFileDevice::RenameError,
                     QStringLiteral("%1 kept changing while it was saved").arg(target)};
    }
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
    std::vector<DDayItem> merged = items;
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
    const auto failed = [this, &target](const std::error_code& error) {
        saveError = {PlanSaveStep::Commit, QFileDevice::RenameError,
                     QStringLiteral("could not put %1 in place: %2")
                         .arg(target, QString::fromStdString(error.message()))};
        return Placed::Failed;
    };
#ifdef Q_OS_LINUX
    // Swapped, not renamed over: what stood there is then known for certain, even when
    // another writer put its version in place after the stamp was taken. What is no plan
    // file (a FIFO, a device) is renamed over; a directory is not.
    if (!expected.special) {
        const unsigned flags = expected.exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (renameat2(AT_FDCWD, QFile::encodeName(staged).constData(), AT_FDCWD,
                      QFile::encodeName(target).constData(), flags)
            == 0) {
            if (!expected.exists)
                return Placed::Done;
            replaced = StampOf(staged);
            if (replaced == expected) {
                QFile::remove(staged);
                return Placed::Done;
            }
            return Placed::Overtaken;
        }
        // Gone meanwhile, or there meanwhile: another writer was at work.
        if (errno == ENOENT || errno == EEXIST) {
            replaced = {};
            return Placed::Overtaken;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return failed(std::error_code(errno, std::generic_category()));
    }
#endif
    // Where files cannot be swapped, a writer landing between this last look and the rename
    // is the one not seen.
    if (StampOf(target) != expected) {
        replaced = {};
        return Placed::Overtaken;
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(staged.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error)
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
    QFile other(path);
    if (other.size() != file.size() || !other.open(QIODevice::ReadOnly) || !file.seek(0))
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
    QFile original(from);
    if (!original.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("could not keep %1: %2").arg(from, original.errorString());
        return {};
    }
    for (int n = 1;; ++n) {
        const QString name =
            planPath + QStringLiteral(".bak") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        // Made only where no file is, never over one: another program may make one too.
        QFile backup(name);
        if (!backup.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo there(name);
            // The same file met again (a start that saved nothing over it) is kept already.
            if (there.isFile() && SameBytes(original, name))
                return name;
            if (there.exists() || there.isSymLink())
                continue;
            why = QStringLiteral("could not keep %1 as %2: %3")
                      .arg(from, name, backup.errorString());
            return {};
        }
        constexpr qint64 PIECE = 64 * 1024;
        QByteArray piece;
        bool copied = true;
        while (copied && !(piece = original.read(PIECE)).isEmpty())
            copied = backup.write(piece) == piece.size();
        copied = copied && original.error() == QFileDevice::NoError && backup.flush();
        if (!copied) {
            why = QStringLiteral("could not keep %1 as %2: %3")
                      .arg(from, name, backup.errorString());
            backup.remove(); // only the part just made here
            return {};
        }
        return name;
    }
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
    // sort stable; then the records are moved into that order, into room for their number
    // alone. They lie all over memory: the ones a few places on are fetched ahead, or waiting
    // for each in turn would be most of the work.
    std::vector<std::pair<quint32, quint32>> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order.emplace_back(quint32(items[i].daysLeft), quint32(i));
    if (!std::is_sorted(order.begin(), order.end())) {
        std::sort(order.begin(), order.end());
        std::vector<DDayItem> sorted;
        sorted.reserve(items.size());
        for (size_t i = 0; i < order.size(); ++i) {
#if defined(__GNUC__)
            constexpr size_t AHEAD = 8;
            if (i + AHEAD < order.size()) {
                const char* const next =
                    reinterpret_cast<const char*>(&items[order[i + AHEAD].second]);
                for (size_t line = 0; line < sizeof(DDayItem); line += 64)
                    __builtin_prefetch(next + line);
            }
#endif
            sorted.push_back(std::move(items[order[i].second]));
        }
        items = std::move(sorted);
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
