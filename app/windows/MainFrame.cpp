#include "MainFrame.h"

#include "AppSettings.h"
#include "SafeFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#endif

namespace {

CMainFrame::PanelMaker& ProgramPanelMaker()
{
    static CMainFrame::PanelMaker maker;
    return maker;
}

// The frame holding the data folder, for the exit handler: Qt ends the process with exit()
// when the X connection breaks (the X server gone at logout), past every destructor of ours.
CMainFrame* folderHolder = nullptr;

#ifdef Q_OS_UNIX
constexpr int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may do next to nothing: it writes a byte into a socket whose other end
// the event loop watches (the self-pipe pattern); everything else happens there. The
// sockets are the frame's that ends on signals; -1 while there is none.
std::atomic<int> signalWriteFd{-1};

extern "C" void OnEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (const int fd = signalWriteFd.load(); fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}
#endif

} // namespace

CMainFrame::CMainFrame(QObject* parent)
    : QObject(parent)
{
    connect(&raiseWatch, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // An editor that replaced the file ends the watch on the old one; watch the new one.
        if (!raiseWatch.files().contains(path) && SafeFile::EntryAt(path) == FileEntry::File)
            raiseWatch.addPath(path);
        RaisePanel();
    });
}

CMainFrame::~CMainFrame()
{
#ifdef Q_OS_UNIX
    if (endsOnSignals) {
        for (const int number : END_SIGNALS)
            std::signal(number, SIG_DFL);
        signalWriteFd = -1;
        signalNotifier.reset();
        for (const int fd : signalSockets)
            ::close(fd);
    }
#endif
    // Destroying our own panel is the end of the program anyway; no second quit.
    disconnect(panelDestroyed);
    panel.reset();
    ReleaseDataFolder();
}

void CMainFrame::SetPanelMaker(PanelMaker maker)
{
    ProgramPanelMaker() = std::move(maker);
}

bool CMainFrame::Create(const QString& givenDataDir)
{
    if (!panel && ProgramPanelMaker()) {
        const QString dataDir =
            givenDataDir.isEmpty() ? AppSettings::Instance().DataDir() : givenDataDir;
        if (!ClaimDataFolder(dataDir)) {
            if (claimError.isEmpty()) {
                QString why;
                switch (RaiseRunningProgram(dataDir, &why)) {
                case Raised::Asked:
                    gaveWay = true;
                    break;
                case Raised::NoOne:
                    break;
                case Raised::Refused:
                    // Told, not waited on: the running program cannot be asked this way.
                    claimError = QCoreApplication::translate(
                                     "CMainFrame",
                                     "Wendaly가 이미 실행 중이지만 앞으로 불러올 수 없습니다. "
                                     "실행 폴더의 알림 파일이 보통 파일이 아닙니다.")
                                 + u'\n' + why;
                    break;
                }
            }
            return false;
        }
        SetPanel(ProgramPanelMaker()());
        if (panel)
            panel->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!panel)
        return false;
    panel->show();
    return true;
}

void CMainFrame::SetPanel(std::unique_ptr<QWidget> newPanel)
{
    disconnect(panelDestroyed);
    panel = std::move(newPanel);
    if (panel) {
        panelDestroyed = connect(panel.get(), &QObject::destroyed, this,
                                 &CMainFrame::OnPanelDestroyed);
    }
}

void CMainFrame::EndProgram(EndKind kind)
{
    if (panel) {
        panel->setProperty(UNATTENDED_END, kind == EndKind::Unattended);
        // Closing writes the panel's settings; deleting it now could pull it from under a
        // menu or message box of its own whose loop is still on the stack.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->close();
    }
    // Every running loop returns, nested ones first; the frame's owner then deletes the
    // frame, with it the panel, and frees the data folder.
    QCoreApplication::exit(0);
}

void CMainFrame::EndOnSignals()
{
#ifdef Q_OS_UNIX
    if (endsOnSignals || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    for (const int fd : signalSockets) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    signalWriteFd = signalSockets[1];
    signalNotifier = std::make_unique<QSocketNotifier>(signalSockets[0], QSocketNotifier::Read);
    connect(signalNotifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalSockets[0], bytes, sizeof bytes) > 0) {
        }
        // A logout or shutdown: a message would hold it up, and nobody may be there.
        EndProgram(EndKind::Unattended);
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : END_SIGNALS)
        ::sigaction(number, &action, nullptr);
    endsOnSignals = true;
#endif
}

void CMainFrame::PostClose()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool CMainFrame::ClaimDataFolder(const QString& dataDir)
{
    claimError.clear();
    QString why;
    const QString lockPath = MachineFilePath(dataDir, QStringLiteral(".lock"), &why);
    auto lock = lockPath.isEmpty() ? nullptr : std::make_unique<FolderLock>(lockPath);
    // Held for the whole run; a lock whose program has died is free, however it ended.
    const FolderLock::Result claimed = lock ? lock->TryLock() : FolderLock::Result::Failed;
    if (claimed != FolderLock::Result::Taken) {
        // Without a lock nothing keeps a second program off the folder, and two writers lose
        // each other's edits.
        if (claimed == FolderLock::Result::Failed) {
            const QString folder = lock ? QFileInfo(lockPath).absolutePath()
                                        : qEnvironmentVariable("XDG_RUNTIME_DIR");
            claimError =
                QCoreApplication::translate(
                    "CMainFrame",
                    "이 컴퓨터의 실행 폴더 %1 에 잠금 파일을 만들 수 없어 프로그램을 "
                    "시작하지 않습니다. 잠금 없이는 다른 프로그램이 같은 데이터 폴더 "
                    "%2 에 함께 써서 기념일을 잃을 수 있습니다. 그 실행 폴더에 쓸 수 "
                    "있는지 확인하시기 바랍니다.")
                    .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(dataDir))
                + u'\n' + (lock ? lock->ErrorString() : why);
        }
        return false;
    }
    instanceLock = std::move(lock);
    if (!folderHolder) {
        static const bool exitHandlerSet = std::atexit([] {
            if (!folderHolder)
                return;
            // The panel's close handling (what it still has to save) runs without the
            // display: the close event only, no window is touched.
            if (QWidget* shown = folderHolder->panel.get(); shown && shown->isVisible()) {
                shown->setProperty(UNATTENDED_END, true);
                QCloseEvent close;
                QCoreApplication::sendEvent(shown, &close);
            }
            folderHolder->ReleaseDataFolder();
        }) == 0;
        (void)exitHandlerSet;
        folderHolder = this;
    }

    // We hold the lock, so whatever the raise file holds is a crashed run's: an empty one is
    // put in its place (whatever stood at the name, a link or a FIFO, is replaced, never
    // written through).
    const QString raisePath = RaiseFilePath(dataDir);
    if (SafeFile raiseFile(raisePath); raiseFile.Open() && raiseFile.Commit())
        raiseWatch.addPath(raisePath);
    else
        qWarning("%s", qUtf8Printable(raiseFile.ErrorString()));
    return true;
}

CMainFrame::Raised CMainFrame::RaiseRunningProgram(const QString& dataDir, QString* why)
{
    const QString path = RaiseFilePath(dataDir);
    if (path.isEmpty())
        return Raised::NoOne;
    // The line goes to the end of the regular file the holder made; a link or a FIFO there
    // (never the holder's) is not written through, nor waited on.
    QFile raiseFile;
    switch (SafeFile::OpenForAppending(raiseFile, path, why)) {
    case FileOpen::Opened:
        break;
    case FileOpen::Missing:
        return Raised::NoOne;
    case FileOpen::Refused:
    case FileOpen::TooLarge:
    case FileOpen::Failed:
        return Raised::Refused;
    }
    // The launcher's permission to bring a window forward (xdg-activation) goes along: a
    // Wayland compositor lets the running program come forward with it, and only with it.
    const QByteArray line = ActivationToken(qgetenv(ACTIVATION_TOKEN_VARIABLE)) + '\n';
    if (raiseFile.write(line) == line.size())
        return Raised::Asked;
    *why = raiseFile.errorString();
    return Raised::Refused;
}

QByteArray CMainFrame::ActivationToken(const QByteArray& text)
{
    const QByteArray token = text.trimmed();
    const bool plain = std::all_of(token.begin(), token.end(),
                                   [](char c) { return c > ' ' && c < 0x7f; });
    return plain && token.size() <= MAX_ACTIVATION_TOKEN ? token : QByteArray();
}

QString CMainFrame::RaiseFilePath(const QString& dataDir)
{
    return MachineFilePath(dataDir, QStringLiteral(".raise"));
}

QString CMainFrame::RuntimeFolder(QString* why)
{
#ifdef Q_OS_UNIX
    // The user's own folder, which nobody else can put a name into: never a shared temporary
    // folder, where anyone can plant a link at a name known in advance.
    const uid_t user = ::geteuid();
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral("/run/user/%1").arg(user);
    const auto refuse = [why, &folder](const QString& text) {
        if (why)
            *why = QStringLiteral("%1 %2").arg(folder, text);
        return QString();
    };
    if (QDir::isRelativePath(folder))
        return refuse(QStringLiteral("is no absolute path"));
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return refuse(QStringLiteral("is no folder"));
    if (status.st_uid != user)
        return refuse(QStringLiteral("belongs to another user"));
    if ((status.st_mode & 077) != 0)
        return refuse(QStringLiteral("can be read or written by other users (it must be 0700)"));
    return folder;
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() && why)
        *why = QStringLiteral("this system names no runtime folder");
    return folder;
#endif
}

QString CMainFrame::MachineFilePath(const QString& dataDir, const QString& suffix, QString* why)
{
    // Per machine and user, never in the data folder: that folder may be synced to another
    // machine, whose own program must not find this one's lock there.
    const QString folder = RuntimeFolder(why);
    if (folder.isEmpty())
        return {};
    const QDir dir(dataDir);
    const QString path = dir.canonicalPath().isEmpty() ? dir.absolutePath() : dir.canonicalPath();
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return QDir(folder).filePath(QStringLiteral("wendaly-%1%2")
                                     .arg(QString::fromLatin1(hash.toHex().left(16)), suffix));
}

void CMainFrame::ReleaseDataFolder()
{
    if (folderHolder == this)
        folderHolder = nullptr;
    const QStringList watched = raiseWatch.files();
    if (!watched.isEmpty()) {
        raiseWatch.removePaths(watched);
        QFile::remove(watched.first());
    }
    instanceLock.reset();
}

void CMainFrame::OnPanelDestroyed()
{
    // Deleted from elsewhere (e.g. WA_DeleteOnClose): it is no longer ours to delete.
    (void)panel.release();
    PostClose();
}

void CMainFrame::RaisePanel()
{
    if (!panel)
        return;
    // The last start's token, if its launcher gave one; Qt's Wayland plugin takes it from the
    // environment when the panel asks to be activated, and drops it there.
    QByteArray token;
    if (QFile raiseFile; SafeFile::OpenForReading(raiseFile, raiseWatch.files().value(0),
                                                  MAX_RAISE_FILE_SIZE)
                         == FileOpen::Opened) {
        raiseFile.seek(std::max<qint64>(0, raiseFile.size() - 2 * MAX_ACTIVATION_TOKEN));
        QByteArray text = raiseFile.readAll();
        if (text.endsWith('\n'))
            text.chop(1);
        // An empty last line: the last start came without one (an older token is spent).
        token = ActivationToken(text.mid(text.lastIndexOf('\n') + 1));
    }
    if (!token.isEmpty())
        qputenv(ACTIVATION_TOKEN_VARIABLE, token);
    const auto dropToken = qScopeGuard([] { qunsetenv(ACTIVATION_TOKEN_VARIABLE); });
    // The program's panel comes forward its own way (a folded one unfolds); another as it is.
    if (panel->metaObject()->indexOfMethod("BringForward()") >= 0) {
        QMetaObject::invokeMethod(panel.get(), "BringForward");
        return;
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}
