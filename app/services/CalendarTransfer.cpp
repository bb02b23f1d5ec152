#include "CalendarTransfer.h"

#include "DataMgr.h"
#include "SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

QString CCalendarTransfer::FeedPath(const QString& planPath)
{
    return QFileInfo(planPath).dir().filePath(QStringLiteral("wendaly.ics"));
}

QStringList CCalendarTransfer::OwnFiles(const QString& planPath, const QString& iniPath)
{
    return {planPath, iniPath, FeedPath(planPath)};
}

bool CCalendarTransfer::IsOwnFile(const QString& file, const QStringList& own)
{
    const std::optional<FileIdentity> target = SafeFile::IdentityOf(file);
    const QString name = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    for (const QString& path : own) {
        // A name is no proof either way: a link, a second hard link, "a/../b" name one file.
        if (target && target == SafeFile::IdentityOf(path))
            return true;
        if (name == QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
            return true;
    }
    return false;
}

bool CCalendarTransfer::Write(const CDataMgr& store, const QString& file,
                              const ICalendarExport& options, QString* why)
{
    const QByteArray text = WriteICalendar(store.AllItems(), store.Counter(), options);
    SafeFile out(file);
    if (out.Open() && out.Write(text) && out.Commit())
        return true;
    *why = out.ErrorString();
    return false;
}

ICalendarImport CCalendarTransfer::Import(CDataMgr& store, const QByteArray& text)
{
    ICalendarImport read = ReadICalendar(text, store.Counter(), store.AllItems(), store.Today());
    if (read.error.isEmpty())
        store.AddAsChanges(read.records);
    return read;
}

std::optional<QByteArray> CCalendarTransfer::Read(const QString& file, QString* why)
{
    QFile in;
    switch (SafeFile::OpenForReading(in, file, std::numeric_limits<qint64>::max(), why, {},
                                     FileLinks::Follow)) {
    case FileOpen::Opened:
        break;
    case FileOpen::Missing:
        *why = QStringLiteral("%1: no such file").arg(file);
        return std::nullopt;
    case FileOpen::Refused:
    case FileOpen::TooLarge:
    case FileOpen::Failed:
        return std::nullopt;
    }
    QByteArray text = in.read(ICALENDAR_MAX_BYTES + 1);
    if (in.error() != QFileDevice::NoError) {
        *why = in.errorString();
        return std::nullopt;
    }
    return text;
}
