// Notices changes that other programs make to the plan file (a sync tool replacing it by
// rename, a text editor writing it in place) without polling, and the conflict copies sync
// tools leave beside it.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class QSocketNotifier;

class CPlanWatcher : public QObject
{
    Q_OBJECT

public:
    // Bursts of changes (a sync writes in pieces) are reported once, this long after the last.
    static constexpr int SETTLE_MS = 700;

    // Watches `planPath` and its folder. Which conflict copies were merged already is kept in
    // `stateFolder` (per machine, never beside the plan file, which other machines share).
    CPlanWatcher(const QString& planPath, const QString& stateFolder, QObject* parent = nullptr);
    ~CPlanWatcher() override;

    // The conflict copies in the folder ("wendal.sync-conflict-….xml" of Syncthing,
    // "wendal (… conflicted copy ….xml" of Nextcloud and Dropbox) not yet merged on this
    // machine in the state they are in now.
    QStringList NewConflictCopies() const;
    // Remembers that `path` was merged as it is now; false when that could not be kept.
    bool MarkMerged(const QString& path);

    // True when `fileName` is a sync tool's conflict copy of the plan file.
    static bool IsConflictCopy(const QString& fileName);

signals:
    // The plan file or its folder changed, or the folder went; the owner compares the file
    // with what it holds (its own saves show up here too, and compare equal).
    void changed();

private:
    void OnSomethingChanged();
    void Settled();
    // Watches the folder and the file now at their paths, and what tells the folder going
    // away (the folder above only where nothing else does, or while the folder is missing).
    void Rewatch();
    // The data folder itself moved away or removed (Linux): told without a watch of the
    // folder above, whose every change would wake the program.
    void OnFolderGone();
    // What tells the data folder now at its path from another one made there; empty when
    // there is none.
    QString FolderIdentity() const;
    // A copy's name with its size and time: a copy changed since it was merged is new again.
    static QString CopyStamp(const QString& path);
    QStringList ReadMerged() const;

    QString planPath;
    QString folder;
    QString parentFolder;
    QString watchedFolder; // the identity of the data folder watched
    QString statePath;
    QFileSystemWatcher watcher;
    QTimer settle;
    int folderWatch = -1; // inotify, for the folder's own moving away (Linux); -1: none
    int folderWatchId = -1;
    std::unique_ptr<QSocketNotifier> folderGone;
};
