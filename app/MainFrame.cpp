#include "MainFrame.h"

#include "AppSettings.h"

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
        if (!raiseWatch.files().contains(path) && QFile::exists(path))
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
            gaveWay = claimError.isEmpty() && RaiseRunningProgram(dataDir);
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
    const QString lockPath = MachineFilePath(dataDir, QStringLiteral(".lock"));
    auto lock = lockPath.isEmpty() ? nullptr : std::make_unique<QLockFile>(lockPath);
    if (lock) {
        // Held for the whole run; only a lock whose program has died is taken over.
        lock->setStaleLockTime(0);
    }
    if (!lock || !lock->tryLock(0)) {
        // Without a lock nothing keeps a second program off the folder, and two writers lose
        // each other's edits.
        if (!lock || lock->error() != QLockFile::LockFailedError) {
            const QString folder = lock ? QFileInfo(lockPath).absolutePath()
                                        : qEnvironmentVariable("XDG_RUNTIME_DIR");
            claimError =
                QCoreApplication::translate(
                    "CMainFrame",
                    "이 컴퓨터의 실행 폴더 %1 에 잠금 파일을 만들 수 없어 프로그램을 "
                    "시작하지 않습니다. 잠금 없이는 다른 프로그램이 같은 데이터 폴더 "
                    "%2 에 함께 써서 기념일을 잃을 수 있습니다. 그 실행 폴더에 쓸 수 "
                    "있는지 확인하시기 바랍니다.")
                    .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(dataDir));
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

    // We hold the lock, so whatever the raise file holds is a crashed run's: start it empty.
    const QString raisePath = RaiseFilePath(dataDir);
    QFile raiseFile(raisePath);
    if (raiseFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        raiseFile.close();
        raiseWatch.addPath(raisePath);
    }
    return true;
}

bool CMainFrame::RaiseRunningProgram(const QString& dataDir)
{
    QFile raiseFile(RaiseFilePath(dataDir));
    if (!raiseFile.exists() || !raiseFile.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The launcher's permission to bring a window forward (xdg-activation) goes along: a
    // Wayland compositor lets the running program come forward with it, and only with it.
    const QByteArray line = ActivationToken(qgetenv(ACTIVATION_TOKEN_VARIABLE)) + '\n';
    return raiseFile.write(line) == line.size();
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

QString CMainFrame::MachineFilePath(const QString& dataDir, const QString& suffix)
{
    // Per machine and user, never in the data folder: that folder may be synced to another
    // machine, whose own program must not find this one's lock there.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Empty when TMPDIR names no folder either; a relative name would land in the current one.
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
    if (QFile raiseFile(raiseWatch.files().value(0)); raiseFile.open(QIODevice::ReadOnly)) {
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
