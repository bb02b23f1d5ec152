#include "FileBytes.h"
#include "MainFrame.h"
#include "OwnFolders.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <csignal>

#include <unistd.h>

namespace {

constexpr int WATCHDOG_EXIT = 2;

// Runs the program's event loop until it is asked to end (0) or the watchdog fires. The
// watchdog only keeps a hang from lasting: it is long enough for a sanitized build on a
// machine busy with the other tests.
int RunLoop(int watchdogMs = 30000, int watchdogExit = WATCHDOG_EXIT)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [watchdogExit] {
        QCoreApplication::exit(watchdogExit);
    });
    watchdog.start(watchdogMs);
    return QCoreApplication::exec();
}

// A panel that counts how often it was asked to close, as the real one saves there.
class ClosingPanel : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

// Whether a start on `dataDir` gets the running program asked to raise its panel.
bool AsksToRaise(const QString& dataDir)
{
    QString why;
    return CMainFrame::RaiseRunningProgram(dataDir, &why) == CMainFrame::Raised::Asked;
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
    void theLaunchersTokenComesAlong_data();
    void theLaunchersTokenComesAlong();
    void oneProgramPerDataFolder();
    void aPanelComesForwardItsOwnWay();
    void secondStartGivesWay();
    void noLockNoStart_data();
    void noLockNoStart();
    void endSignalsCloseThePanel_data();
    void endSignalsCloseThePanel();
    void endingFromAnOpenMenu();

private:
    QTemporaryDir folders;
};

void TestMainFrame::initTestCase()
{
    // Locks and raise files go to a runtime folder of this run alone.
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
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

// A panel that knows how to come forward (the program's unfolds when folded).
class ForwardPanel : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE void BringForward()
    {
        ++asked;
        token = qgetenv(CMainFrame::ACTIVATION_TOKEN_VARIABLE);
        show();
    }
    int asked = 0;
    QByteArray token; // what a Wayland plugin would activate the panel with
};

// A running program on a data folder of its own, with a ForwardPanel.
struct ForwardFixture
{
    ForwardFixture()
        : dataDir(dir.path() + u'/')
    {
        auto owned = std::make_unique<ForwardPanel>();
        panel = owned.get();
        frame.SetPanel(std::move(owned));
    }
    bool Claimed() { return dir.isValid() && frame.ClaimDataFolder(dataDir); }

    QTemporaryDir dir;
    QString dataDir;
    CMainFrame frame;
    ForwardPanel* panel = nullptr;
};

void TestMainFrame::aPanelComesForwardItsOwnWay()
{
    ForwardFixture running;
    QVERIFY(running.Claimed());
    const QString& dataDir = running.dataDir;
    ForwardPanel* panel = running.panel;
    QVERIFY(AsksToRaise(dataDir));
    QTRY_COMPARE(panel->asked, 1);
}

// A second start's launcher token (xdg-activation) is what the running panel comes forward
// with; one that is not a token is not passed on.
void TestMainFrame::theLaunchersTokenComesAlong_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("passed");
    QTest::newRow("token") << QByteArray("wendaly-1234_TIME5678") << QByteArray("wendaly-1234_TIME5678");
    QTest::newRow("none") << QByteArray() << QByteArray();
    QTest::newRow("control characters") << QByteArray("a\x1b]0;b") << QByteArray();
    QTest::newRow("too long") << QByteArray(CMainFrame::MAX_ACTIVATION_TOKEN + 1, 'a') << QByteArray();
}

void TestMainFrame::theLaunchersTokenComesAlong()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, passed);
    ForwardFixture running;
    QVERIFY(running.Claimed());
    const QString& dataDir = running.dataDir;
    ForwardPanel* panel = running.panel;

    qputenv(CMainFrame::ACTIVATION_TOKEN_VARIABLE, given);
    QVERIFY(AsksToRaise(dataDir));
    qunsetenv(CMainFrame::ACTIVATION_TOKEN_VARIABLE);
    QTRY_COMPARE(panel->asked, 1);
    QCOMPARE(panel->token, passed);
    // Used once: it does not stay behind for what the program starts later, nor for a later
    // start that came without one.
    QVERIFY(qgetenv(CMainFrame::ACTIVATION_TOKEN_VARIABLE).isEmpty());
    QVERIFY(AsksToRaise(dataDir));
    QTRY_COMPARE(panel->asked, 2);
    QCOMPARE(panel->token, QByteArray());
}

void TestMainFrame::oneProgramPerDataFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataDir = dir.path() + u'/';
    QVERIFY(!AsksToRaise(dataDir)); // nobody to ask yet

    auto first = std::make_unique<CMainFrame>();
    first->SetPanel(std::make_unique<QWidget>());
    QVERIFY(first->ClaimDataFolder(dataDir));
    QVERIFY(!first->Panel()->isVisible());

    CMainFrame second;
    QVERIFY(!second.ClaimDataFolder(dataDir));
    QVERIFY(AsksToRaise(dataDir));
    QTRY_VERIFY(first->Panel()->isVisible()); // the running program raised its panel
    // What belongs to this machine stays out of the data folder, which may be synced.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(QFile::exists(CMainFrame::MachineFilePath(dataDir, QStringLiteral(".lock"))));
    // The same folder by another spelling is the same folder.
    QCOMPARE(CMainFrame::MachineFilePath(dir.path() + QStringLiteral("/./"), QStringLiteral(".lock")),
             CMainFrame::MachineFilePath(dataDir, QStringLiteral(".lock")));

    first->Panel()->hide();
    QVERIFY(AsksToRaise(dataDir)); // and does so every time
    QTRY_VERIFY(first->Panel()->isVisible());

    // Once the first has ended, the folder is free and there is nobody left to raise.
    first.reset();
    QVERIFY(!AsksToRaise(dataDir));
    QVERIFY(second.ClaimDataFolder(dataDir));
}

void TestMainFrame::secondStartGivesWay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataDir = dir.path() + u'/';
    CMainFrame::SetPanelMaker([] { return std::make_unique<QWidget>(); });

    CMainFrame first;
    QVERIFY(first.Create(dataDir));
    QVERIFY(!first.GaveWay());
    first.Panel()->hide();

    CMainFrame second;
    QVERIFY(!second.Create(dataDir));
    QVERIFY(second.GaveWay()); // the program ends with success
    QCOMPARE(second.Panel(), nullptr);
    QTRY_VERIFY(first.Panel()->isVisible());
    CMainFrame::SetPanelMaker({});
}

void TestMainFrame::noLockNoStart_data()
{
    // What XDG_RUNTIME_DIR names, below the test's folder ("" for none of it).
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<int>("mode");
    QTest::newRow("below a plain file") << "plain/run" << 0;
    // Anyone could plant a link or a FIFO at the lock's or the raise file's name there.
    QTest::newRow("a folder others can write") << "shared" << 01777;
    QTest::newRow("a folder others can read") << "open" << 0755;
    QTest::newRow("a relative name") << "" << 0;
}

void TestMainFrame::noLockNoStart()
{
    QFETCH(QString, runtime);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // A lock that is merely held is no such error.
        CMainFrame first;
        QVERIFY(first.ClaimDataFolder(dir.path() + u'/'));
        CMainFrame second;
        QVERIFY(!second.ClaimDataFolder(dir.path() + u'/'));
        QVERIFY(second.ClaimError().isEmpty());
    }
    const QString dataDir = dir.filePath(QStringLiteral("data/"));
    QVERIFY(QDir().mkpath(dataDir));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("plain")), "x"));
    const QString folder = runtime.isEmpty() ? QStringLiteral("run") : dir.filePath(runtime);
    if (mode) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
    }
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tempBefore = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    qputenv("TMPDIR", QFile::encodeName(temp));
    int made = 0;
    CMainFrame::SetPanelMaker([&made] {
        ++made;
        return std::make_unique<QWidget>();
    });

    CMainFrame frame;
    const bool created = frame.Create(dataDir);
    CMainFrame::SetPanelMaker({});
    qputenv("XDG_RUNTIME_DIR", before);
    qputenv("TMPDIR", tempBefore);

    // The program does not run unlocked, and it says why; no success either. Nothing of it
    // lands in a shared temporary folder instead.
    QVERIFY(!created);
    QCOMPARE(made, 0);
    QVERIFY(!frame.GaveWay());
    QVERIFY2(frame.ClaimError().contains(QDir::toNativeSeparators(folder)), qPrintable(frame.ClaimError()));
    QVERIFY(QDir(temp).isEmpty());
    if (mode)
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestMainFrame::endSignalsCloseThePanel_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A logout or `kill` ends the program as the close button does: the panel is closed (and
// saves), the loop returns 0 and the frame frees the data folder.
void TestMainFrame::endSignalsCloseThePanel()
{
    QFETCH(int, number);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataDir = dir.path() + u'/';
    QPointer<ClosingPanel> panel;
    {
        CMainFrame frame;
        auto made = std::make_unique<ClosingPanel>();
        panel = made.get();
        frame.SetPanel(std::move(made));
        QVERIFY(frame.ClaimDataFolder(dataDir));
        QVERIFY(frame.Create());
        frame.EndOnSignals();
        QTimer::singleShot(0, [number] { std::raise(number); });
        QCOMPARE(RunLoop(), 0);
        QVERIFY(panel);
        QCOMPARE(panel->closes, 1);
        QVERIFY(!panel->isVisible());
        CMainFrame other;
        QVERIFY(!other.ClaimDataFolder(dataDir)); // held until the frame goes
    }
    QVERIFY(panel.isNull());
    CMainFrame later;
    QVERIFY(later.ClaimDataFolder(dataDir));
}

void TestMainFrame::endingFromAnOpenMenu()
{
    CMainFrame frame;
    frame.SetPanel(std::make_unique<ClosingPanel>());
    QVERIFY(frame.Create());
    frame.EndOnSignals();
    bool menuReturned = false;
    QTimer::singleShot(0, frame.Panel(), [&] {
        QMenu menu(frame.Panel());
        menu.addAction(QStringLiteral("a"));
        QTimer::singleShot(20, [] { std::raise(SIGTERM); });
        menu.exec(QPoint(10, 10));
        menuReturned = true;
    });
    QCOMPARE(RunLoop(), 0);
    QVERIFY(menuReturned);
    QVERIFY(frame.Panel()); // deleted by the frame, after every loop has returned
    QCOMPARE(static_cast<ClosingPanel*>(frame.Panel())->closes, 1);
}

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
