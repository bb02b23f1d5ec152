// The one file policy of the folders the program keeps files in: the data folder (which may
// be synced, so anything in it may come from another machine), the state folder and the
// runtime folder. A name there is never followed as a link, a FIFO or a device is never read
// or written, a file is replaced whole through a staged copy beside it whose name nobody can
// plant, a numbered name never replaces a file, and what is made new is the user's alone.
// The folder itself may be a link (a data folder kept in a synced one that way); only the
// names inside it are held to this.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The most a plan file, a conflict copy included, may hold; larger ones are refused.
inline constexpr qint64 MAX_PLAN_FILE_SIZE = qint64(256) << 20;

// Where a name may be a link that is to be read through: a file the user chose outside the
// program's folders (an import), a desktop's own entry. Never a name of the program's folders.
enum class FileLinks { Refuse, Follow };

enum class FileOpen {
    Opened,
    Missing,  // nothing at the name (with links followed: a link to nothing too)
    Refused,  // not a regular file: a link, a FIFO, a device, a folder
    TooLarge, // a regular file larger than allowed
    Failed,   // a regular file that could not be opened (rights, an I/O error)
};

// What a name stands for, the name itself looked at (a link is not followed).
enum class FileEntry { Missing, File, Link, Folder, Special };

// Which file a path is, by its device and inode (through links).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file written whole beside its target and then put in its place. Until Commit the target is
// untouched; a staged file not put in place is removed when this goes.
class SafeFile
{
public:
    // Read and write for the user alone: what every file the program makes new gets.
    static constexpr QFileDevice::Permissions PRIVATE = QFileDevice::ReadOwner
                                                        | QFileDevice::WriteOwner;
    // How many numbered names ("x", "x.2", … "x.1000") are tried before giving up.
    static constexpr int MAX_NUMBERED = 1000;
    // What a staged file's name adds to its target's ("wendal.xml.new-Ab3dE9").
    static constexpr QLatin1StringView STAGED_INFIX{".new-"};

    explicit SafeFile(const QString& target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Makes the staged file beside the target under a new unpredictable name (never through a
    // link), with the mode of the regular file it is to replace, else PRIVATE. A copy names
    // its source in `modeFrom` and takes its mode instead, so it is never readable by more.
    bool Open(const QString& modeFrom = {});
    // The staged file, open for writing.
    QFile& Device() { return staged; }
    // Writes all of `bytes`; false (and the error kept) when not.
    bool Write(QByteArrayView bytes);
    // Flushes and syncs the staged file to disk and closes it; false on any write error.
    bool Finish();
    // Finish, then puts the staged file at the target's name, in place of whatever entry is
    // there: a link is replaced, never written through; a folder is not replaced.
    bool Commit();
    // Finish, then puts the staged file at the first numbered name of the target ("x", "x.2",
    // …) that nothing has, never replacing anything; the name, or empty. `alreadyKept` is
    // asked of each regular file met on the way: when it holds what is written already, that
    // one is the name and the staged file goes.
    QString CommitNumbered(const std::function<bool(const QString&)>& alreadyKept = {});
    // Finish, then puts the staged file at the target's name only when nothing is there.
    bool CommitNew();
    // Removes the staged file and leaves the target as it was.
    void Cancel();
    // Hands the staged file (finished) to the caller, who puts it in place with Rename or
    // removes it; it is no longer removed here.
    QString Release();
    QString StagedPath() const { return stagedPath; }
    QFileDevice::FileError Error() const { return error; }
    QString ErrorString() const { return errorText; }

    // Opens the regular file at `path` for reading into `file` (unbuffered when asked), never
    // blocking on a FIFO at open and never reading more than `maxSize` bytes of it. A link at
    // the name is refused unless `links` says otherwise. `why` says what was refused or
    // failed, in English for the log.
    static FileOpen OpenForReading(QFile& file, const QString& path, qint64 maxSize,
                                   QString* why = nullptr, QIODevice::OpenMode extra = {},
                                   FileLinks links = FileLinks::Refuse);
    // Opens the regular file at `path` (never a link, never made, never waited on) for
    // appending to it.
    static FileOpen OpenForAppending(QFile& file, const QString& path, QString* why = nullptr);
    // The whole of a small regular file, or nothing (with `result` set when given).
    static std::optional<QByteArray> ReadAll(const QString& path, qint64 maxSize,
                                             FileOpen* result = nullptr, QString* why = nullptr);
    static FileEntry EntryAt(const QString& path);
    // Where the link at `path` points, as it says; empty when it is no link.
    static QString LinkTarget(const QString& path);
    static std::optional<FileIdentity> IdentityOf(const QString& path);

    enum class RenameHow {
        Replace,   // whatever entry is at `to` (but a folder) is replaced
        NoReplace, // fails with EEXIST when anything is at `to`
        Exchange,  // `from` and `to` swap; fails with ENOENT when `to` is gone
    };
    // Renames `from` to `to` within one folder; 0, or the errno of the failure (EINVAL where
    // the file system cannot do it the way asked).
    static int Rename(const QString& from, const QString& to, RenameHow how);
    // "base" for 1, else "base.N".
    static QString NumberedName(const QString& base, int n);
    // Moves `from` to the first free numbered name of `base`, never over another entry; the
    // new name, or empty with `why` set. A regular file on the way that `alreadyKept` takes
    // for what `from` holds is the name instead, and `from` stays where it is.
    static QString MoveToNumbered(const QString& from, const QString& base, QString* why = nullptr,
                                  const std::function<bool(const QString&)>& alreadyKept = {});
    // Makes `path` and the folders above it that are missing, each new one for the user alone
    // (0700); true when it is a folder afterwards.
    static bool MakePrivateFolder(const QString& path);
    // Removes the staged files a run that died left in `folder` for the targets named
    // `targets`; what else is there stays. Only for the one program the folder's lock lets
    // write: another's save may be staged right now.
    static void RemoveLeftovers(const QString& folder, const QStringList& targets);
    // Whether `name` is the name of a staged file (its target's name, then STAGED_INFIX).
    static bool IsStagedName(const QString& name);

private:
    bool Failed(QFileDevice::FileError kind, const QString& text);
    // Opens the regular file at `path` in `mode` (reading, or appending), up to `maxSize`.
    static FileOpen OpenRegular(QFile& file, const QString& path, QIODevice::OpenMode mode,
                                qint64 maxSize, QString* why, FileLinks links);
    // Finish, then renames the staged file to the target's name the way asked.
    bool PutInPlace(RenameHow how);

    QString target;
    QString stagedPath;
    QFile staged;
    bool finished = false;
    QFileDevice::FileError error = QFileDevice::NoError;
    QString errorText;
};

// A lock held while this lives: one program per data folder on this machine. The lock file is
// made in the runtime folder, never through a link, a FIFO or a device at its name; the lock
// is the system's (it goes with the process that held it, however it ended).
class FolderLock
{
public:
    enum class Result { Taken, Held, Failed };
    explicit FolderLock(const QString& path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Held: another program holds it. Failed: no lock could be made (`ErrorString` says why).
    Result TryLock();
    QString ErrorString() const { return errorText; }
    QString Path() const { return path; }

private:
    QString path;
    QString errorText;
    struct Native;
    std::unique_ptr<Native> native;
};
