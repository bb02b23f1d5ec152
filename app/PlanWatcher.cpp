/*
 * Turns bursts of file system events around the plan file into single change reports, and finds
 * the conflict copies beside it that still need merging. Every event restarts one timer, and its
 * expiry renews the file watch and emits the signal. Merged copies are remembered as stamps in a
 * state file, which is read afresh on each query, so no list is held in memory.
 */
#include "PlanWatcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

CPlanWatcher::CPlanWatcher(const QString& planPath, const QString& stateFolder, QObject* parent)
    : QObject(parent)
    , planPath(QFileInfo(planPath).absoluteFilePath())
    , folder(QFileInfo(planPath).absolutePath())
{
    // The hash of the folder's path gives each data folder its own list in a shared state folder.
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    statePath = QDir(stateFolder).filePath(
        QStringLiteral("merged-copies-%1.txt").arg(QString::fromLatin1(hash.toHex().left(16))));

    settle.setSingleShot(true);
    settle.setInterval(SETTLE_MS);
    connect(&settle, &QTimer::timeout, this, &CPlanWatcher::Settled);
    // The folder sees a file replaced by rename (which ends a watch on the file itself); the
    // file sees a rewrite in place.
    watcher.addPath(folder);
    if (QFileInfo::exists(this->planPath))
        watcher.addPath(this->planPath);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &CPlanWatcher::OnSomethingChanged);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &CPlanWatcher::OnSomethingChanged);
}

void CPlanWatcher::OnSomethingChanged()
{
    // Starting a running timer restarts it: events at 0 and 500 ms give one report at 1200 ms.
    settle.start();
}

void CPlanWatcher::Settled()
{
    // A replaced file is a new file: watch it again.
    if (!watcher.files().contains(planPath) && QFileInfo::exists(planPath))
        watcher.addPath(planPath);
    emit changed();
}

bool CPlanWatcher::IsConflictCopy(const QString& fileName)
{
    // Matches "wendal.sync-conflict-1.xml" and "Wendal (conflicted copy 2).xml", but not
    // "wendal.xml" itself.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^wendal(\.sync-conflict-[^/]*| \([^/]*conflicted copy[^/]*\))\.xml$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

QString CPlanWatcher::CopyStamp(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1\t%2\t%3")
        .arg(info.fileName())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

QStringList CPlanWatcher::ReadMerged() const
{
    QFile file(statePath);
    // Without a readable list, every conflict copy counts as new.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList CPlanWatcher::NewConflictCopies() const
{
    const QStringList merged = ReadMerged();
    QStringList copies;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        if (IsConflictCopy(name) && !merged.contains(CopyStamp(path)))
            copies << path;
    }
    return copies;
}

bool CPlanWatcher::MarkMerged(const QString& path)
{
    QStringList merged = ReadMerged();
    // Only copies still there are worth remembering.
    merged.erase(std::remove_if(merged.begin(), merged.end(),
                                [this](const QString& line) {
                                    // The text before the first tab is the file name; the stamp's
                                    // size and time play no part here.
                                    return !QFileInfo::exists(
                                        QDir(folder).filePath(line.section(u'\t', 0, 0)));
                                }),
                 merged.end());
    merged << CopyStamp(path);
    QDir().mkpath(QFileInfo(statePath).path());
    QSaveFile file(statePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(merged.join(u'\n').toUtf8() + '\n');
    // A failed write makes the commit fail too, and the previous list then stays in place.
    return file.commit();
}
