/*
 * Opens a path for reading only when it names a regular file within a size limit, and tells the
 * other outcomes apart. On Unix the path is resolved once, by open(), and the checks and the QFile
 * then use that descriptor, so a swap of the path in between changes nothing. Elsewhere the path's
 * properties are checked first and the file is then opened by name.
 */
#include "RegularFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

FileOpen Say(QString* why, FileOpen result, const QString& text)
{
    if (why)
        *why = text;
    return result;
}

} // namespace

FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxSize, FileLinks links,
                         QString* why, QIODevice::OpenMode extra)
{
    if (why)
        why->clear();
#ifdef Q_OS_UNIX
    // Not blocking on a FIFO at open; what is opened is then looked at, not the path again.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // O_NOFOLLOW makes open() fail with ELOOP when the last part of the path is a link; links
    // among the directories before it are still followed.
    if (links == FileLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        // Kept at once, as later calls may change errno.
        const int error = errno;
        if (error == ENOENT)
            return FileOpen::Missing;
        if (error == ELOOP)
            return Say(why, FileOpen::Refused, QStringLiteral("%1 is a link").arg(path));
        return Say(why, FileOpen::Failed,
                   QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Say(why, FileOpen::Refused, QStringLiteral("%1 is not a regular file").arg(path));
    }
    if (status.st_size > maxSize) {
        ::close(fd);
        return Say(why, FileOpen::Refused,
                   QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle `file` owns the descriptor once this succeeds; until then it has to be
    // closed here on each way out.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Say(why, FileOpen::Failed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    return FileOpen::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileOpen::Missing;
    // Tested before isFile(), which looks at the target of a link.
    if (links == FileLinks::Refuse && info.isSymLink())
        return Say(why, FileOpen::Refused, QStringLiteral("%1 is a link").arg(path));
    if (!info.isFile())
        return Say(why, FileOpen::Refused, QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > maxSize)
        return Say(why, FileOpen::Refused,
                   QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | extra))
        return Say(why, FileOpen::Failed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return FileOpen::Opened;
#endif
}
