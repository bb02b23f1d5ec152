#include "WendalyApp.h"
#include "MainFrame.h"

#include "AppSettings.h"
#include "Drawing.h"
#include "MessageBox.h"

CWendalyApp::CWendalyApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

CWendalyApp::~CWendalyApp() = default;

bool CWendalyApp::InitInstance()
{
    // The per-user data folder is named after the application, so this comes first.
    setApplicationName(QStringLiteral("Wendaly"));
    setApplicationDisplayName(QStringLiteral("Wendaly"));
    // Wayland compositors find the icon and name of a window through its desktop entry.
    setDesktopFileName(QStringLiteral("wendaly"));
    setWindowIcon(ProgramIcon());
    // The frame ends the program when the panel goes, whatever other windows are open.
    setQuitOnLastWindowClosed(false);
    InstallKoreanFontSubstitution();
    LoadToolkitTranslation();

    frame = std::make_unique<CMainFrame>();
    // A logout, a shutdown or a plain `kill` end the program as its close button does.
    frame->EndOnSignals();
    if (!frame->Create())
        return false;
    const QString moved = AppSettings::Instance().TakeMovedNotice();
    if (!moved.isEmpty())
        ShowReport(nullptr, moved, applicationDisplayName());
    return true;
}

int CWendalyApp::ExitInstance(int exitCode)
{
    frame.reset();
    return exitCode;
}

int CWendalyApp::Run()
{
    if (!InitInstance()) {
        // Bringing the running panel forward is what a second start is for: a success.
        return ExitInstance(frame && frame->GaveWay() ? 0 : 1);
    }
    return ExitInstance(exec());
}

QIcon CWendalyApp::ProgramIcon()
{
    QIcon builtIn;
    for (const int size : {48, 128})
        builtIn.addFile(QStringLiteral(":/icons/wendaly-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("wendaly"), builtIn);
}
