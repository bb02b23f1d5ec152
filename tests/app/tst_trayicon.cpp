/*
 * Checks the tray icon at two levels. The first tests drive a CTrayIcon alone: records or a pin
 * state go in, and the tip, the menu or the calls noted by a RecordingSink are compared. The panel
 * tests build a Panel, which puts a real keeper and window on a temporary folder, and call the
 * OnTray methods directly, without going through a menu. They then look at the window, the
 * settings in memory and, through Saved, what reached the disk. initTestCase has to run first,
 * because it redirects the folders and sets the name that the expected tips begin with.
 */
#include "AppSettings.h"
#include "DDayWnd.h"
#include "OwnFolders.h"
#include "PlanKeeper.h"
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Notes calls as short words in order of arrival, so a single list comparison catches a wrong,
// missing or repeated call. The tests declare it before the CTrayIcon, so it is destroyed after
// the tray that was given it.
struct RecordingSink : ITraySink
{
    QStringList calls;
    void OnTrayShow() override { calls << QStringLiteral("show"); }
    void OnTrayNewRecord() override { calls << QStringLiteral("new"); }
    void OnTraySettings() override { calls << QStringLiteral("settings"); }
    // The bool is formatted as a number: switching off is noted as "top 0", switching on as "top
    // 1".
    void OnTrayStayOnTop(bool on) override { calls << QStringLiteral("top %1").arg(on); }
    void OnTrayQuit() override { calls << QStringLiteral("quit"); }
};

DDayItem Record(const QString& title, qint32 daysLeft, CountMode count = CountMode::Down)
{
    DDayItem item;
    item.title = title;
    item.daysLeft = daysLeft;
    item.count = count;
    return item;
}

// The number is what the tip prints, not a count of steps: 100 with years false gives "100일", and
// 3 with years true gives "3주년".
DDayItem Milestone(const QString& title, qint32 daysLeft, quint16 number, bool years)
{
    DDayItem item = Record(title, daysLeft, CountMode::Milestone);
    item.milestone = number;
    item.nextKind = years ? CountKind::Years : CountKind::Hundreds;
    return item;
}

using Records = std::vector<DDayItem>;

// A keeper and its panel on a temporary program folder with a clock the test moves.
struct Panel
{
    explicit Panel(const QByteArray& ini = {})
        : settings(dir.path())
    {
        // With no text given, no file is written and the panel starts from the program's defaults.
        // Otherwise the end of this block closes and flushes the file before the keeper and panel
        // are made.
        if (!ini.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("wendal.ini")));
            [[maybe_unused]] const bool opened = file.open(QIODevice::WriteOnly);
            file.write("[wendal]\n" + ini);
        }
        // The clock is a lambda reading the member, so a test moves the date by assigning to
        // today. It holds this, so a Panel must stay where it was built.
        keeper = std::make_unique<CPlanKeeper>(settings, [this] { return today; });
        panel = std::make_unique<CDDayWnd>(*keeper);
        panel->Create();
        panel->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(panel.get());
    }

    // No year is passed. With the starting date of 10 March 2024, month 3 and day 12 come out as
    // D-2.
    void Add(const QString& title, int month, int day)
    {
        DDayItem item;
        item.title = title;
        item.type = QStringLiteral("가족");
        item.month = quint16(month);
        item.day = quint16(day);
        keeper->Add(item); // as the editor hands a new record over
    }

    // Reads the folder again into a fresh object, so a value that was changed in memory but not
    // saved shows up as a difference from settings.
    AppSettings Saved() const
    {
        AppSettings saved(dir.path());
        saved.LoadPanelSettings();
        return saved;
    }

    // The order of these members matters. The folder must exist before settings takes its path,
    // and destruction runs backwards: the panel goes before the keeper it refers to, and the
    // folder is removed last.
    QTemporaryDir dir;
    AppSettings settings;
    QDate today = QDate(2024, 3, 10);
    std::unique_ptr<CPlanKeeper> keeper;
    std::unique_ptr<CDDayWnd> panel;
};

} // namespace

// Test data columns need a type known to the meta-object system. The macro has to stand at global
// scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(CTrayIcon::Command)

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void toolTip_data();
    void toolTip();
    void menuOrder();
    void commandsReachTheSink_data();
    void commandsReachTheSink();
    void clicksOnTheIcon_data();
    void clicksOnTheIcon();
    void stayOnTopEntry_data();
    void stayOnTopEntry();
    void iconIsTheProgramsOwn();
    void notShownWithoutATray();

    void panelShowExpandsAFoldedPanel();
    void panelNewRecordOpensTheEditorOverTheSettingsPage();
    void panelSettingsOpensThePage();
    void panelStayOnTopIsThePin();
    void panelQuitSavesAndCloses();
    void panelToolTipFollowsEditsAndTheDate();
    void panelSettingTurnsTheIconOff();

private:
    // A member and not a local of initTestCase, so that the folder lasts until the last test is
    // done.
    QTemporaryDir folders;
};

void TestTrayIcon::initTestCase()
{
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Wendaly"));
}

void TestTrayIcon::toolTip_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("tip");

    QTest::newRow("nothing") << Records{} << "Wendaly\n다가오는 기념일이 없습니다";
    QTest::newRow("one in two days") << Records{Record("엄마 생신", 2)} << "Wendaly\n엄마 생신 D-2";
    QTest::newRow("on the day") << Records{Record("결혼기념일", 0)} << "Wendaly\n결혼기념일 D-day";
    // Days 40, 3, 30, 0 and 12 sort to 0, 3, 12, 30, 40. The tip keeps the first three, so d and e
    // drop out.
    QTest::newRow("three soonest of five, soonest first")
        << Records{Record("e", 40), Record("b", 3), Record("d", 30), Record("a", 0),
                   Record("c", 12)}
        << "Wendaly\na D-day\nb D-3\nc D-12";
    // Equal days make the sort's stability visible: an unstable one could swap the titles or let
    // "fourth" in.
    QTest::newRow("same day keeps the given order")
        << Records{Record("first", 5), Record("second", 5), Record("third", 5),
                   Record("fourth", 5)}
        << "Wendaly\nfirst D-5\nsecond D-5\nthird D-5";
    // The count mode matters at zero: a record counting up is left out on day 0, while one
    // counting down shows "D-day".
    QTest::newRow("past, counting up and uncountable are left out")
        << Records{Record("past", -3), Record("together", -400, CountMode::Up),
                   Record("today together", 0, CountMode::Up), Record("broken", DDAY_UNKNOWN),
                   Record("soon", 9)}
        << "Wendaly\nsoon D-9";
    QTest::newRow("a first day still to come counts down")
        << Records{Record("first day", 4, CountMode::Up)} << "Wendaly\nfirst day D-4";
    QTest::newRow("milestones")
        << Records{Milestone("우리", 59, 100, false), Milestone("회사", 0, 3, true)}
        << "Wendaly\n회사 3주년 D-day\n우리 100일 D-59";
    // Runs of spaces, tabs and line breaks become one space and the ends are trimmed, so a title
    // can't take up further lines of the tip.
    QTest::newRow("a title of several lines is one line")
        << Records{Record("  여러\n줄 \t제목 ", 1)} << "Wendaly\n여러 줄 제목 D-1";
    QTest::newRow("no title") << Records{Record("", 7)} << "Wendaly\nD-7";
    QTest::newRow("a title that looks like markup")
        << Records{Record("<b>굵게</b> <a href=\"file:///etc\">링크</a>", 1)}
        << "Wendaly\n<b>굵게</b> <a href=\"file:///etc\">링크</a> D-1";
}

void TestTrayIcon::toolTip()
{
    QFETCH(Records, records);
    QFETCH(QString, tip);
    // ToolTipFor returns the plain text, even for the markup row. Escaping comes later, when
    // SetRecords hands the tip to the icon, which is why the two are compared separately.
    QCOMPARE(CTrayIcon::ToolTipFor(records), tip);
    RecordingSink sink;
    CTrayIcon tray(sink);
    tray.SetRecords(records);
    // Shown as typed: a tip with what markup is made of is given escaped.
    const QString shown = tray.Icon().toolTip();
    if (!tip.contains(u'<')) {
        QCOMPARE(shown, tip);
        return;
    }
    QVERIFY(!shown.contains(QStringLiteral("<b>")) && !shown.contains(QStringLiteral("<a ")));
    QVERIFY(shown.contains(QStringLiteral("&lt;b&gt;굵게&lt;/b&gt;")));
}

void TestTrayIcon::menuOrder()
{
    RecordingSink sink;
    CTrayIcon tray(sink);
    QCOMPARE(tray.Icon().contextMenu(), &tray.Menu());
    QStringList texts;
    for (const QAction* action : tray.Menu().actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{"보이기", "새 기념일", "설정", "항상 위", "-", "종료"}));
    QVERIFY(tray.Action(CTrayIcon::Command::StayOnTop)->isCheckable());
    QVERIFY(!tray.Action(CTrayIcon::Command::Show)->isCheckable());
}

void TestTrayIcon::commandsReachTheSink_data()
{
    QTest::addColumn<CTrayIcon::Command>("command");
    QTest::addColumn<QString>("call");

    QTest::newRow("보이기") << CTrayIcon::Command::Show << "show";
    QTest::newRow("새 기념일") << CTrayIcon::Command::NewRecord << "new";
    QTest::newRow("설정") << CTrayIcon::Command::Settings << "settings";
    QTest::newRow("항상 위, off") << CTrayIcon::Command::StayOnTop << "top 0";
    QTest::newRow("종료") << CTrayIcon::Command::Quit << "quit";
}

void TestTrayIcon::commandsReachTheSink()
{
    QFETCH(CTrayIcon::Command, command);
    QFETCH(QString, call);
    RecordingSink sink;
    CTrayIcon tray(sink);
    // Starts the entry checked, so that triggering it switches it off and yields "top 0". The
    // exact list compared below also shows that setting the state from the program isn't reported
    // to the sink.
    tray.SetStayOnTop(true, true);
    tray.Action(command)->trigger();
    // After the menu is done with its click, never inside it.
    QVERIFY(sink.calls.isEmpty());
    // The call arrives through the event loop, which this macro keeps running until the list
    // matches or time runs out.
    QTRY_COMPARE(sink.calls, QStringList{call});
}

void TestTrayIcon::clicksOnTheIcon_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("left click") << QSystemTrayIcon::Trigger << QStringList{"show"};
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << QStringList{"show"};
    QTest::newRow("menu") << QSystemTrayIcon::Context << QStringList{};
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << QStringList{};
}

void TestTrayIcon::clicksOnTheIcon()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(QStringList, calls);
    RecordingSink sink;
    CTrayIcon tray(sink);
    emit tray.Icon().activated(reason);
    // A fixed wait, since two rows expect no call: a retrying comparison would pass at once on the
    // empty list and miss a call that came late.
    QTest::qWait(20);
    QCOMPARE(sink.calls, calls);
}

void TestTrayIcon::stayOnTopEntry_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("possible");

    QTest::newRow("pinned") << true << true;
    QTest::newRow("not pinned") << false << true;
    // The check mark still shows the wish to be pinned, although the entry is disabled.
    QTest::newRow("pinned where it cannot be done") << true << false;
}

void TestTrayIcon::stayOnTopEntry()
{
    QFETCH(bool, checked);
    QFETCH(bool, possible);
    RecordingSink sink;
    CTrayIcon tray(sink);
    // Sets the opposite of both values first, so the second call has to change them and no row can
    // pass on the initial state. For "pinned" this goes from false, false to true, true.
    tray.SetStayOnTop(!checked, !possible);
    tray.SetStayOnTop(checked, possible);
    const QAction* top = tray.Action(CTrayIcon::Command::StayOnTop);
    QCOMPARE(top->isChecked(), checked);
    QCOMPARE(top->isEnabled(), possible);
    QCOMPARE(top->toolTip().contains(QStringLiteral("항상 위에 둘 수 없습니다")), !possible);
}

void TestTrayIcon::iconIsTheProgramsOwn()
{
    RecordingSink sink;
    CTrayIcon tray(sink);
    const QIcon icon = tray.Icon().icon();
    QVERIFY(!icon.isNull());
    // The built-in picture, not a blank square.
    const QImage image = icon.pixmap(48, 48).toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.pixelColor(24, 24).alpha() > 0);
}

void TestTrayIcon::notShownWithoutATray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this platform has a tray");
    RecordingSink sink;
    CTrayIcon tray(sink);
    QVERIFY(!tray.Show());
    QVERIFY(!tray.IsShown());
    // Nor is its menu made.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](const QWidget* window) { return qobject_cast<const QMenu*>(window); }));
}

void TestTrayIcon::panelShowExpandsAFoldedPanel()
{
    Panel p("left=300\ntop=50\nwidth=200\nheight=22\nIsMini=1\n");
    QCOMPARE(p.panel->size(), CDDayWnd::MINI_SIZE);
    p.panel->OnTrayShow();
    QVERIFY(!p.settings.isMini);
    QCOMPARE(p.panel->size(), CDDayWnd::EXPANDED_SIZE);
    QVERIFY(p.panel->isVisible());
    // An expanded panel stays as it is.
    p.panel->OnTrayShow();
    QCOMPARE(p.panel->size(), CDDayWnd::EXPANDED_SIZE);
    QVERIFY(!p.Saved().isMini);
}

void TestTrayIcon::panelNewRecordOpensTheEditorOverTheSettingsPage()
{
    Panel p("left=300\ntop=50\nwidth=200\nheight=22\nIsMini=1\n");
    p.panel->OnTraySettings();
    QVERIFY(p.panel->IsSettingOpen());
    p.panel->OnTrayNewRecord();
    QVERIFY(!p.panel->IsSettingOpen());
    QVERIFY(p.panel->List().Editor());
    // The editor exists as soon as the call returns, but its becoming visible may take a turn of
    // the event loop.
    QTRY_VERIFY(p.panel->List().Editor()->isVisible());
    QVERIFY(!p.settings.isMini);
}

void TestTrayIcon::panelSettingsOpensThePage()
{
    Panel p;
    p.panel->OnTraySettings();
    QVERIFY(p.panel->IsSettingOpen());
    QVERIFY(p.panel->List().isHidden());
    // Asked again: still the one page.
    p.panel->OnTraySettings();
    QVERIFY(p.panel->IsSettingOpen());
}

void TestTrayIcon::panelStayOnTopIsThePin()
{
    Panel p;
    // Without an ini the panel starts pinned, which the switch to false below depends on.
    QVERIFY(p.settings.isTop);
    // One call has to bring five places into line: the settings, the button's text, the window
    // itself, the saved file and the tray's check mark.
    p.panel->OnTrayStayOnTop(false);
    QVERIFY(!p.settings.isTop);
    QCOMPARE(p.panel->Buttons().FindButton(CDDayWnd::PIN_BUTTON_ID)->text, CDDayWnd::UNPINNED_TEXT);
    QVERIFY(!p.panel->PanelWindow().IsTopmost());
    QVERIFY(!p.Saved().isTop);
    QVERIFY(!p.panel->Tray()->Action(CTrayIcon::Command::StayOnTop)->isChecked());
    // The same again changes nothing.
    p.panel->OnTrayStayOnTop(false);
    QVERIFY(!p.settings.isTop);
    p.panel->OnTrayStayOnTop(true);
    QVERIFY(p.settings.isTop);
    QVERIFY(p.panel->PanelWindow().IsTopmost());
    QVERIFY(p.Saved().isTop);
    QVERIFY(p.panel->Tray()->Action(CTrayIcon::Command::StayOnTop)->isChecked());
}

void TestTrayIcon::panelQuitSavesAndCloses()
{
    Panel p;
    // Moved before quitting, so the saved position can only match if quitting or the move itself
    // stored it.
    p.panel->move(320, 70);
    p.panel->OnTrayQuit();
    QVERIFY(!p.panel->isVisible());
    const AppSettings saved = p.Saved();
    QCOMPARE(QPoint(saved.left, saved.top), QPoint(320, 70));
}

void TestTrayIcon::panelToolTipFollowsEditsAndTheDate()
{
    Panel p;
    QVERIFY(p.panel->Tray());
    // The reference is kept across the edits below, so it relies on the panel updating the same
    // tray instead of making a new one.
    const QSystemTrayIcon& icon = p.panel->Tray()->Icon();
    QCOMPARE(icon.toolTip(), QStringLiteral("Wendaly\n다가오는 기념일이 없습니다"));

    p.Add(QStringLiteral("엄마 생신"), 3, 12);
    QCOMPARE(icon.toolTip(), QStringLiteral("Wendaly\n엄마 생신 D-2"));

    p.today = QDate(2024, 3, 12);
    // Moving the clock alone changes nothing until the keeper is told to look at it. The record
    // for 12 March then has 0 days left and turns from D-2 to D-day.
    p.keeper->CheckDate();
    QCOMPARE(icon.toolTip(), QStringLiteral("Wendaly\n엄마 생신 D-day"));
}

void TestTrayIcon::panelSettingTurnsTheIconOff()
{
    Panel p("TrayIcon=0\n");
    // Switched off means there is no tray object at all, so code using Tray() has to expect null.
    QVERIFY(!p.panel->Tray());
    p.settings.trayIcon = true; // what "확인" does with the box checked
    // Closing the page applies the setting at once: the tray is created or removed to match, and
    // the value is saved.
    p.panel->OnSettingClosed();
    QVERIFY(p.panel->Tray());
    QVERIFY(p.Saved().trayIcon);
    p.settings.trayIcon = false;
    p.panel->OnSettingClosed();
    QVERIFY(!p.panel->Tray());
    QVERIFY(!p.Saved().trayIcon);
}

// Makes a QApplication, which the widgets need, and runs the slots. The moc output is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
