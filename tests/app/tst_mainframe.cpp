#include "MainFrame.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int WATCHDOG_EXIT = 2;

// Runs the program's event loop until it is asked to end (0) or the watchdog fires.
int RunLoop(int watchdogMs = 5000, int watchdogExit = WATCHDOG_EXIT)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [watchdogExit] {
        QCoreApplication::exit(watchdogExit);
    });
    watchdog.start(watchdogMs);
    return QCoreApplication::exec();
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void createShowsThePanel();
    void createWithoutPanelFails();
    void panelDestroyedEndsTheProgram();
    void postCloseEndsTheProgramAfterTheHandler();
    void frameDestroysItsPanelWithoutQuitting();
    void oneProgramPerDataFolder();
};

void TestMainFrame::initTestCase()
{
    // As in the program: only the frame decides when it ends.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestMainFrame::createShowsThePanel()
{
    CMainFrame frame;
    frame.SetPanel(std::make_unique<QWidget>());
    QVERIFY(frame.Create());
    QVERIFY(frame.Panel()->isVisible());
}

void TestMainFrame::createWithoutPanelFails()
{
    CMainFrame frame;
    QVERIFY(!frame.Create());
}

void TestMainFrame::panelDestroyedEndsTheProgram()
{
    CMainFrame frame;
    frame.SetPanel(std::make_unique<QWidget>());
    QVERIFY(frame.Create());
    QPointer<QWidget> panel = frame.Panel();
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(0, panel, [panel] { panel->close(); });
    QCOMPARE(RunLoop(), 0);
    QVERIFY(panel.isNull());
    QCOMPARE(frame.Panel(), nullptr);
}

void TestMainFrame::postCloseEndsTheProgramAfterTheHandler()
{
    CMainFrame frame;
    bool handlerFinished = false;
    QTimer::singleShot(0, &frame, [&] {
        frame.PostClose();
        handlerFinished = true;
    });
    QCOMPARE(RunLoop(), 0);
    QVERIFY(handlerFinished);
}

void TestMainFrame::frameDestroysItsPanelWithoutQuitting()
{
    QPointer<QWidget> panel;
    {
        CMainFrame frame;
        frame.SetPanel(std::make_unique<QWidget>());
        panel = frame.Panel();
    }
    QVERIFY(panel.isNull());
    // No exit was posted: the loop runs until the watchdog ends it.
    QCOMPARE(RunLoop(50, 7), 7);
}

void TestMainFrame::oneProgramPerDataFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataDir = dir.path() + u'/';
    QVERIFY(!CMainFrame::RaiseRunningProgram(dataDir)); // nobody to ask yet

    auto first = std::make_unique<CMainFrame>();
    first->SetPanel(std::make_unique<QWidget>());
    QVERIFY(first->ClaimDataFolder(dataDir));
    QVERIFY(!first->Panel()->isVisible());

    CMainFrame second;
    QVERIFY(!second.ClaimDataFolder(dataDir));
    QVERIFY(CMainFrame::RaiseRunningProgram(dataDir));
    QTRY_VERIFY(first->Panel()->isVisible()); // the running program raised its panel

    first->Panel()->hide();
    QVERIFY(CMainFrame::RaiseRunningProgram(dataDir)); // and does so every time
    QTRY_VERIFY(first->Panel()->isVisible());

    // Once the first has ended, the folder is free and there is nobody left to raise.
    first.reset();
    QVERIFY(!CMainFrame::RaiseRunningProgram(dataDir));
    QVERIFY(second.ClaimDataFolder(dataDir));
}

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
