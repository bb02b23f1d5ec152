#include "PlanWatcher.h"

#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif

CPlanWatcher::CPlanWatcher(const QString& planPath, const QString& stateFolder, QObject* parent)
    : QObject(parent)
    , planPath(QFileInfo(planPath).absoluteFilePath())
    , folder(QFileInfo(planPath).absolutePath())
    , parentFolder(QFileInfo(folder).absolutePath())
{
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    statePath = QDir(stateFolder).filePath(
        QStringLiteral("merged-copies-%1.txt").arg(QString::fromLatin1(hash.toHex().left(16))));

#ifdef Q_OS_LINUX
    folderWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch >= 0) {
        folderGone = std::make_unique<QSocketNotifier>(folderWatch, QSocketNotifier::Read);
        connect(folderGone.get(), &QSocketNotifier::activated, this, &CPlanWatcher::OnFolderGone);
    }
#endif
    settle.setSingleShot(true);
    settle.setInterval(SETTLE_MS);
    connect(&settle, &QTimer::timeout, this, &CPlanWatcher::Settled);
    // The folder sees a file replaced by rename (which ends a watch on the file itself); the
    // file sees a rewrite in place.
    Rewatch();
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        // Of the folder above, only the data folder going or coming back is of interest. The
        // folder now there is watched at once: until then every change of a busy folder above
        // would start the wait for quiet again, and it might never come.
        if (path == parentFolder) {
            if (Identity(folder) == watchedFolder)
                return;
            Rewatch();
        }
        OnSomethingChanged();
    });
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &CPlanWatcher::OnSomethingChanged);
}

CPlanWatcher::~CPlanWatcher()
{
    folderGone.reset();
#ifdef Q_OS_UNIX
    if (folderWatch >= 0)
        ::close(folderWatch);
#endif
}

void CPlanWatcher::OnFolderGone()
{
#ifdef Q_OS_LINUX
    // Only the folder moving or going counts; a watch taken off (IN_IGNORED) does not.
    alignas(inotify_event) char events[4096];
    bool gone = false;
    for (;;) {
        const ssize_t length = ::read(folderWatch, events, sizeof events);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            gone = gone || (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF)) != 0;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (gone)
        OnSomethingChanged();
#endif
}

void CPlanWatcher::OnSomethingChanged()
{
    settle.start();
}

void CPlanWatcher::Settled()
{
    Rewatch();
    emit changed();
    Rewatch(); // the owner may have made the folder again
}

void CPlanWatcher::Rewatch()
{
    // Followed by path, not by what was first seen there: a file replaced by rename, or a
    // folder moved away and made again, is a new one to watch, and the one moved away is not.
    // Qt's watch of the folder is not told of the folder itself moving away. A watch of what
    // is still there is kept: a change it was told and not yet read out (another program
    // writing while the owner compares) would go with it.
    const QString folderNow = Identity(folder);
    const bool folderThere = QFileInfo(folder).isDir();
#ifdef Q_OS_LINUX
    if (folderNow != watchedFolder || folderWatchId < 0) {
        if (folderWatchId >= 0)
            inotify_rm_watch(folderWatch, folderWatchId);
        folderWatchId = folderWatch >= 0 && folderThere
                            ? inotify_add_watch(folderWatch, QFile::encodeName(folder).constData(),
                                                IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR)
                            : -1;
    }
    const bool goingIsTold = folderWatchId >= 0;
#else
    const bool goingIsTold = false;
#endif
    watchedFolder = folderNow;

    // The folder above tells the folder coming back, and where nothing else does, going.
    QHash<QString, QString> wanted; // path -> what is there
    if (parentFolder != folder && QFileInfo(parentFolder).isDir() && !(folderThere && goingIsTold))
        wanted.insert(parentFolder, Identity(parentFolder));
    if (folderThere)
        wanted.insert(folder, folderNow);
    if (QFileInfo::exists(planPath))
        wanted.insert(planPath, Identity(planPath));
    // Qt lets go of a watch whose file or folder went. What it still watches is kept where
    // the same one is still there and let go otherwise; what is wanted and not watched then
    // is watched.
    const QStringList watchedNow = watcher.files() + watcher.directories();
    QStringList letGo;
    for (const QString& path : watchedNow) {
        const auto want = wanted.constFind(path);
        if (want == wanted.cend() || want->isEmpty() || *want != watchedAs.value(path))
            letGo << path;
        else
            wanted.erase(want);
    }
    if (!letGo.isEmpty())
        watcher.removePaths(letGo);
    for (const QString& path : letGo)
        watchedAs.remove(path);
    for (auto want = wanted.cbegin(); want != wanted.cend(); ++want) {
        if (watcher.addPath(want.key()))
            watchedAs.insert(want.key(), want.value());
    }
}

QString CPlanWatcher::Identity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
#else
    // Without an inode to tell, what is there is taken as new every time.
    return QString::number(QDateTime::currentMSecsSinceEpoch());
#endif
}

bool CPlanWatcher::IsConflictCopy(const QString& fileName)
{
    // "wendal.sync-conflict-….xml" (Syncthing), "wendal (…conflicted copy….).xml" (Nextcloud,
    // Dropbox), in any case; told by plain comparisons, which the start can afford: a pattern
    // would bring the regular expression engine in, for half a megabyte.
    constexpr auto anyCase = Qt::CaseInsensitive;
    const QStringView name(fileName);
    if (name.size() < 10 || !name.startsWith(u"wendal", anyCase)
        || !name.endsWith(u".xml", anyCase) || name.contains(u'/'))
        return false;
    const QStringView middle = name.sliced(6, name.size() - 10);
    return middle.startsWith(u".sync-conflict-", anyCase)
           || (middle.startsWith(u" (") && middle.endsWith(u')')
               && middle.sliced(2, middle.size() - 3).contains(u"conflicted copy", anyCase));
}

namespace {

// A copy's name with its size and time: what copies merged before they were known by their
// content are remembered by, and what its content digest is read once for.
QString CopyStamp(const QFileInfo& info)
{
    return QStringLiteral("%1\t%2\t%3")
        .arg(info.fileName())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

const QString CONTENT_PREFIX = QStringLiteral("sha256\t");
// A thousand stamps and the names of the copies still there: far less than this.
constexpr qint64 MAX_STATE_SIZE = 4 << 20;
// Copies remembered by content are kept however they are renamed or removed; only the newest
// this many, which is more than a sync tool ever leaves.
constexpr qsizetype CONTENT_STAMPS_KEPT = 1000;

// Moves the copy at `path` to the first free name of "<path>.merged", ".merged.2", ...,
// never over another file; the new path, or empty when it stays.
QString MoveAside(const QString& path)
{
    QString why;
    const QString aside = SafeFile::MoveToNumbered(path, path + CPlanWatcher::MERGED_SUFFIX, &why);
    if (aside.isEmpty())
        qWarning("%s", qUtf8Printable(why));
    return aside;
}

} // namespace

QString CPlanWatcher::ContentStamp(const QString& path) const
{
    const QFileInfo info(path);
    const QString key = CopyStamp(info);
    if (const auto known = stamps.constFind(key); known != stamps.cend())
        return *known;
    QFile file;
    if (SafeFile::OpenForReading(file, path, MAX_PLAN_FILE_SIZE) != FileOpen::Opened)
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&file))
        return {};
    const QString stamp = CONTENT_PREFIX + QString::fromLatin1(digest.result().toHex());
    stamps.insert(key, stamp);
    return stamp;
}

QStringList CPlanWatcher::ReadMerged() const
{
    const std::optional<QByteArray> bytes = SafeFile::ReadAll(statePath, MAX_STATE_SIZE);
    if (!bytes)
        return {};
    return QString::fromUtf8(*bytes).split(u'\n', Qt::SkipEmptyParts);
}

bool CPlanWatcher::WriteMerged(const QStringList& merged) const
{
    SafeFile file(statePath);
    return SafeFile::MakePrivateFolder(QFileInfo(statePath).path()) && file.Open()
           && file.Write(merged.join(u'\n').toUtf8() + '\n') && file.Commit();
}

QStringList CPlanWatcher::NewConflictCopies() const
{
    const QStringList merged = ReadMerged();
    QStringList copies;
    // Files of the folder itself: a link (a sync peer can plant one) could bring in any file
    // of the machine, a FIFO or a device would never end reading.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : files) {
        if (!IsConflictCopy(info.fileName()) || merged.contains(CopyStamp(info)))
            continue;
        const QString path = info.absoluteFilePath();
        const QString stamp = ContentStamp(path);
        if (!stamp.isEmpty() && !merged.contains(stamp)
            && std::find(held.cbegin(), held.cend(), stamp) == held.cend())
            copies << path;
    }
    return copies;
}

void CPlanWatcher::Hold(const QString& path)
{
    const QString stamp = ContentStamp(path);
    if (!stamp.isEmpty())
        held.insert(path, stamp);
}

QStringList CPlanWatcher::MarkHeldMerged()
{
    if (held.isEmpty())
        return {};
    QStringList merged = ReadMerged();
    // Stamps by name and time are only worth keeping for copies still there.
    merged.removeIf([this](const QString& line) {
        return !line.startsWith(CONTENT_PREFIX)
               && !QFileInfo::exists(QDir(folder).filePath(line.section(u'\t', 0, 0)));
    });
    QStringList moved;
    for (auto copy = held.cbegin(); copy != held.cend(); ++copy) {
        merged.removeAll(copy.value());
        merged << copy.value();
        if (const QString aside = MoveAside(copy.key()); !aside.isEmpty())
            moved << aside;
    }
    held.clear();
    qsizetype excess = std::count_if(merged.cbegin(), merged.cend(), [](const QString& line) {
                           return line.startsWith(CONTENT_PREFIX);
                       })
                       - CONTENT_STAMPS_KEPT;
    merged.removeIf([&excess](const QString& line) {
        return excess > 0 && line.startsWith(CONTENT_PREFIX) && excess-- > 0;
    });
    WriteMerged(merged);
    return moved;
}
