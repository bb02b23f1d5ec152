#include "MainFrame.h"

#include <QCoreApplication>

CMainFrame::CMainFrame(QObject* parent)
    : QObject(parent)
{
}

CMainFrame::~CMainFrame()
{
    // Destroying our own panel is the end of the program anyway; no second quit.
    disconnect(panelDestroyed);
}

bool CMainFrame::Create()
{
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

void CMainFrame::OnPanelDestroyed()
{
    // Deleted from elsewhere (e.g. WA_DeleteOnClose): it is no longer ours to delete.
    (void)panel.release();
    PostClose();
}
