// What keeps the plan file and the store's records true to each other: the read at start
// (on a thread of its own, ahead of the toolkit), the file's stamp, following what another
// writer changed, the save with its merge rounds and its swap, and the backups of a file that
// could not be read to its end. Every file goes through the file policy (SafeFile).
#pragma once

#include "PlanFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <vector>

class CDataMgr;

class CPlanDisk
{
public:
    // The file of `store` at `planPath`.
    CPlanDisk(CDataMgr& store, const QString& planPath);
    ~CPlanDisk();
    CPlanDisk(const CPlanDisk&) = delete;
    CPlanDisk& operator=(const CPlanDisk&) = delete;

    // Starts reading the lunar table at `lunarTablePath` and the plan file at `planPath` on a
    // thread of its own, the records counted against the local date and sorted (SortByDays),
    // so that a program's start goes on setting up the toolkit meanwhile. The next store
    // made that counts against the local date takes what was read when it names the same
    // files (both at its first LoadPlan, waiting for the read to end: until then it holds no
    // table and counts nothing) and reads neither itself; when it names others, what was
    // read ahead is dropped. It may be asked for before the application object is made, from
    // the thread that makes it, which must then follow: whatever no store took is waited for
    // when the application object goes.
    static void ReadAhead(const QString& lunarTablePath, const QString& planPath);
    // Calls `done` on `receiver`'s thread, from its event loop, once the read ahead has ended
    // (soon when it has already, or none was asked for); never once `receiver` is gone.
    static void WhenReadAheadEnds(QObject* receiver, std::function<void()> done);
    // Runs on the reading thread once a read ahead asked for from now on has read, before it
    // ends: tests hold it there.
    static inline std::function<void()> readAheadHoldForTest;
    // Claims the read ahead under way when it is of `tablePath` and this file and no store is
    // to take it yet: then the store's first read takes it (its table too). One of other
    // files is dropped.
    bool ClaimAhead(const QString& tablePath);
    // True while the store is to take a read ahead that has not ended: LoadPlan would wait.
    bool WaitsForReadAhead() const;

    // Replaces every record of the store with those of the file at `path` (counted) and
    // rebuilds its view. False when the file exists but could not be opened; a missing file
    // is an empty store.
    bool Read(const QString& path, bool sortByDays = false);
    // Read of the plan file (or what the read ahead read of it).
    bool Load();
    // Writes every record to the plan path. When another writer (a sync tool, a text editor)
    // changed the file since it was last read or written here, its records are read first
    // and the changes made here since the last save are applied to them, so no outside
    // change is lost; one that lands while the file is put in place is merged the same way
    // and the file written again (a few rounds at most, then the save fails). A file that
    // cannot be read to its end is first kept beside it (see TakeBackupNotice). The data
    // folder, when it was there before and is gone now, is made again.
    bool Save();

    // What FollowDisk found.
    enum class DiskChange { None, Reloaded, Merged, SaveFailed, Broken, FolderRemade, NotAFile };
    // Follows an outside change of the plan file: with nothing unsaved here the file is read
    // again (records that did not change keep their ids, so an open editor keeps its record);
    // with changes not saved yet they are merged into it and saved. None when the file is
    // as it was last read or written here (an own save included), or is gone or empty (no
    // plan, only what a writer leaves halfway); Broken, and the records held kept, when it
    // cannot be read to its end (it is kept beside it at once). When the data folder itself
    // is gone, it is made again and what is held saved there: FolderRemade, or SaveFailed.
    // NotAFile when a link, a FIFO or a device stands at the name: it is never read, the
    // records held stay and the next save puts the file in its place. Load must have run.
    DiskChange FollowDisk();
    // True after FollowDisk kept the records held over a broken, emptied or deleted file,
    // until a save worked: only this program has them whole, so they are saved before it
    // ends.
    bool KeepsWhatTheFileLost() const { return heldOverLostFile; }
    // True when the file differs from what was last read or written here.
    bool ChangedOnDisk() const;
    // Adds the records of the plan file at `path` (a sync tool's conflict copy) that the store
    // lacks, and returns them; the copy itself is not touched. Saved by the next Save.
    std::vector<DDayItem> AddMissingFrom(const QString& path);

    QString PlanPath() const { return planPath; }
    // How the last Load/Read ended, and why when it did not reach the end.
    PlanReadStatus ReadStatus() const { return readStatus; }
    QString ReadError() const { return readError; }
    // Why the last save failed (step None after a save that worked).
    const PlanSaveError& SaveError() const { return saveError; }
    // The path of the backup last made of a file that could not be read to its end (when it
    // was read, or before a save), once; empty otherwise.
    QString TakeBackupNotice();
    // Runs between writing the new file and putting it in place, in every round of a save:
    // tests write there as another writer would.
    std::function<void()> beforeReplaceForTest;

private:
    // Size, time and a hash of the bytes: enough to tell any rewrite of the file.
    struct FileStamp
    {
        bool exists = false;
        bool special = false; // no regular file, or one too large: never read, never swapped
        bool notAFile = false; // a link, a FIFO, a device or a folder at the name
        qint64 size = -1;
        QDateTime modified;
        size_t hash = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const QString& path);
    // The hash of bytes as a stamp has it (defined with StampOf).
    class ContentHash;
    // The stamp of `file`, opened for reading when it is not open; it is left open. `written`:
    // the bytes just written to it, taken as what it holds when it has their size.
    static FileStamp StampOf(QFile& file, const ContentHash* written = nullptr);
    // Keeps `from` (the plan file, or a version of it a save put aside) beside the plan file
    // when the last read of it did not reach its end and it is not kept yet; false with `why`
    // set when it could not be kept (then nothing may be written over it).
    bool KeepBackupIfNeeded(const QString& from, QString& why);
    // The last read of the plan file did not reach its end.
    bool LastReadBroken() const;
    // Copies `from` (never through a link) to the first of "<plan>.bak", "<plan>.bak.2", ...
    // that no file has, with at most its mode; none is ever replaced. One of them that holds
    // the same bytes already is kept instead. The path of the copy, or empty with `why` set.
    QString KeepBackup(const QString& from, QString& why) const;
    // Moves a version of the plan file that cannot be read or merged (at `version`) to the
    // first free backup name, as it is, to be told (TakeBackupNotice); false with `why` set.
    bool MoveBeside(const QString& version, QString& why);
    // True when `path` holds the bytes of the open `file` (read from its start, left there).
    static bool SameBytes(QFile& file, const QString& path);
    // Reads the records of the plan file's `version` (open, stamped `stamp`) and applies the
    // changes not saved yet to them; a version read only in part is kept beside the plan
    // file instead and the records held stay. False (saveError set) when it could not be kept.
    bool MergeOnto(QFile& version, const FileStamp& stamp);
    // Merges another writer's version `to` (open, stamped `toStamp`), made from or put in
    // place of `from` (open, stamped `fromStamp`): what it changed from that one is applied
    // to what is held; when `from` cannot be read as it was, the changes not saved yet are
    // applied to `to` instead (MergeOnto).
    bool MergeChanges(QFile& from, const FileStamp& fromStamp, QFile& to, const FileStamp& toStamp);
    // `file`, to be kept open as the version last read or written; null where no file is
    // kept open.
    static std::shared_ptr<QFile> Kept(const std::shared_ptr<QFile>& file);
    // How putting a written file in place went.
    enum class Placed { Done, Overtaken, Failed };
    // Puts the file written at `staged` in place of the plan file `target`. Done when what it
    // replaced is the version stamped `expected`; Overtaken when another writer's version
    // stood there instead: then `staged` holds that version (stamped `replaced`) when it was
    // put aside, or is gone when nothing was replaced. Failed with saveError set.
    Placed Replace(const QString& staged, const QString& target, const FileStamp& expected,
                   FileStamp& replaced);
    // Reads a `version` of the plan file, open since its stamp `stamp` was taken, setting the
    // read status.
    std::vector<DDayItem> ReadDisk(QFile& version, const FileStamp& stamp);
    // How many records the plan file `file` may hold, to make room for before reading it.
    static size_t RecordsIn(const FileStamp& file);
    // What ReadAhead read.
    struct Ahead;
    struct PendingRead;
    static PendingRead& Pending();
    // True when the read ahead under way is of `tablePath` and `path` and no store is to take
    // it yet: this one takes it at its first read. One of other files is dropped.
    static bool ClaimPending(const QString& tablePath, const QString& path);
    // Takes the table and the records of the read ahead claimed, waiting for it to end.
    void TakeClaimedAhead();
    // Waits for a read ahead that no store took and drops it.
    static void DropAhead();
    // Gives the store the records read ahead in place of reading the plan file.
    void AdoptAhead();

    CDataMgr& store;
    QString planPath;
    PlanReadStatus readStatus = PlanReadStatus::NotFound;
    QString readError;
    PlanSaveError saveError;
    bool backupKept = false; // the file as last read is kept as a backup
    bool heldOverLostFile = false;
    bool folderKnown = false; // the data folder was there when read or saved here
    FileStamp base;           // the file as last read or written here
    // That file, kept open where that is harmless, so that what another writer changed is
    // told from it even after it is replaced; null when not kept.
    std::shared_ptr<QFile> baseFile;
    std::future<void> closing; // the files the last save let go of, being closed
    QString backupNotice;
    std::unique_ptr<Ahead> ahead; // read ahead, until the first Load
    bool aheadClaimed = false;    // to be taken at the first read
};
