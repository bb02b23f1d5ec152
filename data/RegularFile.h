// Opening a file that another program may have put there (a sync peer, a hostile copy): only
// a regular file is opened for reading, never a FIFO, a device or a socket, so a read can
// neither block forever nor run without end, and only up to a size.
#pragma once

#include <QFile>
#include <QString>

// The most a plan file, a conflict copy included, may hold; larger ones are refused.
inline constexpr qint64 MAX_PLAN_FILE_SIZE = qint64(256) << 20;

enum class FileLinks { Follow, Refuse };

enum class FileOpen {
    Opened,
    Missing,  // nothing at the path (a link to nothing included)
    Refused,  // not a regular file, a link where none is taken, or larger than allowed
    Failed,   // a regular file that could not be opened (rights, an I/O error)
};

// Opens the regular file at `path` for reading into `file` (unbuffered when asked). `why` says
// what was refused or failed, in English for the log.
FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxSize, FileLinks links,
                         QString* why = nullptr, QIODevice::OpenMode extra = {});
