#include "WendalyApp.h"
#include "MainFrame.h"

#include "AppSettings.h"
#include "DataMgr.h"
#include "Drawing.h"
#include "Language.h"
#include "MessageBox.h"

#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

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

// The program's icon, drawn from its built-in pictures. They are read as PNG by name: a reader
// left to find their format (QIcon::addFile, QImage of a file) loads every image format plugin
// to ask it first. Only the icon's name, which a tray that draws the icon itself asks for, comes
// from the desktop theme, looked up when first asked: reading the theme's index takes
// milliseconds and most of a megabyte that a window's or an embedded tray's icon need not pay.
class ProgramIconEngine : public QIconEngine
{
public:
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("WendalyProgramIcon"); }
    QString iconName() override
    {
        if (!themeName) {
            const QString name = QStringLiteral("wendaly");
            themeName = QIcon::hasThemeIcon(name) ? name : QString();
        }
        return *themeName;
    }
    bool isNull() override { return false; } // the pictures are built in
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }
    // Drawn into an image of its own: a pixmap of the icon engines Qt has goes through
    // QPixmapCache, whose flush timer wakes an idle program half a minute later.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        const QSize pixels = (QSizeF(size) * scale).toSize();
        if (pixels.isEmpty())
            return {};
        const int side = std::max(pixels.width(), pixels.height()) > SMALL ? LARGE : SMALL;
        QImageReader reader(QStringLiteral(":/icons/wendaly-%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Its only owner: made a pixmap in place, not copied.
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return size; // the picture is square and scaled to what is asked
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(SMALL, SMALL), QSize(LARGE, LARGE)};
    }

private:
    // The sides of the built-in pictures.
    static constexpr int SMALL = 48;
    static constexpr int LARGE = 128;

    // The theme's name of the icon where the theme has it, else empty.
    std::optional<QString> themeName;
};

} // namespace

CWendalyApp::CWendalyApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

CWendalyApp::~CWendalyApp() = default;

void CWendalyApp::ReadPlanAhead()
{
    // The per-user data folder is named after the application.
    setApplicationName(QStringLiteral("Wendaly"));
    AppSettings& settings = AppSettings::Instance();
    if (!settings.ProgramDir().isEmpty())
        CPlanDisk::ReadAhead(settings.LunarTablePath(), settings.PlanFilePath());
}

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
    // Begun before the application object where it could be (then this does nothing).
    CPlanDisk::ReadAhead(settings.LunarTablePath(), settings.PlanFilePath());
    // The frame ends the program when the panel goes, whatever other windows are open.
    setQuitOnLastWindowClosed(false);
    LoadTranslations(ChooseLanguage(settings.Language(), QLocale::system().uiLanguages()));

    frame = std::make_unique<CMainFrame>();
    // A logout, a shutdown or a plain `kill` end the program as its close button does.
    frame->EndOnSignals();
    if (!frame->Create())
        return false;
    // Looking the icon up in the desktop theme takes as long as a good part of the start:
    // once the panel is on screen.
    AfterFirstPaint(frame->Panel(), [] { setWindowIcon(ProgramIcon()); });
    // Over the panel and owned by it, as every message box: kept above it, never behind.
    for (const QString& notice :
         {AppSettings::Instance().TakeMovedNotice(), AppSettings::Instance().TakeIniNotice()}) {
        if (!notice.isEmpty())
            ShowReport(frame->Panel(), notice, applicationDisplayName());
    }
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
        // A program that cannot keep others off its data folder does not run; say why, on the
        // terminal too, since a start with the session may have nobody to read the box.
        if (frame && !frame->ClaimError().isEmpty()) {
            qCritical("%s", qUtf8Printable(frame->ClaimError()));
            ShowMessageBox(nullptr, frame->ClaimError(), applicationDisplayName(),
                           QMessageBox::Ok, QMessageBox::Critical);
        }
        // Bringing the running panel forward is what a second start is for: a success.
        return ExitInstance(frame && frame->GaveWay() ? 0 : 1);
    }
    return ExitInstance(exec());
}

QIcon CWendalyApp::ProgramIcon()
{
    return QIcon(new ProgramIconEngine);
}
