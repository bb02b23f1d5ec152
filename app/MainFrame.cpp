#include "MainFrame.h"

#include "AppSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>

namespace {

constexpr int RAISE_TIMEOUT_MS = 2000;

CMainFrame::PanelMaker& ProgramPanelMaker()
{
    static CMainFrame::PanelMaker maker;
    return maker;
}

} // namespace

CMainFrame::CMainFrame(QObject* parent)
    : QObject(parent)
{
    connect(&instanceServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = instanceServer.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        RaisePanel();
    });
}

CMainFrame::~CMainFrame()
{
    // Destroying our own panel is the end of the program anyway; no second quit.
    disconnect(panelDestroyed);
}

void CMainFrame::SetPanelMaker(PanelMaker maker)
{
    ProgramPanelMaker() = std::move(maker);
}

bool CMainFrame::Create()
{
    if (!panel && ProgramPanelMaker()) {
        const QString dataDir = AppSettings::Instance().DataDir();
        if (!ClaimDataFolder(dataDir)) {
            RaiseRunningProgram(dataDir);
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

void CMainFrame::PostClose()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool CMainFrame::ClaimDataFolder(const QString& dataDir)
{
    auto lock = std::make_unique<QLockFile>(dataDir + QStringLiteral("wendal.lock"));
    // Held for the whole run; only a lock whose program has died is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A folder where no lock can be made at all does not keep the program from running.
        return lock->error() != QLockFile::LockFailedError;
    }
    instanceLock = std::move(lock);

    const QString name = InstanceName(dataDir);
    instanceServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (!instanceServer.listen(name)) {
        // We hold the lock, so a socket left under that name is a crashed run's.
        QLocalServer::removeServer(name);
        instanceServer.listen(name);
    }
    return true;
}

bool CMainFrame::RaiseRunningProgram(const QString& dataDir)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceName(dataDir));
    if (!socket.waitForConnected(RAISE_TIMEOUT_MS))
        return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(RAISE_TIMEOUT_MS);
    socket.disconnectFromServer();
    return true;
}

QString CMainFrame::InstanceName(const QString& dataDir)
{
    QString folder = QFileInfo(dataDir).canonicalFilePath();
    if (folder.isEmpty())
        folder = dataDir;
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("wendaly-") + QString::fromLatin1(hash.left(32));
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
    panel->show();
    panel->raise();
    panel->activateWindow();
}
