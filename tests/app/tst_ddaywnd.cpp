#include "AppSettings.h"
#include "DDayWnd.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One panel on a temporary program folder, with a clock the test can move.
struct Fixture
{
    explicit Fixture(const QStringList& iniLines = {})
        : settings(dir.path())
    {
        if (!iniLines.isEmpty())
            WriteIni(iniLines);
    }

    void WriteIni(const QStringList& lines)
    {
        QFile file(dir.filePath(QStringLiteral("wendal.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringLiteral("[wendal]\n") + lines.join(u'\n') + u'\n').toUtf8());
    }

    // A new panel on the folder, created and shown, as at a program start.
    CDDayWnd& Start()
    {
        panel = std::make_unique<CDDayWnd>(settings, [this] { return today; });
        panel->Create();
        panel->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(panel.get());
        return *panel;
    }

    // What a later run would read from the folder.
    AppSettings Saved() const
    {
        AppSettings saved(dir.path());
        saved.LoadPanelSettings();
        return saved;
    }

    void AddItem(const QString& title, const QString& type, int month, int day)
    {
        DDayItem item;
        item.title = title;
        item.type = type;
        item.month = quint16(month);
        item.day = quint16(day);
        item.repeat = true;
        panel->Store().AddItem(item);
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (unsigned i = 0; i < panel->Store().GetCount(); ++i)
            titles << panel->Store().GetItem(int(i))->title;
        return titles;
    }

    QTemporaryDir dir;
    AppSettings settings;
    QDate today = QDate(2024, 3, 10);
    std::unique_ptr<CDDayWnd> panel;
};

QPoint Centre(int id, const CDDayWnd& panel)
{
    return CDDayWnd::CaptionButtonRect(id, panel.width()).center();
}

void Click(CDDayWnd& panel, int id)
{
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, Centre(id, panel));
}

// A press at `from`, one move by `delta`, a release there, all in panel coordinates of the
// press.
void Drag(CDDayWnd& panel, const QPoint& from, const QPoint& delta)
{
    const QPoint globalFrom = panel.mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&panel, &press);
    QMouseEvent move(QEvent::MouseMove, from + delta, globalFrom + delta, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + delta, globalFrom + delta,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &release);
}

void DoubleClick(CDDayWnd& panel, const QPoint& at)
{
    QTest::mouseDClick(&panel, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class TestDDayWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void captionButtonsFollowTheWidth_data();
    void captionButtonsFollowTheWidth();
    void paintsBackgroundFrameAndGrip();
    void hoverClearsWhenTheCursorLeaves();

    void placementAtStart_data();
    void placementAtStart();
    void placementAndFilterAreSavedAtClose();

    void closeButtonClosesEditorThenSettingsThenPanel();
    void settingButtonWhileOpenOnlyDrags();

    void pinStartsFromIsTop_data();
    void pinStartsFromIsTop();
    void unpinnedStaysUnpinnedAfterRestart();
    void pressReassertsTopmostOnlyWhilePinnedOrCollapsed();

    void categoryMenuListsAndChecks_data();
    void categoryMenuListsAndChecks();
    void categoryMenuAppliesTheFilter_data();
    void categoryMenuAppliesTheFilter();

    void doubleClickCollapsesAndRestores();
    void expandAfterCollapsedStartGivesDefaultSize();
    void dragMovesThePanel();
    void gripDragResizes_data();
    void gripDragResizes();

    void transparencyToAlpha_data();
    void transparencyToAlpha();
    void transparencyFromFileIsCappedAndSaved();

    void midnightRecountsAndResorts();
    void activationAfterADateChangeRecounts();
};

void TestDDayWnd::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestDDayWnd::captionButtonsFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("first-run width") << 300;
    QTest::newRow("collapsed strip") << 200;
    QTest::newRow("odd width") << 137;
}

void TestDDayWnd::captionButtonsFollowTheWidth()
{
    QFETCH(int, width);
    Fixture f;
    CDDayWnd& panel = f.Start();
    panel.resize(width, 340);

    const struct { int id; int offset; QString text; } expected[] = {
        {CDDayWnd::CLOSE_BUTTON_ID, 25, QStringLiteral("X")},
        {CDDayWnd::PIN_BUTTON_ID, 50, QStringLiteral("△")},
        {CDDayWnd::FILTER_BUTTON_ID, 75, QStringLiteral("F")},
        {CDDayWnd::SETTING_BUTTON_ID, 100, QStringLiteral("S")},
        {CDDayWnd::NEW_BUTTON_ID, 125, QStringLiteral("N")},
    };
    for (const auto& e : expected) {
        const QRect rect(width - e.offset, 3, 20, 16);
        QCOMPARE(CDDayWnd::CaptionButtonRect(e.id, width), rect);
        const ButtonEntry* button = panel.Buttons().FindButton(e.id);
        QVERIFY(button);
        QCOMPARE(button->rect, rect);
        QCOMPARE(button->text, e.text);
        QCOMPARE(panel.Buttons().HitTest(rect.center()), e.id);
    }
    QCOMPARE(panel.List().geometry(), QRect(5, 22, width - 10, 340 - 27));
}

void TestDDayWnd::paintsBackgroundFrameAndGrip()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    const QImage image = panel.grab().toImage();
    const int r = panel.width();
    const int b = panel.height();

    QCOMPARE(image.pixel(0, 0), CDDayWnd::FRAME_COLOR);
    QCOMPARE(image.pixel(r - 1, b / 2), CDDayWnd::FRAME_COLOR);
    QCOMPARE(image.pixel(2, 1), CDDayWnd::BACKGROUND_TOP);
    // The left margin beside the list: the gradient has gone dark near the bottom.
    QVERIFY(qGray(image.pixel(2, b - 3)) < 8);
    // Both grip lines end on the right edge and start on the bottom row.
    QCOMPARE(image.pixel(r - 6, b - 1), CDDayWnd::GRIP_COLOR);
    QCOMPARE(image.pixel(r - 9, b - 1), CDDayWnd::GRIP_COLOR);
    QCOMPARE(image.pixel(r - 1, b - 6), CDDayWnd::GRIP_COLOR);
    QCOMPARE(image.pixel(r - 1, b - 9), CDDayWnd::GRIP_COLOR);
}

void TestDDayWnd::hoverClearsWhenTheCursorLeaves()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    QTest::mouseMove(&panel, Centre(CDDayWnd::CLOSE_BUTTON_ID, panel));
    QTRY_VERIFY(panel.Buttons().FindButton(CDDayWnd::CLOSE_BUTTON_ID)->hover);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&panel, &leave);
    QVERIFY(!panel.Buttons().FindButton(CDDayWnd::CLOSE_BUTTON_ID)->hover);
}

void TestDDayWnd::placementAtStart_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QRect>("expected");
    const QRect firstRun(300, 50, 300, 340);
    QTest::newRow("no file") << QStringList() << firstRun;
    QTest::newRow("saved on screen")
        << QStringList{"left=40", "top=30", "width=250", "height=280"} << QRect(40, 30, 250, 280);
    QTest::newRow("partly off the screen's left edge")
        << QStringList{"left=-100", "top=30", "width=250", "height=280"}
        << QRect(-100, 30, 250, 280);
    QTest::newRow("zero width is none saved")
        << QStringList{"left=40", "top=30", "width=0", "height=280"} << firstRun;
    QTest::newRow("on a screen that is gone")
        << QStringList{"left=20000", "top=15000", "width=250", "height=280"} << firstRun;
    QTest::newRow("negative size")
        << QStringList{"left=400", "top=300", "width=-250", "height=-280"} << firstRun;
}

void TestDDayWnd::placementAtStart()
{
    QFETCH(QStringList, ini);
    QFETCH(QRect, expected);
    Fixture f(ini);
    QCOMPARE(f.Start().geometry(), expected);
}

void TestDDayWnd::placementAndFilterAreSavedAtClose()
{
    Fixture f({"left=40", "top=30", "width=250", "height=280", "Filter=가족"});
    CDDayWnd& panel = f.Start();
    QCOMPARE(panel.Store().filterText, QStringLiteral("가족"));
    panel.move(60, 70);
    QVERIFY(panel.close());

    AppSettings saved = f.Saved();
    QCOMPARE(QRect(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top),
             QRect(60, 70, 250, 280));
    QCOMPARE(saved.filter, QStringLiteral("가족"));

    // The filter off: an empty Filter, not "전체".
    CDDayWnd& again = f.Start();
    again.ApplyMenuCommand(CDDayWnd::MENU_ALL_COMMAND);
    QVERIFY(again.close());
    QCOMPARE(f.Saved().filter, QString());
}

void TestDDayWnd::closeButtonClosesEditorThenSettingsThenPanel()
{
    Fixture f;
    CDDayWnd& panel = f.Start();

    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    QVERIFY(panel.List().isHidden());
    // "N" prepares the editor inside the hidden list.
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    QVERIFY(panel.List().Editor());

    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.List().Editor());
    QVERIFY(panel.IsSettingOpen());
    QVERIFY(panel.isVisible());

    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.IsSettingOpen());
    QVERIFY(!panel.List().isHidden());
    QVERIFY(panel.isVisible());
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("wendal.ini"))));

    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.isVisible());
    QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("wendal.ini"))));
}

void TestDDayWnd::settingButtonWhileOpenOnlyDrags()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    panel.SettingWnd().Slider()->setValue(50);
    QCOMPARE(panel.Alpha(), 127);

    const QPoint before = panel.pos();
    Drag(panel, Centre(CDDayWnd::SETTING_BUTTON_ID, panel), QPoint(15, 25));
    QCOMPARE(panel.pos(), before + QPoint(15, 25));
    QVERIFY(panel.IsSettingOpen());

    // Opened again, the page starts from the transparency now in force.
    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.IsSettingOpen());
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QCOMPARE(panel.SettingWnd().Slider()->value(), 50);
}

void TestDDayWnd::pinStartsFromIsTop_data()
{
    QTest::addColumn<int>("isTop");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textAfterClick");
    QTest::newRow("pinned") << 1 << QStringLiteral("△") << QStringLiteral("▽");
    QTest::newRow("unpinned") << 0 << QStringLiteral("▽") << QStringLiteral("△");
}

void TestDDayWnd::pinStartsFromIsTop()
{
    QFETCH(int, isTop);
    QFETCH(QString, text);
    QFETCH(QString, textAfterClick);
    Fixture f({QStringLiteral("IsTop=%1").arg(isTop)});
    CDDayWnd& panel = f.Start();
    const ButtonEntry* pin = panel.Buttons().FindButton(CDDayWnd::PIN_BUTTON_ID);
    QCOMPARE(pin->text, text);
    QCOMPARE(pin->checked, bool(isTop));
    QCOMPARE(panel.IsTopmost(), bool(isTop));

    Click(panel, CDDayWnd::PIN_BUTTON_ID);
    QCOMPARE(pin->text, textAfterClick);
    QCOMPARE(pin->checked, !isTop);
    QCOMPARE(panel.IsTopmost(), !isTop);
    QCOMPARE(f.settings.isTop, !isTop);
    QVERIFY(panel.isVisible());
}

void TestDDayWnd::unpinnedStaysUnpinnedAfterRestart()
{
    Fixture f;
    Click(f.Start(), CDDayWnd::PIN_BUTTON_ID);
    QVERIFY(f.panel->close());
    QCOMPARE(f.Saved().isTop, false);

    CDDayWnd& again = f.Start();
    QCOMPARE(again.Buttons().FindButton(CDDayWnd::PIN_BUTTON_ID)->text, CDDayWnd::UNPINNED_TEXT);
    QVERIFY(!again.IsTopmost());
}

void TestDDayWnd::pressReassertsTopmostOnlyWhilePinnedOrCollapsed()
{
    Fixture f({"IsTop=0"});
    CDDayWnd& panel = f.Start();
    const QPoint surface(10, 10);
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, surface);
    QVERIFY(!panel.IsTopmost());

    DoubleClick(panel, surface);
    QVERIFY(panel.IsTopmost());
    DoubleClick(panel, surface);
    QVERIFY(!panel.IsTopmost());
}

void TestDDayWnd::categoryMenuListsAndChecks_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("no filter") << QString() << QStringList{"전체"};
    QTest::newRow("one category") << QStringLiteral("친구") << QStringList{"친구"};
    QTest::newRow("exact, not a prefix") << QStringLiteral("가") << QStringList();
    QTest::newRow("a category that is gone") << QStringLiteral("회사") << QStringList();
}

void TestDDayWnd::categoryMenuListsAndChecks()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, checked);
    Fixture f({QStringLiteral("Filter=") + filter});
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("a"), QStringLiteral("친구"), 5, 1);
    f.AddItem(QStringLiteral("b"), QStringLiteral("가족"), 5, 2);
    f.AddItem(QStringLiteral("c"), QStringLiteral("R&D"), 5, 3);
    f.AddItem(QStringLiteral("d"), QStringLiteral("가족"), 5, 4);

    const std::unique_ptr<QMenu> menu = panel.BuildCategoryMenu();
    QStringList texts;
    QList<int> commands;
    QStringList checkedTexts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
        commands << action->data().toInt();
        QVERIFY(action->isCheckable());
        if (action->isChecked())
            checkedTexts << action->text();
    }
    QCOMPARE(texts, (QStringList{"전체", "R&&D", "가족", "친구"}));
    QCOMPARE(commands, (QList<int>{100, 101, 102, 103}));
    QCOMPARE(checkedTexts, checked);
}

void TestDDayWnd::categoryMenuAppliesTheFilter_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("filterOn");
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("all") << 0 << false << QStringLiteral("전체") << QStringList{"a", "b", "c"};
    QTest::newRow("first category") << 1 << true << QStringLiteral("가족")
                                    << QStringList{"b", "c"};
    QTest::newRow("last category") << 2 << true << QStringLiteral("친구") << QStringList{"a"};
}

void TestDDayWnd::categoryMenuAppliesTheFilter()
{
    QFETCH(int, action);
    QFETCH(bool, filterOn);
    QFETCH(QString, filterText);
    QFETCH(QStringList, titles);
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("c"), QStringLiteral("가족"), 3, 20);
    f.AddItem(QStringLiteral("a"), QStringLiteral("친구"), 3, 11);
    f.AddItem(QStringLiteral("b"), QStringLiteral("가족"), 3, 15);
    panel.List().ScrollBy(2);
    QCOMPARE(panel.List().firstVisible, 2);

    const std::unique_ptr<QMenu> menu = panel.BuildCategoryMenu();
    menu->actions().at(action)->trigger();
    QCOMPARE(panel.Store().filterOn, filterOn);
    QCOMPARE(panel.Store().filterText, filterText);
    QCOMPARE(f.Titles(), titles);
    QCOMPARE(panel.List().firstVisible, 0);
}

void TestDDayWnd::doubleClickCollapsesAndRestores()
{
    Fixture f({"left=40", "top=30", "width=320", "height=400"});
    CDDayWnd& panel = f.Start();
    DoubleClick(panel, QPoint(10, 10));
    QCOMPARE(panel.geometry(), QRect(40, 30, 200, 22));
    QVERIFY(f.settings.isMini);

    DoubleClick(panel, QPoint(10, 10));
    QCOMPARE(panel.geometry(), QRect(40, 30, 320, 400));
    QVERIFY(!f.settings.isMini);

    // Collapsed at exit: the strip and IsMini are what the next run reads.
    DoubleClick(panel, QPoint(10, 10));
    QVERIFY(panel.close());
    const AppSettings saved = f.Saved();
    QVERIFY(saved.isMini);
    QCOMPARE(saved.right - saved.left, 200);
    QCOMPARE(saved.bottom - saved.top, 22);
}

void TestDDayWnd::expandAfterCollapsedStartGivesDefaultSize()
{
    Fixture f({"left=40", "top=30", "width=200", "height=22", "IsMini=1", "IsTop=0"});
    CDDayWnd& panel = f.Start();
    QCOMPARE(panel.size(), QSize(200, 22));
    QVERIFY(panel.IsTopmost());

    DoubleClick(panel, QPoint(10, 10));
    QCOMPARE(panel.geometry(), QRect(40, 30, 300, 340));
    QVERIFY(!panel.IsTopmost());
}

void TestDDayWnd::dragMovesThePanel()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    Drag(panel, QPoint(20, 10), QPoint(37, -21));
    QCOMPARE(panel.geometry(), QRect(337, 29, 300, 340));
    QVERIFY(!panel.IsDragging());
    QCOMPARE(panel.Mode(), CDDayWnd::MouseIdle);
}

void TestDDayWnd::gripDragResizes_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QPoint(40, 60) << QSize(340, 400);
    QTest::newRow("smaller than any minimum") << QPoint(-290, -335) << QSize(10, 5);
}

void TestDDayWnd::gripDragResizes()
{
    QFETCH(QPoint, delta);
    QFETCH(QSize, size);
    Fixture f;
    CDDayWnd& panel = f.Start();
    const QPoint grip(panel.width() - 2, panel.height() - 2);
    QVERIFY(panel.InResizeGrip(grip));
    QVERIFY(!panel.InResizeGrip(QPoint(panel.width() - 6, panel.height() - 2)));

    Drag(panel, grip, delta);
    QCOMPARE(panel.geometry(), QRect(QPoint(300, 50), size));
}

void TestDDayWnd::transparencyToAlpha_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("kept");
    QTest::newRow("opaque") << 0 << 255 << 0;
    QTest::newRow("default") << 5 << 242 << 5;
    QTest::newRow("half") << 50 << 127 << 50;
    QTest::newRow("ceiling") << 95 << 12 << 95;
    QTest::newRow("slider end is capped") << 100 << 12 << 95;
    QTest::newRow("above the slider") << 120 << 12 << 95;
    QTest::newRow("below 0 counts as 0") << -5 << 255 << 0;
}

void TestDDayWnd::transparencyToAlpha()
{
    QFETCH(int, value);
    QFETCH(int, alpha);
    QFETCH(int, kept);
    Fixture f;
    CDDayWnd& panel = f.Start();
    panel.OnTransparencyChanged(value);
    QCOMPARE(panel.Alpha(), alpha);
    QCOMPARE(qRound(panel.windowOpacity() * 255), alpha);
    QCOMPARE(f.settings.transparency, kept);
}

void TestDDayWnd::transparencyFromFileIsCappedAndSaved()
{
    Fixture f({"Transparency=120"});
    CDDayWnd& panel = f.Start();
    QCOMPARE(qRound(panel.windowOpacity() * 255), 12);
    QVERIFY(panel.close());
    QCOMPARE(f.Saved().transparency, 95);
}

void TestDDayWnd::midnightRecountsAndResorts()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    QVERIFY(panel.MidnightTimer().isActive());
    QVERIFY(panel.MidnightTimer().isSingleShot());
    f.AddItem(QStringLiteral("next week"), QString(), 3, 17);
    f.AddItem(QStringLiteral("today"), QString(), 3, 10);
    f.AddItem(QStringLiteral("tomorrow"), QString(), 3, 11);
    QCOMPARE(f.Titles(), (QStringList{"today", "tomorrow", "next week"}));

    f.today = f.today.addDays(1);
    panel.MidnightTimer().start(0);
    QTRY_COMPARE(f.Titles(), (QStringList{"tomorrow", "next week", "today"}));
    QCOMPARE(panel.Store().GetItem(0)->daysLeft, 0);
    QCOMPARE(panel.Store().GetItem(1)->daysLeft, 6);
    QCOMPARE(panel.Store().GetItem(2)->daysLeft, 364);
    QCOMPARE(panel.CountedDate(), f.today);
    // Re-armed for the next midnight.
    QVERIFY(panel.MidnightTimer().isActive());
}

void TestDDayWnd::activationAfterADateChangeRecounts()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("tomorrow"), QString(), 3, 11);
    QCOMPARE(panel.Store().GetItem(0)->daysLeft, 1);

    // A system that slept through midnight: the first sign of life is the panel coming back.
    f.today = f.today.addDays(1);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&panel, &activate);
    QCOMPARE(panel.Store().GetItem(0)->daysLeft, 0);
}

QTEST_MAIN(TestDDayWnd)
#include "tst_ddaywnd.moc"
