#include "MainFrame.h"

#include "AppSettings.h"

#include <QCoreApplication>
#include <QFile>

namespace {

CMainFrame::PanelMaker& ProgramPanelMaker()
{
    static CMainFrame::PanelMaker maker;
    return maker;
}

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
    // Destroying our own panel is the end of the program anyway; no second quit.
    disconnect(panelDestroyed);
    const QStringList watched = raiseWatch.files();
    if (!watched.isEmpty()) {
        raiseWatch.removePaths(watched);
        QFile::remove(watched.first());
    }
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
    return raiseFile.write("\n", 1) == 1;
}

QString CMainFrame::RaiseFilePath(const QString& dataDir)
{
    return dataDir + QStringLiteral("wendal.raise");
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
