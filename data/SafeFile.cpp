#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <limits>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QLockFile>
#include <QUuid>

#include <filesystem>
#endif

namespace {

FileOpen Say(QString* why, FileOpen result, const QString& text)
{
    if (why)
        *why = text;
    return result;
}

QString ErrnoText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

#ifdef Q_OS_UNIX
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The permission bits of the regular file at `path` (not through a link); none otherwise.
std::optional<mode_t> RegularMode(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(Native(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mode & 0777;
}
#endif

} // namespace

SafeFile::SafeFile(const QString& target) : target(target)
{
}

SafeFile::~SafeFile()
{
    Cancel();
}

bool SafeFile::Failed(QFileDevice::FileError kind, const QString& text)
{
    error = kind;
    errorText = text;
    return false;
}

bool SafeFile::Open(const QString& modeFrom)
{
    Cancel();
    error = QFileDevice::NoError;
    errorText.clear();
    finished = false;
#ifdef Q_OS_UNIX
    // mkostemp makes the file with O_CREAT | O_EXCL under a name of random letters: nothing
    // planted beforehand, a link least of all, can be at it.
    QByteArray name = Native(target + STAGED_INFIX) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int number = errno;
        return Failed(QFileDevice::OpenError,
                      QStringLiteral("cannot make a file beside %1: %2").arg(target, ErrnoText(number)));
    }
    stagedPath = QFile::decodeName(name);
    // A copy has at most its source's mode; a new version the mode of the one it replaces.
    const std::optional<mode_t> kept = RegularMode(modeFrom.isEmpty() ? target : modeFrom);
    ::fchmod(fd, kept.value_or(S_IRUSR | S_IWUSR));
    staged.setFileName(stagedPath);
    if (!staged.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(name.constData());
        stagedPath.clear();
        return Failed(QFileDevice::OpenError, staged.errorString());
    }
    return true;
#else
    // Six letters, as mkostemp makes them: a leftover is known by them everywhere.
    stagedPath = target + STAGED_INFIX + QUuid::createUuid().toString(QUuid::Id128).left(6);
    staged.setFileName(stagedPath);
    if (!staged.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        stagedPath.clear();
        return Failed(QFileDevice::OpenError, staged.errorString());
    }
    const QString from = modeFrom.isEmpty() ? target : modeFrom;
    staged.setPermissions(QFileInfo(from).isFile() ? QFile::permissions(from) : PRIVATE);
    return true;
#endif
}

bool SafeFile::Write(QByteArrayView bytes)
{
    if (staged.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    return Failed(staged.error() != QFileDevice::NoError ? staged.error() : QFileDevice::WriteError,
                  staged.errorString());
}

bool SafeFile::Finish()
{
    if (finished)
        return true;
    if (!staged.isOpen())
        return error != QFileDevice::NoError ? false
                                             : Failed(QFileDevice::OpenError,
                                                      QStringLiteral("%1 was not opened").arg(target));
    if (!staged.flush())
        return Failed(staged.error(), staged.errorString());
#ifdef Q_OS_UNIX
    // On disk before it takes the old file's place: a crash then leaves one whole version.
    if (::fdatasync(staged.handle()) != 0) {
        const int number = errno;
        if (number != EINVAL) // a file system that cannot sync (a pipe-backed FUSE one)
            return Failed(QFileDevice::WriteError,
                          QStringLiteral("%1: %2").arg(stagedPath, ErrnoText(number)));
    }
#endif
    staged.close();
    if (staged.error() != QFileDevice::NoError)
        return Failed(staged.error(), staged.errorString());
    finished = true;
    return true;
}

bool SafeFile::Commit()
{
    return PutInPlace(RenameHow::Replace);
}

bool SafeFile::CommitNew()
{
    return PutInPlace(RenameHow::NoReplace);
}

bool SafeFile::PutInPlace(RenameHow how)
{
    if (!Finish()) {
        Cancel();
        return false;
    }
    if (const int number = Rename(stagedPath, target, how); number != 0) {
        Cancel();
        return Failed(QFileDevice::RenameError,
                      number == EEXIST ? QStringLiteral("%1 is there already").arg(target)
                                       : QStringLiteral("cannot put %1 in place: %2")
                                             .arg(target, ErrnoText(number)));
    }
    stagedPath.clear();
    return true;
}

QString SafeFile::CommitNumbered(const std::function<bool(const QString&)>& alreadyKept)
{
    if (!Finish()) {
        Cancel();
        return {};
    }
    QString why;
    const QString name = MoveToNumbered(stagedPath, target, &why, alreadyKept);
    if (name.isEmpty()) {
        Cancel();
        Failed(QFileDevice::RenameError, why);
        return {};
    }
    // Still there when a copy of the same bytes was met: that one is the name.
    if (EntryAt(stagedPath) == FileEntry::Missing)
        stagedPath.clear();
    Cancel();
    return name;
}

void SafeFile::Cancel()
{
    if (staged.isOpen())
        staged.close();
    if (!stagedPath.isEmpty())
        QFile::remove(stagedPath);
    stagedPath.clear();
    finished = false;
}

QString SafeFile::Release()
{
    if (staged.isOpen())
        staged.close();
    return std::exchange(stagedPath, QString());
}

FileOpen SafeFile::OpenForReading(QFile& file, const QString& path, qint64 maxSize, QString* why,
                                  QIODevice::OpenMode extra, FileLinks links)
{
    return OpenRegular(file, path, QIODevice::ReadOnly | extra, maxSize, why, links);
}

FileOpen SafeFile::OpenForAppending(QFile& file, const QString& path, QString* why)
{
    return OpenRegular(file, path, QIODevice::WriteOnly | QIODevice::Append,
                       std::numeric_limits<qint64>::max(), why, FileLinks::Refuse);
}

FileOpen SafeFile::OpenRegular(QFile& file, const QString& path, QIODevice::OpenMode mode,
                               qint64 maxSize, QString* why, FileLinks links)
{
    if (why)
        why->clear();
#ifdef Q_OS_UNIX
    // Not blocking on a FIFO at open; what is opened is then looked at, not the path again.
    // Never made: only a file that is there is opened.
    int flags = (mode & QIODevice::WriteOnly ? O_WRONLY | O_APPEND : O_RDONLY) | O_CLOEXEC
                | O_NONBLOCK | O_NOCTTY;
    if (links == FileLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(Native(path).constData(), flags);
    if (fd < 0) {
        const int number = errno;
        if (number == ENOENT)
            return FileOpen::Missing;
        if (number == ELOOP)
            return Say(why, FileOpen::Refused, QStringLiteral("%1 is a link").arg(path));
        // A FIFO nobody reads refuses a writer that does not wait.
        if (number == ENXIO)
            return Say(why, FileOpen::Refused, QStringLiteral("%1 is not a regular file").arg(path));
        return Say(why, FileOpen::Failed, QStringLiteral("%1: %2").arg(path, ErrnoText(number)));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Say(why, FileOpen::Refused, QStringLiteral("%1 is not a regular file").arg(path));
    }
    if (status.st_size > maxSize) {
        ::close(fd);
        return Say(why, FileOpen::TooLarge,
                   QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Say(why, FileOpen::Failed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    return FileOpen::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileOpen::Missing;
    if (links == FileLinks::Refuse && info.isSymLink())
        return Say(why, FileOpen::Refused, QStringLiteral("%1 is a link").arg(path));
    if (!info.isFile())
        return Say(why, FileOpen::Refused, QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > maxSize)
        return Say(why, FileOpen::TooLarge,
                   QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
    file.setFileName(path);
    if (!file.open(mode))
        return Say(why, FileOpen::Failed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return FileOpen::Opened;
#endif
}

std::optional<QByteArray> SafeFile::ReadAll(const QString& path, qint64 maxSize, FileOpen* result,
                                            QString* why)
{
    QFile file;
    FileOpen opened = OpenForReading(file, path, maxSize, why);
    std::optional<QByteArray> bytes;
    if (opened == FileOpen::Opened) {
        // Read one byte past its size, up to the bound: one that grew is refused too (and no
        // room for the largest file allowed is taken for a small one).
        bytes = file.read(std::min(file.size(), maxSize) + 1);
        if (file.error() != QFileDevice::NoError) {
            opened = Say(why, FileOpen::Failed, QStringLiteral("%1: %2").arg(path, file.errorString()));
            bytes.reset();
        } else if (bytes->size() > maxSize) {
            opened = Say(why, FileOpen::TooLarge,
                         QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
            bytes.reset();
        }
    }
    if (result)
        *result = opened;
    return bytes;
}

FileEntry SafeFile::EntryAt(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::lstat(Native(path).constData(), &status) != 0)
        return FileEntry::Missing;
    if (S_ISLNK(status.st_mode))
        return FileEntry::Link;
    if (S_ISREG(status.st_mode))
        return FileEntry::File;
    if (S_ISDIR(status.st_mode))
        return FileEntry::Folder;
    return FileEntry::Special;
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return FileEntry::Link;
    if (!info.exists())
        return FileEntry::Missing;
    if (info.isDir())
        return FileEntry::Folder;
    return info.isFile() ? FileEntry::File : FileEntry::Special;
#endif
}

QString SafeFile::LinkTarget(const QString& path)
{
#ifdef Q_OS_UNIX
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(Native(path).constData(), buffer.data(), size_t(buffer.size()));
    return length < 0 ? QString() : QFile::decodeName(buffer.left(length));
#else
    return QFileInfo(path).symLinkTarget();
#endif
}

std::optional<FileIdentity> SafeFile::IdentityOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(Native(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
#else
    // No inode to be had here: the canonical name stands for the file.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return FileIdentity{0, quint64(qHash(canonical.toCaseFolded()))};
#endif
}

int SafeFile::Rename(const QString& from, const QString& to, RenameHow how)
{
#ifdef Q_OS_UNIX
    const QByteArray source = Native(from);
    const QByteArray destination = Native(to);
    if (how == RenameHow::Replace)
        return ::rename(source.constData(), destination.constData()) == 0 ? 0 : errno;
#ifdef Q_OS_LINUX
    const unsigned flags = how == RenameHow::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), flags) == 0)
        return 0;
    const int number = errno;
    if (how == RenameHow::Exchange || (number != EINVAL && number != ENOSYS && number != ENOTSUP))
        return number;
#else
    if (how == RenameHow::Exchange)
        return EINVAL;
#endif
    // A file system that cannot rename without replacing: a second link to the file cannot
    // replace anything either.
    if (::link(source.constData(), destination.constData()) == 0)
        return ::unlink(source.constData()) == 0 ? 0 : errno;
    if (errno == EEXIST)
        return EEXIST;
    // Nor that (FAT): look, then rename, the one way left.
    struct stat status {};
    if (::lstat(destination.constData(), &status) == 0)
        return EEXIST;
    return ::rename(source.constData(), destination.constData()) == 0 ? 0 : errno;
#else
    if (how == RenameHow::Exchange)
        return EINVAL;
    if (how == RenameHow::Replace) {
        std::error_code failure;
        std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                                std::filesystem::path(to.toStdU16String()), failure);
        return failure ? EACCES : 0;
    }
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return EEXIST;
    return QFile::rename(from, to) ? 0 : EACCES;
#endif
}

QString SafeFile::NumberedName(const QString& base, int n)
{
    return n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
}

QString SafeFile::MoveToNumbered(const QString& from, const QString& base, QString* why,
                                 const std::function<bool(const QString&)>& alreadyKept)
{
    for (int n = 1; n <= MAX_NUMBERED; ++n) {
        const QString name = NumberedName(base, n);
        const int number = Rename(from, name, RenameHow::NoReplace);
        if (number == 0)
            return name;
        if (number != EEXIST) {
            if (why)
                *why = QStringLiteral("cannot move %1 to %2: %3").arg(from, name, ErrnoText(number));
            return {};
        }
        if (alreadyKept && EntryAt(name) == FileEntry::File && alreadyKept(name))
            return name;
    }
    if (why)
        *why = QStringLiteral("%1 to %2 are all taken; move some of them away")
                   .arg(base, NumberedName(base, MAX_NUMBERED));
    return {};
}

bool SafeFile::MakePrivateFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(folder).isDir())
        return true;
    // The missing folders, from the one nearest to what is there.
    QStringList missing;
    for (QString at = folder; !QFileInfo(at).isDir();) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            return false;
        at = up;
    }
    for (const QString& at : std::as_const(missing)) {
#ifdef Q_OS_UNIX
        if (::mkdir(Native(at).constData(), 0700) != 0 && errno != EEXIST)
            return false;
#else
        if (!QDir().mkdir(at) && !QFileInfo(at).isDir())
            return false;
#endif
    }
    return QFileInfo(folder).isDir();
}

bool SafeFile::IsStagedName(const QString& name)
{
    // mkostemp's six letters, or an older version's process number.
    static const QRegularExpression staged(QStringLiteral("^.+\\.new-([A-Za-z0-9]{6}|[0-9]+)$"));
    return staged.match(name).hasMatch();
}

void SafeFile::RemoveLeftovers(const QString& folder, const QStringList& targets)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        const bool ours = std::any_of(targets.cbegin(), targets.cend(), [&name](const QString& target) {
            return name.startsWith(target + STAGED_INFIX);
        });
        if (!ours || !IsStagedName(name))
            continue;
        // Only the name goes: a link is removed, never what it points at.
        const QString path = dir.filePath(name);
        const FileEntry entry = EntryAt(path);
        if (entry == FileEntry::File || entry == FileEntry::Link)
            QFile::remove(path);
    }
}

#ifdef Q_OS_UNIX

struct FolderLock::Native
{
    int fd = -1;
};

FolderLock::FolderLock(const QString& path) : path(path)
{
}

FolderLock::~FolderLock()
{
    if (!native)
        return;
    // Removed while still held; a program that opened it meanwhile finds, once it holds it,
    // that its name is no longer this file, and tries again (TryLock). Only this one's file:
    // another may stand at the name by now.
    struct stat held {};
    struct stat named {};
    if (::fstat(native->fd, &held) == 0 && ::lstat(::Native(path).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(::Native(path).constData());
    ::close(native->fd);
}

FolderLock::Result FolderLock::TryLock()
{
    if (native)
        return Result::Taken;
    // The holder removes the file as it ends; a lock taken on a removed one is no lock.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(::Native(path).constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            const int number = errno;
            errorText = number == ELOOP ? QStringLiteral("%1 is a link").arg(path)
                                        : QStringLiteral("%1: %2").arg(path, ErrnoText(number));
            return Result::Failed;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            errorText = QStringLiteral("%1 is not a regular file").arg(path);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int number = errno;
            ::close(fd);
            if (number == EWOULDBLOCK)
                return Result::Held;
            errorText = QStringLiteral("%1: %2").arg(path, ErrnoText(number));
            return Result::Failed;
        }
        struct stat named {};
        if (::lstat(::Native(path).constData(), &named) != 0 || named.st_dev != status.st_dev
            || named.st_ino != status.st_ino) {
            ::close(fd);
            continue;
        }
        // What QLockFile writes, so that an older version of the program, which takes a lock
        // of a process that is gone as stale, also knows this one.
        const QByteArray info = QByteArray::number(qint64(::getpid())) + '\n'
                                + QCoreApplication::applicationName().toUtf8() + '\n'
                                + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) != 0 || ::write(fd, info.constData(), size_t(info.size())) < 0) {
            // The lock is the flock; what the file says is only for others to read.
        }
        native = std::make_unique<Native>();
        native->fd = fd;
        return Result::Taken;
    }
    errorText = QStringLiteral("%1 keeps being removed and made again").arg(path);
    return Result::Failed;
}

#else

struct FolderLock::Native
{
    explicit Native(const QString& path) : lock(path) {}
    QLockFile lock;
};

FolderLock::FolderLock(const QString& path) : path(path)
{
}

FolderLock::~FolderLock() = default;

FolderLock::Result FolderLock::TryLock()
{
    if (native)
        return Result::Taken;
    auto made = std::make_unique<Native>(path);
    made->lock.setStaleLockTime(0);
    if (made->lock.tryLock(0)) {
        native = std::move(made);
        return Result::Taken;
    }
    if (made->lock.error() == QLockFile::LockFailedError)
        return Result::Held;
    errorText = QStringLiteral("cannot make %1").arg(path);
    return Result::Failed;
}

#endif
