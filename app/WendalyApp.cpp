#include "WendalyApp.h"
#include "MainFrame.h"

#include "AppSettings.h"
#include "DataMgr.h"
#include "Drawing.h"
#include "MessageBox.h"

#include <QEvent>
#include <QWidget>

#include <functional>

namespace {

// Runs `work` once the first paint of `window` is done (and flushed), or at once without one.
void AfterFirstPaint(QWidget* window, std::function<void()> work)
{
    if (!window) {
        work();
        return;
    }
    class Watch : public QObject
    {
    public:
        Watch(QWidget* window, std::function<void()> work)
            : QObject(window), work(std::move(work))
        {
            window->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched == parent()) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        work();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        std::function<void()> work;
    };
    new Watch(window, std::move(work));
}

} // namespace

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
    // The font database's set-up and the store's read run beside the rest of the start; the
    // first font and the panel's store wait for them.
    StartKoreanFontLookUp();
    AppSettings& settings = AppSettings::Instance();
    CDataMgr::ReadAhead(settings.LunarTablePath(), settings.PlanFilePath());
    // The frame ends the program when the panel goes, whatever other windows are open.
    setQuitOnLastWindowClosed(false);
    LoadToolkitTranslation();

    frame = std::make_unique<CMainFrame>();
    // A logout, a shutdown or a plain `kill` end the program as its close button does.
    frame->EndOnSignals();
    if (!frame->Create())
        return false;
    // Looking the icon up in the desktop theme takes as long as a good part of the start:
    // once the panel is on screen.
    AfterFirstPaint(frame->Panel(), [this] { setWindowIcon(ProgramIcon()); });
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
