// Notices changes that other programs make to the plan file (a sync tool replacing it by
// rename, a text editor writing it in place) without polling, and the conflict copies sync
// tools leave beside it.
#pragma once

#include <QFileSystemWatcher>
#include <QHash>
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
    // The file in the state folder that remembers the copies merged.
    QString StatePath() const { return statePath; }

    // A merged copy is moved aside under its name with this added: it no longer looks like a
    // conflict copy to any machine sharing the folder, and nothing of it is lost.
    static constexpr QLatin1StringView MERGED_SUFFIX{".merged"};

    // The conflict copies in the folder ("wendal.sync-conflict-….xml" of Syncthing,
    // "wendal (… conflicted copy ….xml" of Nextcloud and Dropbox) whose content was neither
    // merged on this machine nor is held now. A copy is known by its content: touched, or put
    // back under its name, it is not new.
    QStringList NewConflictCopies() const;
    // The records of the copy at `path` are held by the store but not saved yet: it is not
    // offered again while this watcher lives (a record deleted meanwhile would come back).
    void Hold(const QString& path);
    // What the held copies gave is saved: each is remembered by its content and moved aside
    // (MERGED_SUFFIX). The names they were moved to; a copy that cannot be moved (a folder
    // without the right) stays, remembered here.
    QStringList MarkHeldMerged();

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
    // What tells the file or folder now at `path` from another one put there; empty when
    // there is none.
    static QString Identity(const QString& path);
    // What a merged copy is remembered by: a digest of its content, empty when it cannot
    // be read. Read once for each name, size and time.
    QString ContentStamp(const QString& path) const;
    QStringList ReadMerged() const;
    bool WriteMerged(const QStringList& merged) const;

    QString planPath;
    QString folder;
    QString parentFolder;
    QString watchedFolder; // the identity of the data folder watched
    QHash<QString, QString> watchedAs; // path watched -> the identity it had when watched
    QString statePath;
    QFileSystemWatcher watcher;
    QTimer settle;
    int folderWatch = -1; // inotify, for the folder's own moving away (Linux); -1: none
    int folderWatchId = -1;
    std::unique_ptr<QSocketNotifier> folderGone;
    QHash<QString, QString> held; // path -> content stamp
    mutable QHash<QString, QString> stamps; // name, size and time -> content stamp
};
