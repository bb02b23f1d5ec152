/*
 * Drives a real CDDayWnd over a CPlanKeeper in a temporary folder and checks what the panel shows,
 * what it saves and how it answers mouse, keyboard and screen reader. A test builds a Fixture,
 * whose Start() makes keeper and panel from the folder's settings file. Input then goes in as Qt
 * events or direct calls, and results are read from the widgets, from the keeper's store, or from
 * the file through Saved(). initTestCase() has to run first, because it redirects the per-user
 * folders for the whole run. Tests that listen to accessibility events share one global list,
 * which Listening empties when it is constructed.
 */
#include "AccessibilityOn.h"
#include "AppSettings.h"
#include "DDayEditWnd.h"
#include "DDayWnd.h"
#include "DDayWndAccessible.h"
#include "EnglishTexts.h"
#include "FileBytes.h"
#include "HeldReadAhead.h"
#include "MessageBox.h"
#include "OwnFolders.h"
#include "PlanFile.h"
#include "PlanKeeper.h"
#include "Reminders.h"
#include "StoreTitles.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolTip>
#include <QScrollArea>
#include <QtTest>

namespace {

// One keeper and its panel on a temporary program folder (no records unless a test adds
// them), with a clock the test can move.
struct Fixture
{
    // The lines are written after `settings` is constructed, so a test that passes them counts on
    // the file being read later, during Start().
    explicit Fixture(const QStringList& iniLines = {})
        : settings(dir.path())
    {
        // Without lines no file is made at all, which is the state of a first run.
        // closeButtonClosesEditorThenSettingsThenPanel depends on it when it checks that
        // wendal.ini does not exist yet.
        if (!iniLines.isEmpty())
            WriteIni(iniLines);
    }

    // Replaces the whole file with one [wendal] section. {"left=40", "top=30"} becomes
    // "[wendal]\nleft=40\ntop=30\n". The bytes are UTF-8, so Korean category names in a Filter
    // line survive.
    void WriteIni(const QStringList& lines)
    {
        QFile file(dir.filePath(QStringLiteral("wendal.ini")));
        // A QVERIFY in a helper normally returns from the helper only: the failure is recorded,
        // but the calling test goes on with its next line.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringLiteral("[wendal]\n") + lines.join(u'\n') + u'\n').toUtf8());
    }

    // A new keeper and panel on the folder, created and shown, as at a program start.
    CDDayWnd& Start()
    {
        // The lambda reads `today` at every call instead of copying it, so a test moves the clock
        // by assigning f.today. It captures `this`, so the Fixture must stay where it was built
        // while the keeper lives.
        return Show(std::make_unique<CPlanKeeper>(settings, [this] { return today; }));
    }
    // The same on the local date, as the program counts: the keeper takes a plan read ahead.
    CDDayWnd& StartOnLocalDate() { return Show(std::make_unique<CPlanKeeper>(settings)); }

    // Takes over the keeper and builds a panel on it. A second call in the same test plays a
    // restart: the old pair goes, while `settings` and the folder stay.
    CDDayWnd& Show(std::unique_ptr<CPlanKeeper> made)
    {
        // The panel holds a reference to the keeper, so it has to go before the next line destroys
        // the old keeper.
        panel.reset();
        keeper = std::move(made);
        panel = std::make_unique<CDDayWnd>(*keeper);
        panel->Create();
        panel->show();
        // Waits until the window system has shown the window, since painting and real input depend
        // on it. The result is dropped on purpose: a time-out does not end the test here, and the
        // checks that follow decide.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(panel.get());
        return *panel;
    }

    // What a later run would read from the folder.
    AppSettings Saved() const
    {
        // A fresh AppSettings loads the file from disk, so a value that was changed only in the
        // fixture's `settings` and not written does not show up here.
        AppSettings saved(dir.path());
        saved.LoadPanelSettings();
        return saved;
    }

    // Puts the record straight into the store, past the keeper's own Add(), which leaves the store
    // with unsaved changes. The keeper must exist, so Start() comes first; the panel may be
    // missing and is then not told.
    void AddItem(const QString& title, const QString& type, int month, int day)
    {
        DDayItem item = YearlyRecord(title, type, month, day);
        keeper->Store().AddItem(item);
        if (panel)
            panel->List().RecordsChanged(); // as the keeper tells it after its own changes
    }

    // The `::` is needed: inside the class the plain name would find this member, which takes no
    // argument.
    QStringList Titles() const { return ::Titles(keeper->Store()); }

    // Member order matters. `settings` is built from dir.path(), so `dir` comes first, and
    // destruction runs backwards: panel, keeper, settings, and last the folder they use.
    QTemporaryDir dir;
    AppSettings settings;
    // The fixed date the tests count from. A record on 11 March is one day away, one on 15 March
    // five. It has no effect on a keeper made by StartOnLocalDate().
    QDate today = QDate(2024, 3, 10);
    std::unique_ptr<CPlanKeeper> keeper;
    std::unique_ptr<CDDayWnd> panel;
};

// Computed from the present width, so the same call works on the full panel and on the folded
// strip. At width 300 the close button is (275, 3, 20 x 16) and its centre (284, 10).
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
    // Taken once, before the press. The panel moves under the pointer during a drag, so mapping
    // again later would add the distance already moved a second time.
    const QPoint globalFrom = panel.mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&panel, &press);
    // A move has no button of its own, hence NoButton, while the held left button stands in the
    // state argument. Without that state the move would look like plain hovering.
    QMouseEvent move(QEvent::MouseMove, from + delta, globalFrom + delta, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    // For the release it is the other way round: the left button is the cause, and no button is
    // held any more.
    QMouseEvent release(QEvent::MouseButtonRelease, from + delta, globalFrom + delta,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &release);
}

// The tests use points such as (10, 10) or (30, 10). They lie in the caption and left of its
// buttons even on the strip, where the leftmost button starts at 200 - 125 = 75, so the double
// click folds or unfolds the panel and presses nothing.
void DoubleClick(CDDayWnd& panel, const QPoint& at)
{
    QTest::mouseDClick(&panel, Qt::LeftButton, Qt::NoModifier, at);
}

// The saved placement as a rectangle.
QRect SavedRect(const AppSettings& saved)
{
    // The saved right and bottom are the edges just past the panel, unlike QRect::right(), which
    // is the last pixel inside. left 40 and right 290 therefore make a width of 250; building the
    // QRect from two corner points would give 251.
    return QRect(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
}

// The available geometry leaves out task bars and docks where the system reports them, so rows
// built from it hold at whatever screen size the tests run.
QRect FreeArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Every control of the open editor that is not hidden, as a rectangle in the panel.
QList<QRect> EditorControlRects(const CDDayWnd& panel)
{
    // The rectangles are in panel coordinates, so that they can be compared with the list's
    // geometry. The editor must be open, as its pointer is used unchecked; VerifyEditorWhole()
    // checks that beforehand.
    QList<QRect> rects;
    // List() is called on a non-const panel, while this helper takes a const one. The cast only
    // serves to read.
    const CDDayEditWnd* editor = const_cast<CDDayWnd&>(panel).List().Editor();
    // Direct children only: the inner widgets of a compound control, such as a combo box, would
    // otherwise count as controls of their own.
    for (const QWidget* control : editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden() is true only for a control that was itself hidden. isVisible() would also
        // drop every control whenever the editor or one of its parents is not shown.
        if (!control->isHidden())
            rects << QRect(control->mapTo(&panel, QPoint(0, 0)), control->size());
    }
    return rects;
}

// The controls lie whole inside the part of the list the panel shows, and the panel on
// its screen.
void VerifyEditorWhole(CDDayWnd& panel)
{
    // Called after the editor is opened. Its checks return only from this helper, so a test that
    // calls it continues after a failure.
    QVERIFY(panel.List().Editor());
    QVERIFY(panel.List().Editor()->isVisible());
    // A list that reaches past the panel's edge is cut to the panel first; otherwise a control
    // could lie inside the list and still be out of sight.
    const QRect shownList = panel.List().geometry().intersected(panel.rect());
    const QList<QRect> controls = EditorControlRects(panel);
    // Keeps the loop below from passing on an empty or nearly empty form, where there would be
    // nothing to find cut off.
    QVERIFY(controls.size() >= 14);
    for (const QRect& control : controls) {
        if (!shownList.contains(control))
            QFAIL(qPrintable(QStringLiteral("control at %1,%2 %3x%4 is cut by the list %5,%6 %7x%8")
                                 .arg(control.x()).arg(control.y()).arg(control.width())
                                 .arg(control.height()).arg(shownList.x()).arg(shownList.y())
                                 .arg(shownList.width()).arg(shownList.height())));
    }
    QVERIFY(FreeArea().contains(panel.geometry()));
}

// Pixels of the caption's text colour in a rectangle of the panel's picture.
int TextPixels(const QImage& image, const QRect& rect)
{
    // Counts bright pixels, those with a grey value above 200, so it suits light text on the dark
    // caption. Softened glyph edges may fall below the limit, which is why callers ask for "more
    // than 10" and not for an exact number.
    int count = 0;
    // QRect::bottom() and right() are the last pixels inside, so both loops include them. An empty
    // rectangle has right() = left() - 1 and counts 0.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += qGray(image.pixel(x, y)) > 200;
    }
    return count;
}

// Pixels of exactly `colour` in a rectangle of a picture.
int PixelsOf(const QImage& image, const QRect& rect, QRgb colour)
{
    // Exact equality covers the alpha byte too, so `colour` has to be given as opaque 0xFF......,
    // and blended edges of letters do not count.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixel(x, y) == colour;
    }
    return count;
}

// Writes a plan of `count` records to `path`; false when it could not be written.
bool WritePlan(const QString& path, int count)
{
    // The months run from 1 to 12 and start again: record 0 is on 1 January, record 11 on 1
    // December, record 12 on 1 January again. All share the category "가족", so a filter on it hides
    // none of them.
    std::vector<DDayItem> records;
    for (int i = 0; i < count; ++i)
        records.push_back(YearlyRecord(QStringLiteral("기념 %1").arg(i), QStringLiteral("가족"),
                                       1 + i % 12, 1));
    return WritePlanDocument(path, records, nullptr);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() before the others.
// A slot with a `_data` partner runs once for each row the partner adds, and the row's values come
// back through QFETCH by column name. The tests share no panel; each run of a slot makes its own
// Fixture.
class TestDDayWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void captionButtonsFollowTheWidth_data();
    void captionButtonsFollowTheWidth();
    void paintsBackgroundFrameAndGrip();
    void aPlanBeingReadIsShownAsLoading();
    void closingWhileLoadingLeavesThePlan();
    void aPlanReadAlreadyIsShownAtOnce();
    void hoverClearsWhenTheCursorLeaves();

    void placementAtStart_data();
    void placementAtStart();
    void placementAndFilterAreSavedAtClose();
    void closeWithoutAMoveSavesTheFirstRunPlace();
    void aPanelMadeAgainShowsWhatTheKeeperHolds();
    void changesAreSavedAtOnce_data();
    void changesAreSavedAtOnce();
    void slidingTransparencyIsSavedWhenLetGo();

    void closeButtonClosesEditorThenSettingsThenPanel();
    void captionButtonsHaveKeysAndTips_data();
    void captionButtonsHaveKeysAndTips();
    void screenReaderSeesTheCaptionButtons();
    void sliderShowsOpacity_data();
    void sliderShowsOpacity();
    void closedPageGivesTheKeysToTheList_data();
    void closedPageGivesTheKeysToTheList();
    void pageOverTheEditorLeavesNoHiddenFocus_data();
    void pageOverTheEditorLeavesNoHiddenFocus();
    void pinIsAToggle_data();
    void pinIsAToggle();
    void captionButtonsSayWhatTheyDo_data();
    void captionButtonsSayWhatTheyDo();
    void filterPressReturnsBeforeTheMenu();
    void filterIsTold_data();
    void filterIsTold();
    void lookIsAppliedAndKept();
    void largeTextGrowsThePanelForItsPage();
    void highContrastCaptionIsReadable();
    void screenshots();
    void settingButtonWhileOpenClosesThePage();

    void pinStartsFromIsTop_data();
    void pinStartsFromIsTop();
    void unpinnedStaysUnpinnedAfterRestart();
    void pressReassertsTopmostOnlyWhilePinnedOrCollapsed();

    void categoryMenuListsAndChecks_data();
    void categoryMenuListsAndChecks();
    void categoryMenuAppliesTheFilter_data();
    void categoryMenuAppliesTheFilter();

    void doubleClickCollapsesAndRestores();
    void foldedAtTheEndUnfoldsToItsSize();
    void settingsOfAFoldedPanel();
    void expandAfterCollapsedStartGivesDefaultSize();
    void dragMovesThePanel();
    void pressOnARowDoesNotDragThePanel();
    void gripDragResizes_data();
    void gripDragResizes();
    void savedSizeBelowTheStripStartsAsTheStrip();
    void windowTypeFollowsTheWindowSystem_data();
    void windowTypeFollowsTheWindowSystem();
    void onWaylandOnlyTheUsersSizeIsSaved();
    void onWaylandWhatCannotBeDoneIsNotOffered();

    void editorFitsAtAnyPanelSize_data();
    void editorFitsAtAnyPanelSize();
    void grownSizeIsNeverSavedAsThePlace();
    void foldWhileEditing();
    void editorOpenedOnTheStripUnfoldsThePanel();

    void captionShowsTheFilter();
    void longFilterNameIsElidedBeforeTheButtons();
    void filterTurnsOffWhenItsLastRecordIsGone_data();
    void filterTurnsOffWhenItsLastRecordIsGone();

    void transparencyToAlpha_data();
    void transparencyToAlpha();
    void transparencyFromFileIsCappedAndSaved();

    void activationAfterADateChangeRecounts();
    void activatingThePanelBringsItsModalBoxBack();
    void aNewDayWaitsForTheOpenEditor();

    void anEditArmsItsAlarm();
    void aClickedReminderOpensItsRecord();


private:
    // A member and not a local of initTestCase(), because QTemporaryDir removes the folder when it
    // is destroyed, and the tests need it to the end of the run.
    QTemporaryDir folders;
};

// A failure in this slot makes Qt Test skip all the tests, so none of them runs with the user's
// own folders in place.
void TestDDayWnd::initTestCase()
{
    // The panel keeps what rang and its lock beside no real folder of the user's.
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
    // Switches QStandardPaths to its separate test locations for the whole process. It has to
    // happen before the first keeper or panel asks for a path.
    QStandardPaths::setTestModeEnabled(true);
}

void TestDDayWnd::captionButtonsFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("first-run width") << 300;
    QTest::newRow("collapsed strip") << 200;
    QTest::newRow("odd width") << 337;
}

void TestDDayWnd::captionButtonsFollowTheWidth()
{
    QFETCH(int, width);
    Fixture f;
    CDDayWnd& panel = f.Start();
    // For the first row this changes nothing, as the panel already starts 300 x 340. In the other
    // two the rectangles checked below must come from handling the resize and not from creation.
    panel.resize(width, 340);

    // `offset` is the distance from the panel's right edge to the button's left edge. The step of
    // 25 is a button of 20 and a gap of 5.
    const struct { int id; int offset; QString text; } expected[] = {
        {CDDayWnd::CLOSE_BUTTON_ID, 25, QStringLiteral("X")},
        {CDDayWnd::PIN_BUTTON_ID, 50, QStringLiteral("△")},
        {CDDayWnd::FILTER_BUTTON_ID, 75, QStringLiteral("F")},
        {CDDayWnd::SETTING_BUTTON_ID, 100, QStringLiteral("S")},
        {CDDayWnd::NEW_BUTTON_ID, 125, QStringLiteral("N")},
    };
    for (const auto& e : expected) {
        // At width 300 the close button starts at 275 and "N" at 175; on the 200 wide strip they
        // start at 175 and 75.
        const QRect rect(width - e.offset, 3, 20, 16);
        QCOMPARE(CDDayWnd::CaptionButtonRect(e.id, width), rect);
        const ButtonEntry* button = panel.Buttons().FindButton(e.id);
        QVERIFY(button);
        QCOMPARE(button->rect, rect);
        QCOMPARE(button->text, e.text);
        // Ties the drawn rectangle to the one that takes clicks: the centre of the expected place
        // must give back the same id.
        QCOMPARE(panel.Buttons().HitTest(rect.center()), e.id);
    }
    // Margins of 5 at the left, right and bottom, and 22 for the caption at the top: at 300 x 340
    // the list is 290 x 313.
    QCOMPARE(panel.List().geometry(), QRect(5, 22, width - 10, 340 - 27));
}

// Walks through the whole time between the panel's appearance and the arrival of the records.
// HeldReadAhead keeps the read from finishing until Release(), so each state in between can be
// checked without racing a thread.
void TestDDayWnd::aPlanBeingReadIsShownAsLoading()
{
    Fixture f({QStringLiteral("Filter=가족")});
    const QString plan = f.settings.PlanFilePath();
    QVERIFY(WritePlan(plan, 3));
    // Kept to prove that nothing writes the plan while its records are still unknown; a save at
    // that moment would replace three records with an empty list.
    const QByteArray before = ReadAll(plan);
    HeldReadAhead read(f.settings.LunarTablePath(), plan);
    CDDayWnd& panel = f.StartOnLocalDate();
    CDDayList& list = panel.List();
    QVERIFY(list.Loading());
    QCOMPARE(QAccessible::queryAccessibleInterface(&list)->text(QAccessible::Description),
             QStringLiteral("불러오는 중…"));

    // Said where the rows go, in the rows' own white, and not as an empty list's hint.
    const QRect slot = *list.GetRowRect(0);
    // The picture is taken while the read is still held, so what stands in the first row's place
    // can only be the loading text.
    const QImage loading = list.grab().toImage();
    QVERIFY(PixelsOf(loading, slot, CDDayList::TEXT_COLOR) > 10);
    QCOMPARE(PixelsOf(loading, slot, CDDayList::NEW_HINT_COLOR), 0);
    // Nothing opens an editor or deletes meanwhile.
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, slot.center());
    QTest::keyClick(&list, Qt::Key_Return);
    QVERIFY(!list.Editor());
    // The panel folds and unfolds meanwhile.
    DoubleClick(panel, QPoint(30, 10));
    // The fold is saved to the settings file at once, although the plan is not there yet: settings
    // and plan are written independently.
    QVERIFY(f.Saved().isMini);
    DoubleClick(panel, QPoint(30, 10));
    QVERIFY(!f.Saved().isMini);
    // The settings page works; what uses the records waits for them.
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    CSettingWnd& page = panel.SettingWnd();
    QVERIFY(!page.ExportButton()->isEnabled());
    QVERIFY(!page.ImportButton()->isEnabled());
    QVERIFY(!page.FeedBox()->isEnabled());
    // The slider shows opacity and the file keeps transparency, so 70 here is 30 there.
    page.Slider()->setValue(70); // the opacity
    QCOMPARE(f.Saved().transparency, 30);
    QCOMPARE(f.Saved().filter, QStringLiteral("가족")); // the category shown, not yet known
    // The settings file has been written several times by now; the plan still has to be byte for
    // byte the same.
    QCOMPARE(ReadAll(plan), before);

    read.Release();
    // The records are handed over through the event loop, so the list leaves its loading state
    // some turns after Release() and not inside it.
    QTRY_VERIFY(!list.Loading());
    QVERIFY(page.ExportButton()->isEnabled());
    QVERIFY(page.ImportButton()->isEnabled());
    QVERIFY(page.FeedBox()->isEnabled());
    // All three show although the filter from the settings file is on, because WritePlan() gives
    // every record the category "가족".
    QCOMPARE(list.Store()->GetCount(), 3u);
    QCOMPARE(QAccessible::queryAccessibleInterface(&list)->text(QAccessible::Description),
             QString());
    // The page closed, the list shows the records, and its paint starts the reminders.
    page.ConfirmButton()->click();
    QTRY_VERIFY(!panel.IsSettingOpen());
    // The reminders start from the list's paint, which cannot happen while the settings page
    // covers the list. That is why this check follows the closing of the page.
    QTRY_VERIFY(f.keeper->RemindersStarted());
    QVERIFY(PixelsOf(list.grab().toImage(), slot, CDDayList::DATE_COLOR) > 10); // a row's date
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    QVERIFY(list.Editor());
}

// A panel closed before its records arrive must leave the plan file alone, neither saving the
// empty store over it nor merging a copy into it.
void TestDDayWnd::closingWhileLoadingLeavesThePlan()
{
    Fixture f;
    const QString plan = f.settings.PlanFilePath();
    QVERIFY(WritePlan(plan, 2));
    const QByteArray before = ReadAll(plan);
    // A copy whose merge would write the plan, had the records been taken.
    const QString copy =
        QDir(f.settings.DataDir()).filePath(QStringLiteral("wendal.sync-conflict-1.xml"));
    // Three records against the plan's two: a merge would therefore change the bytes compared at
    // the end.
    QVERIFY(WritePlan(copy, 3));
    HeldReadAhead read(f.settings.LunarTablePath(), plan);
    CDDayWnd& panel = f.StartOnLocalDate();
    QVERIFY(f.keeper->Loading());
    // The order is the point of the test: the panel closes first, and only then may the read
    // finish.
    QVERIFY(panel.close());
    read.Release();
    // Both waits are needed before the comparison. The first lets the read come to its end, the
    // second runs whatever was queued in the event loop, so a late write would already have
    // happened.
    QVERIFY(WaitForReadAheadEnd());
    QCoreApplication::processEvents(); // what taking the records would have queued
    QCOMPARE(ReadAll(plan), before);
    QVERIFY(f.keeper->Store().AllItems().empty());
}

void TestDDayWnd::aPlanReadAlreadyIsShownAtOnce()
{
    Fixture f;
    const QString plan = f.settings.PlanFilePath();
    QVERIFY(WritePlan(plan, 3));
    HeldReadAhead read(f.settings.LunarTablePath(), plan);
    read.Release();
    // The read has to be over before the panel starts; otherwise the panel could come up in its
    // loading state and the test would check something else.
    QVERIFY(WaitForReadAheadEnd());
    // Changed since: what is shown is what was read ahead, not read again.
    QVERIFY(WritePlan(plan, 5));
    // No loading state for a moment: the records are there from the first paint.
    CDDayWnd& panel = f.StartOnLocalDate();
    QVERIFY(!f.keeper->Loading());
    QVERIFY(!panel.List().Loading());
    // Three is the count at the time of the read ahead; five would mean that the file was read
    // again at the start.
    QCOMPARE(panel.List().Store()->GetCount(), 3u);
}

void TestDDayWnd::paintsBackgroundFrameAndGrip()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    const QImage image = panel.grab().toImage();
    // On a first run these are 300 and 340. As sizes they lie one past the last pixel, so the
    // right column is r - 1 and the bottom row b - 1.
    const int r = panel.width();
    const int b = panel.height();

    QCOMPARE(image.pixel(0, 0), CDDayWnd::FRAME_COLOR);
    QCOMPARE(image.pixel(r - 1, b / 2), CDDayWnd::FRAME_COLOR);
    // One row below the frame and inside the left margin of 5 pixels, which the list does not
    // cover: here the gradient still has its first colour.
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
    // The move may reach the panel only through the window system, hence the waiting check. The
    // leave event below is sent directly and can be checked at once.
    QTRY_VERIFY(panel.Buttons().FindButton(CDDayWnd::CLOSE_BUTTON_ID)->hover);

    QEvent leave(QEvent::Leave);
    // The pointer itself stays over the button; only the event says that it left. The highlight
    // therefore has to be cleared by the event and not by looking at the cursor's position.
    QApplication::sendEvent(&panel, &leave);
    QVERIFY(!panel.Buttons().FindButton(CDDayWnd::CLOSE_BUTTON_ID)->hover);
}

// The rows sort saved placements into those used as they stand and those replaced by the first-run
// rectangle. What decides is whether the caption can still be reached with the mouse.
void TestDDayWnd::placementAtStart_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QRect>("expected");
    const QRect firstRun(300, 50, 300, 340);
    const QRect free = FreeArea();
    // Turns a rectangle into the four lines of the file. The rows that depend on the screen's size
    // need it, as their numbers are known only at run time.
    const auto ini = [](const QRect& r) {
        return QStringList{QStringLiteral("left=%1").arg(r.x()), QStringLiteral("top=%1").arg(r.y()),
                           QStringLiteral("width=%1").arg(r.width()),
                           QStringLiteral("height=%1").arg(r.height())};
    };
    QTest::newRow("no file") << QStringList() << firstRun;
    QTest::newRow("saved on screen")
        << QStringList{"left=40", "top=30", "width=250", "height=280"} << QRect(40, 30, 250, 280);
    // On a screen that begins at x 0, the leftmost caption button stands at -100 + 125 = 25. All
    // five buttons and a piece of the drag area stay in reach, so the place is kept.
    QTest::newRow("partly off the screen's left edge")
        << QStringList{"left=-100", "top=30", "width=250", "height=280"}
        << QRect(-100, 30, 250, 280);
    QTest::newRow("zero width is none saved")
        << QStringList{"left=40", "top=30", "width=0", "height=280"} << firstRun;
    QTest::newRow("on a screen that is gone")
        << QStringList{"left=20000", "top=15000", "width=250", "height=280"} << firstRun;
    // left 400 and width -250 would put the right edge at 150. Such a size counts as none saved,
    // and the place that came with it is dropped too.
    QTest::newRow("negative size")
        << QStringList{"left=400", "top=300", "width=-250", "height=-280"} << firstRun;
    // Only what can be grabbed counts: the caption's buttons and some of its drag area.
    const QRect corner(free.right() - 9, free.bottom() - 9, 250, 280);
    QTest::newRow("a corner on the screen") << ini(corner) << firstRun;
    // 101 columns of the panel remain on the screen, but at width 250 the first button begins at
    // 125, so not one button could be clicked.
    const QRect buttonsOff(free.right() - 100, free.top() + 40, 250, 280);
    QTest::newRow("buttons off the right edge") << ini(buttonsOff) << firstRun;
    // The buttons take rows 3 to 18 of the panel, and the first 10 rows are above the screen here,
    // so they are cut.
    const QRect captionAbove(free.left() + 40, free.top() - 10, 250, 280);
    QTest::newRow("caption above the top") << ini(captionAbove) << firstRun;
    // 31 rows remain on the screen, enough for the caption's 22. The body may lie below the edge,
    // because the panel can be pulled up by its caption.
    const QRect bodyBelow(free.left() + 40, free.bottom() - 30, 250, 280);
    QTest::newRow("caption on, body below the bottom") << ini(bodyBelow) << bodyBelow;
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
    QCOMPARE(f.keeper->Store().FilterText(), QStringLiteral("가족"));
    // Moved by the program and not by a drag, so the new place reaches the file through the close
    // that follows.
    panel.move(60, 70);
    QVERIFY(panel.close());

    AppSettings saved = f.Saved();
    // Only the corner changes to (60, 70); the size stays the 250 x 280 from the file.
    QCOMPARE(QRect(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top),
             QRect(60, 70, 250, 280));
    QCOMPARE(saved.filter, QStringLiteral("가족"));

    // The filter off: an empty Filter, not "전체".
    CDDayWnd& again = f.Start();
    again.ApplyMenuCommand(CDDayWnd::MENU_ALL_COMMAND);
    QVERIFY(again.close());
    QCOMPARE(f.Saved().filter, QString());
}

void TestDDayWnd::closeWithoutAMoveSavesTheFirstRunPlace()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    // With neither an editor nor the settings page open, the button closes the panel itself.
    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.isVisible());
    QCOMPARE(SavedRect(f.Saved()), CDDayWnd::FIRST_RUN_RECT);
}

void TestDDayWnd::aPanelMadeAgainShowsWhatTheKeeperHolds()
{
    Fixture f({"left=40", "top=30", "width=250", "height=280"});
    CDDayWnd& first = f.Start();
    f.AddItem(QStringLiteral("a"), QStringLiteral("가족"), 5, 1);
    first.move(60, 70);

    // A new panel for the same run (the window system changed): nothing is read again over
    // what this run holds, and the panel goes where the last one was.
    f.panel.reset();
    // Built by hand and not through Show(), which would put a new keeper in place as well. The old
    // panel is gone by now, so the keeper serves one panel at a time.
    f.panel = std::make_unique<CDDayWnd>(*f.keeper);
    f.panel->Create();
    QCOMPARE(f.panel->geometry(), QRect(60, 70, 250, 280));
    QCOMPARE(f.Titles(), QStringList{"a"});
    // Still unsaved, so the record was neither dropped nor replaced by a fresh read of the folder
    // while the panels changed.
    QVERIFY(f.keeper->Store().HasUnsavedChanges());
}

// The string in each row only picks a branch in the test below; it is not a command of the panel.
void TestDDayWnd::changesAreSavedAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("drag ends") << "drag";
    QTest::newRow("resize ends") << "resize";
    QTest::newRow("pin") << "pin";
    QTest::newRow("filter") << "filter";
    QTest::newRow("transparency by key") << "transparency";
    QTest::newRow("collapse") << "collapse";
    QTest::newRow("expand") << "expand";
    QTest::newRow("start with the system") << "start on";
    QTest::newRow("tray icon off") << "tray off";
}

// A logout or a kill must not lose what the user set: each change is in the file before the
// panel closes.
void TestDDayWnd::changesAreSavedAtOnce()
{
    QFETCH(QString, change);
    Fixture f({"left=40", "top=30", "width=320", "height=400", "IsTop=1", "Transparency=5"});
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("a"), QStringLiteral("가족"), 5, 1);
    // A point in the caption left of all the buttons, used for dragging as well as for the double
    // click.
    const QPoint surface(10, 10);
    if (change == "drag") {
        Drag(panel, surface, QPoint(30, 20));
        // (40, 30) moved by (30, 20) is (70, 50). Saved() reads the file while the panel is still
        // open, so the end of the drag must have written it.
        QCOMPARE(SavedRect(f.Saved()), QRect(70, 50, 320, 400));
    } else if (change == "resize") {
        Drag(panel, QPoint(panel.width() - 2, panel.height() - 2), QPoint(-20, 15));
        // The grip is held 2 pixels inside the corner. 320 - 20 and 400 + 15 give 300 x 415, and
        // the corner at (40, 30) stays.
        QCOMPARE(SavedRect(f.Saved()), QRect(40, 30, 300, 415));
    } else if (change == "pin") {
        Click(panel, CDDayWnd::PIN_BUTTON_ID);
        QCOMPARE(f.Saved().isTop, false);
    } else if (change == "filter") {
        // There is one record, so the first category in the menu is its "가족".
        panel.ApplyMenuCommand(CDDayWnd::MENU_FIRST_TYPE_COMMAND);
        QCOMPARE(f.Saved().filter, QStringLiteral("가족"));
    } else if (change == "transparency") {
        Click(panel, CDDayWnd::SETTING_BUTTON_ID);
        QSlider* slider = panel.SettingWnd().Slider();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(f.Saved().transparency, 100 - slider->value());
        // The stored transparency 5 is shown as 95. Without this check a key that moved nothing
        // would pass, since 100 - 95 is what the file already held.
        QVERIFY(slider->value() != 95);
    } else if (change == "collapse") {
        DoubleClick(panel, surface);
        const AppSettings saved = f.Saved();
        QVERIFY(saved.isMini);
        // The folded rectangle is what is saved as the place: the same corner with the strip's 200
        // x 22.
        QCOMPARE(SavedRect(saved), QRect(40, 30, 200, 22));
    } else if (change == "expand") {
        DoubleClick(panel, surface);
        DoubleClick(panel, surface);
        const AppSettings saved = f.Saved();
        QVERIFY(!saved.isMini);
        // After folding and unfolding, the file has the full size again and no trace of the strip.
        QCOMPARE(SavedRect(saved), QRect(40, 30, 320, 400));
    } else if (change == "start on" || change == "tray off") {
        Click(panel, CDDayWnd::SETTING_BUTTON_ID);
        CSettingWnd& page = panel.SettingWnd();
        if (change == "start on")
            page.CheckBox()->setChecked(true);
        else
            page.TrayBox()->setChecked(false);
        // The two check boxes are set first and the page is confirmed after that; the file is
        // looked at only once the page has closed.
        page.ConfirmButton()->click();
        QTRY_VERIFY(!panel.IsSettingOpen());
        AppSettings saved = f.Saved();
        if (change == "start on") {
            QVERIFY(saved.startOn);
            // Takes back the start entry that confirming the page may have made, so that it does
            // not outlast the test.
            saved.RemoveAutoStartEntry();
        } else {
            QVERIFY(!saved.trayIcon);
        }
    }
    // The panel was never closed, so none of the saves above can have come from the saving at
    // close.
    QVERIFY(panel.isVisible());
}

void TestDDayWnd::slidingTransparencyIsSavedWhenLetGo()
{
    Fixture f({"Transparency=5"});
    CDDayWnd& panel = f.Start();
    // The slider is made only when the page is first opened; letting it go still saves.
    QVERIFY(!panel.SettingWnd().Slider());
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QSlider* slider = panel.SettingWnd().Slider();
    // Stands for a mouse holding the handle. As long as it is down, new values are applied but not
    // written, which spares the file a write at every step.
    slider->setSliderDown(true);
    slider->setValue(60);                     // the opacity
    // Opacity 60 is transparency 40, and (100 - 40) * 255 / 100 = 153.
    QCOMPARE(panel.Alpha(), 153);             // applied at once
    QCOMPARE(f.Saved().transparency, 5);      // not written at every step
    // Letting go is what saves, though the value does not change at that moment; a handler for
    // value changes alone would miss it.
    slider->setSliderDown(false);
    QCOMPARE(f.Saved().transparency, 40);
}

void TestDDayWnd::captionButtonsHaveKeysAndTips_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("tip");
    QTest::newRow("N") << CDDayWnd::NEW_BUTTON_ID << "새 기념일 (Ctrl+N)";
    QTest::newRow("S") << CDDayWnd::SETTING_BUTTON_ID << "설정 (Ctrl+,)";
    QTest::newRow("F") << CDDayWnd::FILTER_BUTTON_ID << "분류 필터 (Ctrl+F)";
    QTest::newRow("pin") << CDDayWnd::PIN_BUTTON_ID << "항상 위 (Ctrl+T)";
    QTest::newRow("X") << CDDayWnd::CLOSE_BUTTON_ID << "닫기 (Ctrl+Q)";
}

void TestDDayWnd::captionButtonsHaveKeysAndTips()
{
    QFETCH(int, id);
    QFETCH(QString, tip);
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 3, 20);
    // Pointing at the button shows its tip.
    QHelpEvent help(QEvent::ToolTip, Centre(id, panel), panel.mapToGlobal(Centre(id, panel)));
    QCoreApplication::sendEvent(&panel, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    // Without this the tip would remain, and the next row could find the old one visible.
    QToolTip::hideText();

    // Its key does what a click does.
    const QKeySequence key = CDDayWnd::CaptionButtonKey(id);
    // The check of the menu is queued before the key is sent. If the menu holds its own event loop
    // inside the key press, nothing after keySequence() would run until the menu closes.
    if (id == CDDayWnd::FILTER_BUTTON_ID) {
        // The menu opens below the button; Escape closes it.
        QTimer::singleShot(0, [&panel] {
            // QVERIFY leaves only the lambda here, not the test around it.
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 2); // 전체 and 생일
            QVERIFY(menu->geometry().top() >= panel.mapToGlobal(QPoint(0, 0)).y());
            menu->close();
        });
    }
    QTest::keySequence(&panel, key);
    // The filter has no case, because its check already ran in the timer above.
    switch (id) {
    case CDDayWnd::NEW_BUTTON_ID:
        QVERIFY(panel.List().Editor());
        break;
    case CDDayWnd::SETTING_BUTTON_ID:
        QVERIFY(panel.IsSettingOpen());
        break;
    case CDDayWnd::PIN_BUTTON_ID:
        // The fixture has no settings file and the panel starts pinned by default, so one press
        // takes the pin off.
        QVERIFY(!panel.Buttons().IsButtonChecked(CDDayWnd::PIN_BUTTON_ID));
        break;
    case CDDayWnd::CLOSE_BUTTON_ID:
        QTRY_VERIFY(!panel.isVisible());
        break;
    }
}

void TestDDayWnd::screenReaderSeesTheCaptionButtons()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(window);
    QStringList names;
    // Children come in the order the buttons stand from left to right: new, settings, filter, pin,
    // close. Index 3 is the pin, the only one with a different role.
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* button = window->child(i);
        QVERIFY(button);
        // The pin is a toggle: a check box to Qt's bridge.
        QCOMPARE(button->role(), i == 3 ? QAccessible::CheckBox : QAccessible::Button);
        names << button->text(QAccessible::Name);
    }
    QCOMPARE(names, QStringList({"새 기념일", "설정", "분류 필터", "항상 위", "닫기"}));
    // The list comes after them.
    QCOMPARE(window->child(5), QAccessible::queryAccessibleInterface(&panel.List()));
    QAccessibleInterface* pin = window->child(3);
    QVERIFY(pin->state().checkable);
    QVERIFY(pin->state().checked);
    // The press goes through the accessible interface alone, as an assistive tool would do it,
    // with no mouse event.
    pin->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!pin->state().checked);
    // The name stays the same in both states. The state is told separately, and a name that
    // changed with it would say it twice.
    QCOMPARE(pin->text(QAccessible::Name), QStringLiteral("항상 위"));
    // Child 0 is the "N" button, and its action has to do the same as a click: open the editor.
    window->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(panel.List().Editor());
}

// Each press of the close button takes away one layer: first the editor, then the settings page,
// and the panel only when neither is left. A press too many therefore does not cost a half-filled
// form together with the panel.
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
    // Opening and closing the page changed no setting, so nothing has been written yet; the file
    // appears with the real close below.
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("wendal.ini"))));

    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.isVisible());
    QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("wendal.ini"))));
}

// The settings button opens and closes the page; a press that opens it may go on to drag.
void TestDDayWnd::settingButtonWhileOpenClosesThePage()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    const QPoint before = panel.pos();
    // Press and move start on the button. The press opens the page, and the same press still moves
    // the panel by (15, 25).
    Drag(panel, Centre(CDDayWnd::SETTING_BUTTON_ID, panel), QPoint(15, 25));
    QCOMPARE(panel.pos(), before + QPoint(15, 25));
    QVERIFY(panel.IsSettingOpen());
    panel.SettingWnd().Slider()->setValue(50);
    // 50 * 255 / 100 is 127.5, cut to 127.
    QCOMPARE(panel.Alpha(), 127);

    Drag(panel, Centre(CDDayWnd::SETTING_BUTTON_ID, panel), QPoint(15, 25));
    QVERIFY(!panel.IsSettingOpen());
    QCOMPARE(panel.pos(), before + QPoint(15, 25)); // no drag: the press closed the page

    // Opened again, the page starts from the transparency now in force.
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    // Both scales meet at 50: opacity 50 is transparency 50, so the slider returns to where it was
    // left.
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
    // The pointer is kept over the click below, so the test relies on the entry being changed in
    // place and not rebuilt.
    const ButtonEntry* pin = panel.Buttons().FindButton(CDDayWnd::PIN_BUTTON_ID);
    QCOMPARE(pin->text, text);
    QCOMPARE(pin->checked, bool(isTop));
    QCOMPARE(panel.PanelWindow().IsTopmost(), bool(isTop));

    Click(panel, CDDayWnd::PIN_BUTTON_ID);
    QCOMPARE(pin->text, textAfterClick);
    QCOMPARE(pin->checked, !isTop);
    QCOMPARE(panel.PanelWindow().IsTopmost(), !isTop);
    // The value in memory is compared here; that it also reaches the file is checked in
    // changesAreSavedAtOnce.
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
    // The new panel has to take the state from the saved setting; the default would be pinned
    // again.
    QCOMPARE(again.Buttons().FindButton(CDDayWnd::PIN_BUTTON_ID)->text, CDDayWnd::UNPINNED_TEXT);
    QVERIFY(!again.PanelWindow().IsTopmost());
}

void TestDDayWnd::pressReassertsTopmostOnlyWhilePinnedOrCollapsed()
{
    Fixture f({"IsTop=0"});
    CDDayWnd& panel = f.Start();
    const QPoint surface(10, 10);
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, surface);
    // A press on an unpinned panel that is not folded must not lift it over the other windows.
    QVERIFY(!panel.PanelWindow().IsTopmost());

    DoubleClick(panel, surface);
    // The folded strip stays on top even without the pin; unfolding gives the decision back to the
    // pin, which is off here.
    QVERIFY(panel.PanelWindow().IsTopmost());
    DoubleClick(panel, surface);
    QVERIFY(!panel.PanelWindow().IsTopmost());
}

void TestDDayWnd::categoryMenuListsAndChecks_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("no filter") << QString() << QStringList{"전체"};
    QTest::newRow("one category") << QStringLiteral("친구") << QStringList{"친구"};
    // "가" is only the beginning of "가족". A comparison by prefix would check that entry, though the
    // filter names a different category.
    QTest::newRow("exact, not a prefix") << QStringLiteral("가") << QStringList();
    QTest::newRow("a category that is gone") << QStringLiteral("회사") << QStringList();
}

void TestDDayWnd::categoryMenuListsAndChecks()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, checked);
    Fixture f({QStringLiteral("Filter=") + filter});
    CDDayWnd& panel = f.Start();
    // Four records in three categories, added out of order and with "가족" twice, so the menu has to
    // sort them and list each one once.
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
    // "R&D" is written with a doubled ampersand, because QAction takes a single one as the mark of
    // a shortcut letter and would not show it.
    QCOMPARE(texts, (QStringList{"전체", "R&&D", "가족", "친구"}));
    // 100 is the entry for all; the categories follow from 101 in the order of the menu, so a
    // command's number is the category's index plus 101.
    QCOMPARE(commands, (QList<int>{100, 101, 102, 103}));
    QCOMPARE(checkedTexts, checked);
}

void TestDDayWnd::categoryMenuAppliesTheFilter_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("filterOn");
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QStringList>("titles");
    // The titles stand in the order of the days left from 10 March: a on the 11th, b on the 15th,
    // c on the 20th.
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
    // Scrolled to the last of three rows, so that the reset at the end has something to undo.
    QCOMPARE(panel.List().firstVisible, 2);

    const std::unique_ptr<QMenu> menu = panel.BuildCategoryMenu();
    menu->actions().at(action)->trigger();
    QCOMPARE(f.keeper->Store().FilterOn(), filterOn);
    QCOMPARE(f.keeper->Store().FilterText(), filterText);
    QCOMPARE(f.Titles(), titles);
    // With the old position kept, a filter that leaves one or two rows would show an empty list.
    QCOMPARE(panel.List().firstVisible, 0);
}

void TestDDayWnd::doubleClickCollapsesAndRestores()
{
    Fixture f({"left=40", "top=30", "width=320", "height=400"});
    CDDayWnd& panel = f.Start();
    DoubleClick(panel, QPoint(10, 10));
    // Folding keeps the top left corner and cuts the size to 200 x 22; unfolding has to find 320 x
    // 400 again.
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

// Folded when the run ends: the strip is what the Windows version reads, and the size the user
// gave the panel is what it unfolds to at the next start.
void TestDDayWnd::foldedAtTheEndUnfoldsToItsSize()
{
    Fixture f({"left=40", "top=30", "width=320", "height=400"});
    CDDayWnd& panel = f.Start();
    DoubleClick(panel, QPoint(10, 10));
    QVERIFY(panel.close());
    const AppSettings saved = f.Saved();
    QCOMPARE(QSize(saved.right - saved.left, saved.bottom - saved.top), QSize(200, 22));
    // The strip takes the place of the size in the usual keys, so the real size is kept in two
    // keys of its own.
    QCOMPARE(QSize(saved.unfoldedWidth, saved.unfoldedHeight), QSize(320, 400));

    CDDayWnd& again = f.Start();
    QCOMPARE(again.geometry(), QRect(40, 30, 200, 22));
    DoubleClick(again, QPoint(10, 10));
    QCOMPARE(again.geometry(), QRect(40, 30, 320, 400));
    // Unfolded, the Windows version's keys hold the size again, and ours are gone.
    QVERIFY(again.close());
    // 0 stands for no separate size: an unfolded panel has its real size in the usual keys.
    QCOMPARE(f.Saved().unfoldedWidth, 0);
    QCOMPARE(f.Saved().right - f.Saved().left, 320);
}

// S on the strip unfolds it for the page; folding and unfolding again shows what was open,
// and a second start's raise (or the tray's click) unfolds a folded panel.
void TestDDayWnd::settingsOfAFoldedPanel()
{
    Fixture f({"left=40", "top=30", "width=320", "height=400"});
    CDDayWnd& panel = f.Start();
    DoubleClick(panel, QPoint(10, 10));
    // On the strip the settings button starts at 200 - 100 = 100; the click takes its place from
    // the present width.
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QCOMPARE(panel.size(), QSize(320, 400));
    QVERIFY(panel.IsSettingOpen());
    // The page lies exactly where the list lies, so it has to follow the unfolded size. Laid out
    // at the strip's 22 rows it would have no height, which the next check excludes.
    QCOMPARE(panel.SettingWnd().geometry(), panel.List().geometry());
    QVERIFY(panel.SettingWnd().height() > 100);

    DoubleClick(panel, QPoint(10, 10));
    DoubleClick(panel, QPoint(10, 10));
    QVERIFY(panel.IsSettingOpen());
    QCOMPARE(panel.SettingWnd().geometry(), panel.List().geometry());

    Click(panel, CDDayWnd::CLOSE_BUTTON_ID); // closes the page, not the panel
    QVERIFY(!panel.IsSettingOpen());
    QVERIFY(panel.List().isVisible());

    DoubleClick(panel, QPoint(10, 10));
    // Called by its name through the meta-object system. The method must stay invokable under this
    // name and without arguments, or the call returns false.
    QVERIFY(QMetaObject::invokeMethod(&panel, "BringForward"));
    QCOMPARE(panel.size(), QSize(320, 400));
    QVERIFY(!f.settings.isMini);
}

void TestDDayWnd::expandAfterCollapsedStartGivesDefaultSize()
{
    // The file holds the strip's size and IsMini but no unfolded size, so there is nothing to go
    // back to except the first-run size. The saved corner (40, 30) is kept.
    Fixture f({"left=40", "top=30", "width=200", "height=22", "IsMini=1", "IsTop=0"});
    CDDayWnd& panel = f.Start();
    QCOMPARE(panel.size(), QSize(200, 22));
    // On top although IsTop is 0, because the panel starts folded. After unfolding, IsTop counts
    // again.
    QVERIFY(panel.PanelWindow().IsTopmost());

    DoubleClick(panel, QPoint(10, 10));
    QCOMPARE(panel.geometry(), QRect(40, 30, 300, 340));
    QVERIFY(!panel.PanelWindow().IsTopmost());
}

void TestDDayWnd::dragMovesThePanel()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    Drag(panel, QPoint(20, 10), QPoint(37, -21));
    // (300, 50) moved by (37, -21) is (337, 29).
    QCOMPARE(panel.geometry(), QRect(337, 29, 300, 340));
    QVERIFY(!panel.PanelWindow().IsDragging());
    QCOMPARE(panel.PanelWindow().Mode(), CPanelWindow::MouseIdle);
}

void TestDDayWnd::pressOnARowDoesNotDragThePanel()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("a"), QString(), 5, 1);
    CDDayList& list = panel.List();
    const QRect row = *list.GetRowRect(0);
    const QPoint from = row.topLeft() + QPoint(20, 20);
    // 0 means that no button lies under the point. A press on a row's edit button would take
    // another way through the list.
    QVERIFY(list.Buttons().HitTest(from) == 0); // not the edit button
    const QPoint globalFrom = list.mapToGlobal(from);
    const QPoint delta(40, 30);

    // The list lets presses and moves it does not use travel up to the panel.
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&list, &press);
    // Checked straight after the press, since a drag begun here would carry the panel along with
    // the move that follows.
    QVERIFY(!panel.PanelWindow().IsDragging());
    QMouseEvent move(QEvent::MouseMove, from + delta, globalFrom + delta, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + delta, globalFrom + delta,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&list, &release);

    QCOMPARE(panel.geometry(), CDDayWnd::FIRST_RUN_RECT);
    // The release comes 40 right and 30 down from the press, and it opens no editor for the row.
    QVERIFY(!list.Editor());
}

void TestDDayWnd::gripDragResizes_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QSize>("size");
    // 300 + 40 and 340 + 60.
    QTest::newRow("larger") << QPoint(40, 60) << QSize(340, 400);
    // Never smaller than the collapsed strip, however far past the top-left corner.
    QTest::newRow("smaller than the strip") << QPoint(-290, -335) << QSize(200, 22);
    // The plain sum would be negative, 300 - 700 = -400; both sides stop at the strip's size.
    QTest::newRow("past the top-left corner") << QPoint(-700, -600) << QSize(200, 22);
}

void TestDDayWnd::gripDragResizes()
{
    QFETCH(QPoint, delta);
    QFETCH(QSize, size);
    Fixture f;
    CDDayWnd& panel = f.Start();
    const QPoint grip(panel.width() - 2, panel.height() - 2);
    QVERIFY(panel.InResizeGrip(grip));
    // Six pixels from the right edge is already outside, even though the point is as close to the
    // bottom as the one above.
    QVERIFY(!panel.InResizeGrip(QPoint(panel.width() - 6, panel.height() - 2)));

    Drag(panel, grip, delta);
    // The top left corner stays at (300, 50) even when the pointer goes far past it: the size
    // stops, and the panel is not pushed along.
    QCOMPARE(panel.geometry(), QRect(QPoint(300, 50), size));
    QVERIFY(panel.isVisible());
    // Back the other way, the grip is under the pointer again: measured from the press.
    Drag(panel, QPoint(panel.width() - 2, panel.height() - 2), QPoint(50, 60));
    // From the strip's 200 x 22 this gives 250 x 82. The part of the earlier drag that went below
    // the minimum is not carried over.
    QCOMPARE(panel.size(), size + QSize(50, 60));
}

void TestDDayWnd::savedSizeBelowTheStripStartsAsTheStrip()
{
    Fixture f({"left=40", "top=30", "width=10", "height=5"});
    // 10 x 5 is small but not empty, so it counts as saved: the corner is kept and the size raised
    // to the strip's. A width of 0 gives the first-run place instead.
    QCOMPARE(f.Start().geometry(), QRect(40, 30, 200, 22));
}

void TestDDayWnd::windowTypeFollowsTheWindowSystem_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<int>("type");
    QTest::newRow("X") << "xcb" << false << int(Qt::Tool);
    QTest::newRow("XWayland") << "xcb" << true << int(Qt::Window);
    QTest::newRow("Wayland") << "wayland" << true << int(Qt::Tool);
}

// A tool window on plain X and Wayland; on XWayland a plain one, which weston's X window
// manager gives the keyboard and whose message boxes it survives.
void TestDDayWnd::windowTypeFollowsTheWindowSystem()
{
    QFETCH(QString, platform);
    QFETCH(bool, waylandSession);
    QFETCH(int, type);
    // Replaces the detected window system for the whole process, so it has to be set before the
    // panel is made.
    CPlatform::SetCurrentForTest(CPlatform::WindowControlOf(platform, waylandSession));
    // Runs at every way out, including the early return of a failed check, so the replacement does
    // not reach the next row or test.
    const auto restore = qScopeGuard([] { CPlatform::SetCurrentForTest(std::nullopt); });
    Fixture f;
    CDDayWnd& panel = f.Start();
    QCOMPARE(int(panel.windowType()), type);
    QVERIFY(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// A compositor that lays the panel out (sway tiles it over the screen, a maximised state) does
// not choose its size for the next start; the grip and the fold are the user's.
void TestDDayWnd::onWaylandOnlyTheUsersSizeIsSaved()
{
    CPlatform::SetCurrentForTest(CPlatform::WindowControlOf(QStringLiteral("wayland"), true));
    const auto restore = qScopeGuard([] { CPlatform::SetCurrentForTest(std::nullopt); });
    Fixture f({"left=420", "top=160", "width=320", "height=360"});
    CDDayWnd& panel = f.Start();
    // A resize that does not come from the grip or the fold stands for the compositor's layout.
    panel.resize(1276, 691);
    // Asks for a write even though the user changed nothing, to show that the size given from
    // outside is left out and not merely unwritten.
    panel.PanelWindow().SaveSettings(CPanelWindow::SaveWhen::Always);
    QCOMPARE(SavedRect(f.Saved()), QRect(420, 160, 320, 360));

    // Folded and unfolded: to the user's size, which the folded panel keeps saved.
    DoubleClick(panel, QPoint(20, 10));
    QCOMPARE(f.Saved().unfoldedWidth, 320);
    QCOMPARE(f.Saved().unfoldedHeight, 360);
    DoubleClick(panel, QPoint(20, 10));
    // Unfolding goes back to the user's 320 x 360 and not to the 1276 x 691 the panel had just
    // before it was folded.
    QCOMPARE(panel.size(), QSize(320, 360));

    Drag(panel, QPoint(panel.width() - 2, panel.height() - 2), QPoint(30, 20));
    QVERIFY(panel.close());
    // 320 + 30 and 360 + 20. A drag of the grip is the user's choice and is saved, while the place
    // stays as it was read.
    QCOMPARE(SavedRect(f.Saved()), QRect(420, 160, 350, 380));
}

// Neither staying on top nor translucency is possible there: the tray does not claim the one,
// the slider is disabled and says why.
void TestDDayWnd::onWaylandWhatCannotBeDoneIsNotOffered()
{
    CPlatform::SetCurrentForTest(CPlatform::WindowControlOf(QStringLiteral("wayland"), true));
    const auto restore = qScopeGuard([] { CPlatform::SetCurrentForTest(std::nullopt); });
    Fixture f({"IsTop=1", "TrayIcon=1"});
    CDDayWnd& panel = f.Start();
    QVERIFY(panel.Tray());
    const QAction* top = panel.Tray()->Action(CTrayIcon::Command::StayOnTop);
    // IsTop is 1 in the file, yet the entry is unchecked: it shows what the window system allows
    // and not what was wished for.
    QVERIFY(!top->isChecked());
    QVERIFY(!top->isEnabled());

    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    QVERIFY(!panel.SettingWnd().Slider()->isEnabled());
    QVERIFY(!panel.SettingWnd().Slider()->toolTip().isEmpty());
}

void TestDDayWnd::editorFitsAtAnyPanelSize_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("record"); // -1: a new one
    const QRect free = FreeArea();
    QTest::newRow("first run, new") << CDDayWnd::FIRST_RUN_RECT << -1;
    QTest::newRow("first run, edit") << CDDayWnd::FIRST_RUN_RECT << 0;
    // 120 rows are too few for the form, so the panel has to grow when the editor opens and go
    // back afterwards.
    QTest::newRow("small") << QRect(60, 40, 200, 120) << 0;
    // -299 and -339 put the last column and row of a 300 x 340 panel exactly on the edge of the
    // free area, so growing has to go up and left as well.
    QTest::newRow("at the screen's bottom right")
        << QRect(free.right() - 299, free.bottom() - 339, 300, 340) << -1;
    QTest::newRow("larger than needed") << QRect(40, 30, 400, 420) << 0;
}

void TestDDayWnd::editorFitsAtAnyPanelSize()
{
    QFETCH(QRect, rect);
    QFETCH(int, record);
    Fixture f({QStringLiteral("left=%1").arg(rect.x()), QStringLiteral("top=%1").arg(rect.y()),
               QStringLiteral("width=%1").arg(rect.width()),
               QStringLiteral("height=%1").arg(rect.height())});
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("a"), QStringLiteral("가족"), 5, 1);
    // Makes sure that the saved place was accepted; otherwise the comparison at the end would
    // measure a different starting point.
    QCOMPARE(panel.geometry(), rect);

    panel.List().OpenEditor(record);
    VerifyEditorWhole(panel);
    // The buttons can be clicked: "취소" closes the editor.
    auto* cancel = panel.List().Editor()->findChild<QPushButton*>(
        QString::number(CDDayEditWnd::CANCEL_BUTTON_ID));
    // The button is looked up by its object name, which is its id written as a decimal number.
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, cancel->rect().center());
    QTRY_VERIFY(!panel.List().Editor());
    QCOMPARE(panel.geometry(), rect);
    // A larger minimum left behind by the open editor would keep the user from making the panel
    // small again.
    QCOMPARE(panel.minimumSize(), CDDayWnd::MINI_SIZE);
}

void TestDDayWnd::grownSizeIsNeverSavedAsThePlace()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    QVERIFY(panel.height() > CDDayWnd::FIRST_RUN_RECT.height());
    // The window is larger than this now. Placement() still gives the panel's own rectangle, and
    // that is the one that gets saved.
    QCOMPARE(panel.PanelWindow().Placement(), CDDayWnd::FIRST_RUN_RECT);
    // Dragged while grown: the panel's own rectangle goes along.
    Drag(panel, QPoint(10, 10), QPoint(20, 30));
    // The own rectangle moves along without taking on the grown height: (320, 80) with 300 x 340.
    QCOMPARE(SavedRect(f.Saved()), CDDayWnd::FIRST_RUN_RECT.translated(20, 30));
    QVERIFY(panel.close());
    QCOMPARE(SavedRect(f.Saved()), CDDayWnd::FIRST_RUN_RECT.translated(20, 30));
}

void TestDDayWnd::foldWhileEditing()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    VerifyEditorWhole(panel);

    DoubleClick(panel, QPoint(10, 10));
    // Folded from the grown size, the strip still stands at the panel's own corner (300, 50).
    QCOMPARE(panel.geometry(), QRect(300, 50, 200, 22));
    QCOMPARE(SavedRect(f.Saved()), QRect(300, 50, 200, 22));

    DoubleClick(panel, QPoint(10, 10));
    // The editor stayed open while the panel was folded, so unfolding has to make room for it
    // again.
    VerifyEditorWhole(panel);
    Click(panel, CDDayWnd::CLOSE_BUTTON_ID); // closes the editor first
    QVERIFY(!panel.List().Editor());
    QCOMPARE(panel.geometry(), CDDayWnd::FIRST_RUN_RECT);

    // Folded with the editor open and the editor closed while folded: the strip stays, and
    // unfolding gives the panel's own size.
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    DoubleClick(panel, QPoint(10, 10));
    Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QVERIFY(!panel.List().Editor());
    // Closing the editor normally gives the panel its own size back; on the strip that has to wait
    // until it is unfolded.
    QCOMPARE(panel.geometry(), QRect(300, 50, 200, 22));
    DoubleClick(panel, QPoint(10, 10));
    QCOMPARE(panel.geometry(), CDDayWnd::FIRST_RUN_RECT);
}

void TestDDayWnd::editorOpenedOnTheStripUnfoldsThePanel()
{
    Fixture f({"left=40", "top=30", "width=200", "height=22", "IsMini=1"});
    CDDayWnd& panel = f.Start();
    // The form does not fit into 22 rows, so opening it ends the fold, and the setting follows.
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    VerifyEditorWhole(panel);
    QVERIFY(!f.settings.isMini);
}

void TestDDayWnd::captionShowsTheFilter()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("a"), QStringLiteral("가족"), 5, 1);
    const QRect textRect = panel.CaptionTextRect();
    // The text's room ends before the first button, so a name cannot run under "N".
    QVERIFY(textRect.right() < CDDayWnd::CaptionButtonRect(CDDayWnd::NEW_BUTTON_ID, panel.width()).x());
    // Without a filter the caption shows no word for "all"; the empty picture is also the base for
    // the counts that follow.
    QCOMPARE(TextPixels(panel.grab().toImage(), textRect), 0);
    QCOMPARE(panel.CaptionFilterText(), QString());

    panel.ApplyMenuCommand(CDDayWnd::MENU_FIRST_TYPE_COMMAND);
    QCOMPARE(panel.CaptionFilterText(), QStringLiteral("가족"));
    QVERIFY(TextPixels(panel.grab().toImage(), textRect) > 10);

    panel.ApplyMenuCommand(CDDayWnd::MENU_ALL_COMMAND);
    QCOMPARE(TextPixels(panel.grab().toImage(), textRect), 0);
}

void TestDDayWnd::longFilterNameIsElidedBeforeTheButtons()
{
    // Ten characters eight times are 80, far more than fits in the 175 pixels left of "N" at the
    // first-run width.
    const QString longName = QStringLiteral("아주 긴 분류 이름").repeated(8);
    Fixture f({QStringLiteral("Filter=") + longName});
    CDDayWnd& panel = f.Start();
    // The category gets a record, so the filter from the file names one that exists.
    f.AddItem(QStringLiteral("a"), longName, 5, 1);
    const QString shown = panel.CaptionFilterText();
    QVERIFY(shown.endsWith(QChar(0x2026)));
    const QImage image = panel.grab().toImage();
    const QRect textRect = panel.CaptionTextRect();
    QVERIFY(TextPixels(image, textRect) > 10);
    // Nothing drawn in the gap between the text's room and the "N" button.
    const int gapLeft = textRect.right() + 1;
    const int buttonLeft = CDDayWnd::CaptionButtonRect(CDDayWnd::NEW_BUTTON_ID, panel.width()).x();
    // Looks at the buttons' rows, 3 to 18. A text drawn without being cut to its room would leave
    // bright pixels here.
    QCOMPARE(TextPixels(image, QRect(gapLeft, 3, buttonLeft - gapLeft, 16)), 0);
}

void TestDDayWnd::filterTurnsOffWhenItsLastRecordIsGone_data()
{
    QTest::addColumn<bool>("lastOfItsCategory");
    QTest::newRow("the last one") << true;
    QTest::newRow("another one is left") << false;
}

void TestDDayWnd::filterTurnsOffWhenItsLastRecordIsGone()
{
    QFETCH(bool, lastOfItsCategory);
    Fixture f({"Filter=가족"});
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("a"), QStringLiteral("가족"), 5, 1);
    f.AddItem(QStringLiteral("b"), QStringLiteral("친구"), 5, 2);
    if (!lastOfItsCategory)
        f.AddItem(QStringLiteral("c"), QStringLiteral("가족"), 5, 3);

    // As after "삭제" in the editor: the record is handed over to go, then the editor closes.
    panel.List().OpenEditor(0);
    // With the filter on, row 0 is "a": 1 May comes before the 3 May of "c". The id is read while
    // the record is still there.
    QVERIFY(f.keeper->Remove(f.keeper->Store().IdAt(0)));
    panel.List().OnEditClosed(EditResult::Deleted);

    QCOMPARE(f.keeper->Store().FilterOn(), !lastOfItsCategory);
    // The turned-off filter also has to reach the file, or the next start would come up with a
    // filter that fits no record.
    QCOMPARE(f.Saved().filter, lastOfItsCategory ? QString() : QStringLiteral("가족"));
    QCOMPARE(f.Titles(), lastOfItsCategory ? QStringList{"b"} : QStringList{"c"});
    QCOMPARE(panel.CaptionFilterText(), lastOfItsCategory ? QString() : QStringLiteral("가족"));
}

// The alpha is (100 - value) * 255 / 100, cut to a whole number: 5 gives 242 and 50 gives 127.
// Above 95 the value is held at 95, which leaves alpha 12, so the panel cannot vanish altogether.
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
    // This call takes transparency, the file's scale, and not the slider's opacity.
    panel.OnTransparencyChanged(value);
    QCOMPARE(panel.Alpha(), alpha);
    QCOMPARE(qRound(panel.windowOpacity() * 255), alpha);
    QCOMPARE(f.settings.transparency, kept);
}

void TestDDayWnd::transparencyFromFileIsCappedAndSaved()
{
    Fixture f({"Transparency=120"});
    CDDayWnd& panel = f.Start();
    // 120 is cut to 95 already at the start, before any slider exists; the close then writes the
    // cut value back.
    QCOMPARE(qRound(panel.windowOpacity() * 255), 12);
    QVERIFY(panel.close());
    QCOMPARE(f.Saved().transparency, 95);
}

void TestDDayWnd::activationAfterADateChangeRecounts()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("tomorrow"), QString(), 3, 11);
    QCOMPARE(f.keeper->Store().GetItem(0)->daysLeft, 1);

    // A system that slept through midnight: the first sign of life is the panel coming back.
    f.today = f.today.addDays(1);
    QEvent activate(QEvent::WindowActivate);
    // The event is sent by hand, with no timer having run, so the new count can only come from the
    // activation.
    QApplication::sendEvent(&panel, &activate);
    QCOMPARE(f.keeper->Store().GetItem(0)->daysLeft, 0);
}

// A window manager that raises the panel for a click on it while a modal box is open: the box
// comes back in front with the keyboard, or nothing could be clicked any more.
void TestDDayWnd::activatingThePanelBringsItsModalBoxBack()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Wendaly"), QStringLiteral("?"),
                    QMessageBox::Ok, &panel);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // The box has to be active first; otherwise the check at the end could be met by the box's
    // first appearance.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(QApplication::activeModalWidget(), &box);
    QEvent activate(QEvent::WindowActivate);
    // Asks for the real activation, and the event below tells the panel of it even where the
    // window system refuses or delays.
    panel.windowHandle()->requestActivate();
    QApplication::sendEvent(&panel, &activate);
    QTRY_COMPARE(QApplication::activeWindow(), &box);
}

void TestDDayWnd::aNewDayWaitsForTheOpenEditor()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("tomorrow"), QString(), 3, 11);
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    QVERIFY(panel.List().Editor());

    // The records are not re-sorted under the form: the count waits, and looks again soon.
    f.today = f.today.addDays(1);
    f.keeper->CheckDate();
    // Still 1, although the date has moved on and the keeper was asked: re-sorting could put
    // another record in the row the form was opened for.
    QCOMPARE(f.keeper->Store().GetItem(0)->daysLeft, 1);
    // At most a minute, because the timer would otherwise wait for the next midnight and the old
    // count could stand for a whole day.
    QVERIFY(f.keeper->MidnightTimer().interval() <= 60 * 1000);

    Click(panel, CDDayWnd::CLOSE_BUTTON_ID); // closes the editor
    QVERIFY(!panel.List().Editor());
    f.keeper->CheckDate();
    QCOMPARE(f.keeper->Store().GetItem(0)->daysLeft, 0);
    QCOMPARE(f.keeper->CountedDate(), f.today);
}

void TestDDayWnd::anEditArmsItsAlarm()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    // Nothing is due in an empty plan, so the time found at the end must come from the record
    // added here.
    QVERIFY(!f.keeper->Reminders().NextDue());
    // An alarm tomorrow at 10:30, added through the editor's way out.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // Dated from the computer's own calendar and not from f.today: an alarm counted from the
    // fixture's day in 2024 would already be over.
    DDayItem item;
    item.title = QStringLiteral("약속");
    item.type = QStringLiteral("일정");
    item.year = quint16(tomorrow.year());
    item.month = quint16(tomorrow.month());
    item.day = quint16(tomorrow.day());
    item.repeat = false;
    item.alarm = true;
    item.alarmDate = AlarmDateValue(tomorrow);
    // Hours and minutes as one decimal number, hour * 100 + minute: 1030 is 10:30.
    item.alarmTime = 1030;
    f.keeper->Add(item);
    panel.List().OnEditClosed(EditResult::Added);
    QCOMPARE(f.keeper->Reminders().NextDue(), std::optional(QDateTime(tomorrow, QTime(10, 30))));
}

void TestDDayWnd::aClickedReminderOpensItsRecord()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 5, 8);
    f.AddItem(QStringLiteral("회의"), QStringLiteral("일"), 4, 1);
    // In the sorted menu "생일" stands before "일", so + 1 picks the second. The birthday is hidden
    // by this filter, which is what the click has to overcome.
    panel.ApplyMenuCommand(CDDayWnd::MENU_FIRST_TYPE_COMMAND + 1); // "일" only
    // AllItems() also holds the records the filter hides; the store's rows would not contain the
    // one looked for.
    const std::vector<DDayItem> all = f.keeper->Store().AllItems();
    const auto mother = std::find_if(all.begin(), all.end(), [](const DDayItem& r) {
        return r.title == QStringLiteral("엄마 생신");
    });
    QVERIFY(mother != all.end());
    const DDayItem rung = *mother;
    // Emitting the notifier's signal takes the place of a click on a desktop notification.
    emit f.keeper->Notifier().activated(QStringLiteral("key"), rung);
    QVERIFY(panel.List().Editor());
    QCOMPARE(panel.List().Editor()->EditId(), rung.id);
    QVERIFY(!f.keeper->Store().FilterOn()); // shown with the whole list behind it
}

// The slider shows 100 minus the stored transparency. 120 in the file is first cut to 95 and shown
// as 5; at the left end 0 would mean 100, which is held at 95.
void TestDDayWnd::sliderShowsOpacity_data()
{
    QTest::addColumn<int>("stored");   // Transparency in the file
    QTest::addColumn<int>("shown");    // the slider, opacity
    QTest::addColumn<int>("moved");    // where the user puts it
    QTest::addColumn<int>("saved");    // Transparency written
    QTest::newRow("fresh, to half") << 5 << 95 << 50 << 50;
    QTest::newRow("to opaque, right") << 30 << 70 << 100 << 0;
    QTest::newRow("to the least, left") << 0 << 100 << 0 << 95;
    QTest::newRow("beyond the ceiling in the file") << 120 << 5 << 60 << 40;
}

void TestDDayWnd::sliderShowsOpacity()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, moved);
    QFETCH(int, saved);
    Fixture f({QStringLiteral("Transparency=%1").arg(stored)});
    CDDayWnd& panel = f.Start();
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QSlider* slider = panel.SettingWnd().Slider();
    QCOMPARE(slider->value(), shown);
    QCOMPARE(slider->accessibleName(), QStringLiteral("불투명도"));
    slider->setValue(moved);
    QCOMPARE(f.Saved().transparency, saved);
    // The expected alpha is worked out from the saved value and not from the slider's, so the
    // ceiling is included: 95 gives 5 * 255 / 100 = 12.
    QCOMPARE(panel.Alpha(), (100 - saved) * 255 / 100);
    QCOMPARE(panel.windowOpacity(), panel.Alpha() / 255.0);
}

void TestDDayWnd::closedPageGivesTheKeysToTheList_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("확인") << "confirm";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("the settings button again") << "button";
    QTest::newRow("its key again") << "key";
    QTest::newRow("the close button") << "close";
}

void TestDDayWnd::closedPageGivesTheKeysToTheList()
{
    QFETCH(QString, way);
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 3, 20);
    f.AddItem(QStringLiteral("결혼기념일"), QStringLiteral("기념일"), 5, 2);
    panel.List().ResetView();
    panel.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks need the panel to be active.
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    QCOMPARE(QApplication::focusWidget(), panel.SettingWnd().Slider());
    if (way == u"confirm")
        panel.SettingWnd().ConfirmButton()->click();
    else if (way == u"escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (way == u"button")
        Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    else if (way == u"key")
        QTest::keySequence(&panel, CDDayWnd::CaptionButtonKey(CDDayWnd::SETTING_BUTTON_ID));
    else
        Click(panel, CDDayWnd::CLOSE_BUTTON_ID);
    QTRY_VERIFY(!panel.IsSettingOpen());
    QCOMPARE(QApplication::focusWidget(), &panel.List());
    // Down reaches the list at once: the slider the keys went to before moves no more.
    const int opacity = panel.SettingWnd().Slider()->value();
    // On a slider End would jump to the maximum, opacity 100. If the hidden slider still had the
    // keys, its value and the saved transparency would both change.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(panel.SettingWnd().Slider()->value(), opacity);
    QCOMPARE(f.Saved().transparency, 5);
}

void TestDDayWnd::pageOverTheEditorLeavesNoHiddenFocus_data()
{
    QTest::addColumn<bool>("active"); // the panel has the keyboard
    QTest::newRow("active panel") << true;
    QTest::newRow("panel in the background") << false;
}

void TestDDayWnd::pageOverTheEditorLeavesNoHiddenFocus()
{
    QFETCH(bool, active);
    Fixture f;
    CDDayWnd& panel = f.Start();
    if (active) {
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }
    // The editor is opened first and the page put over it, which leaves a form with the focus
    // inside a hidden list.
    Click(panel, CDDayWnd::NEW_BUTTON_ID);
    QVERIFY(panel.List().Editor());
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    QVERIFY(!panel.List().Editor()->isVisible());
    // The window's own focus widget is asked, since it is also known while the panel is in the
    // background, where QApplication::focusWidget() would give nothing.
    QVERIFY(panel.focusWidget() && panel.focusWidget()->isVisible());
    QTest::keyClick(panel.SettingWnd().Slider(), Qt::Key_Escape);
    QTRY_VERIFY(!panel.IsSettingOpen());
    // The keys are the visible form's, whether the panel has them now or gets them later.
    QWidget* focus = panel.focusWidget();
    QVERIFY(focus);
    QVERIFY(focus->isVisible());
    QVERIFY(panel.List().Editor()->isAncestorOf(focus));
    if (!active) {
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
    }
    // Once the panel is active, the keys must go to the widget remembered before, in both rows.
    QCOMPARE(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, Qt::Key_End);
    QCOMPARE(f.Saved().transparency, 5);
}

namespace {

// Keeps what the panel tells a screen reader: the kind, the object and the changed states.
struct Heard
{
    // `object` and `interface` are plain pointers into the running panel, not owned here; they are
    // good for comparing as long as that panel lives.
    QAccessible::Event type;
    QObject* object;
    QAccessibleInterface* interface;
    QAccessible::State changed;
};
// Global because Hear() is a plain function that cannot carry any state of its own. Its contents
// outlive a test, hence the clearing in Listening.
QList<Heard> heard;

void Hear(QAccessibleEvent* event)
{
    Heard one{event->type(), event->object(), event->accessibleInterface(), {}};
    // Only events of this type are QAccessibleStateChangeEvent objects, so the cast must stay
    // behind the check; for the others `changed` remains empty.
    if (event->type() == QAccessible::StateChanged)
        one.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    heard << one;
}

// Hears while it lives.
struct Listening : AccessibilityOn
{
    // Hear is installed by the base first and the list emptied after it, so entries of an earlier
    // test, or from the installing itself, are gone.
    Listening() : AccessibilityOn(Hear) { heard.clear(); }
};

} // namespace

void TestDDayWnd::pinIsAToggle_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("name");
    QTest::newRow("Korean") << false << "항상 위";
    QTest::newRow("English") << true << "Always on top";
}

void TestDDayWnd::pinIsAToggle()
{
    QFETCH(bool, english);
    QFETCH(QString, name);
    // Declared before the Fixture, so the language is in place when the panel is made and is taken
    // away only after the panel is gone.
    const EnglishTexts texts(english);
    QCOMPARE(texts.installed, english);
    Fixture f;
    CDDayWnd& panel = f.Start();
    // Begins after Start(), which keeps the events of the panel's creation out of the list.
    const Listening listening;
    QAccessibleInterface* pin = CDDayWndAccessible::PartOf(&panel, CDDayWnd::PIN_BUTTON_ID);
    QVERIFY(pin);
    // Qt's bridge tells a check box with its checked state; the name holds no state.
    QCOMPARE(pin->role(), QAccessible::CheckBox);
    QCOMPARE(pin->text(QAccessible::Name), name);
    QVERIFY(pin->state().checkable);
    QVERIFY(pin->state().checked);
    QAccessibleActionInterface* actions = pin->actionInterface();
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The toggle action has to do the same as the press action that
    // screenReaderSeesTheCaptionButtons uses.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!pin->state().checked);
    QVERIFY(!panel.Buttons().IsButtonChecked(CDDayWnd::PIN_BUTTON_ID));
    QCOMPARE(pin->text(QAccessible::Name), name);
    const auto told = std::find_if(heard.begin(), heard.end(), [](const Heard& h) {
        return h.type == QAccessible::StateChanged;
    });
    QVERIFY(told != heard.end());
    // In changedStates() a set bit means that this state changed, not that it is on: the pin has
    // just been taken off.
    QVERIFY(told->changed.checked);
    QCOMPARE(told->interface, pin);
    // A click on it is heard alike.
    heard.clear();
    Click(panel, CDDayWnd::PIN_BUTTON_ID);
    QVERIFY(pin->state().checked);
    QVERIFY(std::any_of(heard.begin(), heard.end(), [](const Heard& h) {
        return h.type == QAccessible::StateChanged && h.changed.checked;
    }));
}

void TestDDayWnd::captionButtonsSayWhatTheyDo_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("Korean") << false
                            << QStringList{"새 기념일", "설정", "분류 필터", "항상 위", "닫기"};
    QTest::newRow("English") << true
                             << QStringList{"New anniversary", "Settings", "Category filter",
                                            "Always on top", "Close"};
}

void TestDDayWnd::captionButtonsSayWhatTheyDo()
{
    QFETCH(bool, english);
    QFETCH(QStringList, names);
    const EnglishTexts texts(english);
    Fixture f;
    CDDayWnd& panel = f.Start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&panel);
    // In the order of the children, so index i names the same button in `names`, `keys` and the
    // window.
    const QStringList keys{"Ctrl+N", "Ctrl+,", "Ctrl+F", "Ctrl+T", "Ctrl+Q"};
    QStringList descriptions;
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* button = window->child(i);
        QCOMPARE(button->text(QAccessible::Name), names[i]);
        const QString description = button->text(QAccessible::Description);
        QVERIFY(!description.isEmpty());
        descriptions << description;
        QAccessibleActionInterface* actions = button->actionInterface();
        const QStringList bindings =
            actions->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        // Both sides go through the native text form, because the way a key is written depends on
        // the platform.
        QCOMPARE(bindings, QStringList{QKeySequence(keys[i]).toString(QKeySequence::NativeText)});
    }
    // Each says what it does, in the interface's language.
    QCOMPARE(QSet<QString>(descriptions.begin(), descriptions.end()).size(), 5);
    // Looks for any Hangul syllable, so a description that was left untranslated is found without
    // spelling out the English texts.
    if (english)
        QVERIFY2(!descriptions.join(u' ').contains(QRegularExpression(QStringLiteral("[가-힣]"))),
                 qPrintable(descriptions.join(u'|')));
}

void TestDDayWnd::filterPressReturnsBeforeTheMenu()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 3, 20);
    QAccessibleInterface* filter = CDDayWndAccessible::PartOf(&panel, CDDayWnd::FILTER_BUTTON_ID);
    // `returned` is set right after the action call. The timer copies it when it sees the menu, so
    // a menu that ran inside the call would leave `menuAfterReturn` false.
    bool returned = false;
    bool menuAfterReturn = false;
    // Whenever the menu shows, it is looked at and closed (a menu shown inside the call
    // would otherwise hold the test).
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuAfterReturn = returned;
            menu->close();
        }
    });
    watch.start(10);
    filter->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    returned = true;
    // No menu may be open at this point either: it has to wait for the event loop, so that the
    // caller of the action is not held up.
    QVERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(menuAfterReturn);
}

void TestDDayWnd::filterIsTold_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("birthdays");
    QTest::newRow("Korean") << false << "분류: 전체" << "분류: 생일";
    // Only the words of the interface are translated; the category is the user's own text and
    // stays as typed.
    QTest::newRow("English") << true << "Category: All" << "Category: 생일";
}

void TestDDayWnd::filterIsTold()
{
    QFETCH(bool, english);
    QFETCH(QString, all);
    QFETCH(QString, birthdays);
    const EnglishTexts texts(english);
    Fixture f;
    CDDayWnd& panel = f.Start();
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 3, 20);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&panel);
    QCOMPARE(window->text(QAccessible::Description), all);
    const Listening listening;
    panel.ApplyMenuCommand(CDDayWnd::MENU_FIRST_TYPE_COMMAND);
    QCOMPARE(window->text(QAccessible::Description), birthdays);
    const auto told = [&panel] {
        // Counts the description events of the panel itself, as its parts may send some too. Each
        // change of the filter must be told exactly once.
        return std::count_if(heard.begin(), heard.end(), [&panel](const Heard& h) {
            return h.type == QAccessible::DescriptionChanged && h.object == &panel;
        });
    };
    QCOMPARE(told(), 1);
    panel.ApplyMenuCommand(CDDayWnd::MENU_ALL_COMMAND);
    QCOMPARE(window->text(QAccessible::Description), all);
    QCOMPARE(told(), 2);
}

void TestDDayWnd::lookIsAppliedAndKept()
{
    Fixture f;
    CDDayWnd& panel = f.Start();
    QCOMPARE(panel.List().Look(), PanelLook());
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    CSettingWnd& page = panel.SettingWnd();
    QTest::mouseClick(page.ContrastBox(), Qt::LeftButton);
    // setCurrentIndex() does not emit activated(), the signal for a choice made by the user, so
    // the test emits it on the next line.
    page.TextSizeCombo()->setCurrentIndex(int(TextSize::Large));
    emit page.TextSizeCombo()->activated(int(TextSize::Large));
    const PanelLook chosen{true, TextSize::Large};
    // At once, before the page closes: list, page and caption.
    QCOMPARE(panel.List().Look(), chosen);
    QCOMPARE(page.Look(), chosen);
    // (2, 10) lies in the left margin beside the buttons and the list, where only the background
    // is painted.
    QCOMPARE(panel.grab().toImage().pixel(2, 10), CDDayWnd::CONTRAST_BACKGROUND);
    QCOMPARE(f.Saved().Look(), chosen);
    QTest::keyClick(page.Slider(), Qt::Key_Escape); // the look is no check box: it stays
    QTRY_VERIFY(!panel.IsSettingOpen());
    QCOMPARE(panel.List().Look(), chosen);
    const QByteArray ini = ReadAll(f.dir.filePath(QStringLiteral("wendal.ini")));
    // The raw bytes are searched with the line breaks on both sides, so a longer key or value that
    // merely contains the text does not match. TextSize 2 is the Large chosen above.
    QVERIFY2(ini.contains("\nHighContrast=1\n") && ini.contains("\nTextSize=2\n"), ini.constData());

    // The next start paints in it from the first.
    QVERIFY(f.panel->close());
    CDDayWnd& again = f.Start();
    QCOMPARE(again.List().Look(), chosen);
    QCOMPARE(again.grab().toImage().pixel(2, 10), CDDayWnd::CONTRAST_BACKGROUND);
}

void TestDDayWnd::largeTextGrowsThePanelForItsPage()
{
    const EnglishTexts texts;
    Fixture f({"TextSize=2"});
    CDDayWnd& panel = f.Start();
    // The panel's own rectangle, kept to show at the end that the growth was only for the page.
    const QRect own = panel.geometry();
    Click(panel, CDDayWnd::SETTING_BUTTON_ID);
    QVERIFY(panel.IsSettingOpen());
    CSettingWnd& page = panel.SettingWnd();
    // The page shows whole, nothing left to scroll to.
    QTRY_VERIFY(page.ScrollArea()->viewport()->width() >= page.Form()->minimumSizeHint().width());
    // Height as well as width: if the viewport is at least as large as the form's smallest size,
    // no scroll bar is needed.
    QVERIFY(page.ScrollArea()->viewport()->height() >= page.Form()->minimumSizeHint().height());
    QVERIFY(panel.width() > own.width());
    page.ConfirmButton()->click();
    QTRY_VERIFY(!panel.IsSettingOpen());
    QCOMPARE(panel.geometry(), own);
}

void TestDDayWnd::highContrastCaptionIsReadable()
{
    Fixture f({"HighContrast=1"});
    CDDayWnd& panel = f.Start();
    panel.ApplyMenuCommand(CDDayWnd::MENU_ALL_COMMAND);
    // The style has two gradients, one at rest and one under the pointer, and the text has to
    // stand out on both ends of each. 4.5 is the WCAG minimum ratio for normal text.
    const ButtonStyle style = panel.CaptionStyle();
    // Every caption text against everything it is drawn on.
    for (const QRgb ground : {style.top, style.bottom, style.hoverTop, style.hoverBottom})
        QVERIFY2(ContrastRatio(style.text, ground) >= 4.5, qPrintable(QString::number(ground, 16)));
    QVERIFY(ContrastRatio(style.frame, CDDayWnd::CONTRAST_BACKGROUND) >= 4.5);
    // The filter's name is drawn on the panel's ground in the caption colour.
    QVERIFY(ContrastRatio(0xFFFFFFFF, CDDayWnd::CONTRAST_BACKGROUND) >= 4.5);
    // What is painted is that: the pin's letter bright on its black.
    const QImage image = panel.grab().toImage();
    const QRect pin = CDDayWnd::CaptionButtonRect(CDDayWnd::PIN_BUTTON_ID, panel.width());
    int text = 0;
    // Starts one pixel inside the button and ends one before its last, so the bright frame is not
    // counted as text.
    for (int y = pin.top() + 1; y < pin.bottom(); ++y) {
        for (int x = pin.left() + 1; x < pin.right(); ++x) {
            // The alpha byte is filled in so that the ratio is worked out for an opaque colour.
            const QRgb pixel = image.pixel(x, y) | 0xFF000000;
            // 15 is close to the highest possible ratio of 21, so only the full strokes of the
            // letter count and not their softened edges.
            text += ContrastRatio(pixel, style.top) >= 15 ? 1 : 0;
        }
    }
    QVERIFY(text > 3);
    // Two pixels left of the pin is the gap of 5 between two buttons, where the panel's own ground
    // shows.
    QCOMPARE(image.pixel(pin.left() - 2, 10), CDDayWnd::CONTRAST_BACKGROUND);

    // The usual look is the design's.
    Fixture usual;
    CDDayWnd& plain = usual.Start();
    const ButtonStyle design = plain.CaptionStyle();
    QCOMPARE(design.top, ButtonStyle::Usual().top);
    QCOMPARE(design.points, ButtonStyle::Usual().points);
    QVERIFY(plain.grab().toImage().pixel(2, 10) != CDDayWnd::CONTRAST_BACKGROUND);
}

// Pictures of the settings page and the panel to look at, made only where asked for.
void TestDDayWnd::screenshots()
{
    const QString folder = qEnvironmentVariable("WENDALY_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("WENDALY_SHOTS_DIR names no folder for the pictures");
    QVERIFY(QDir().mkpath(folder));
    const QFont usualFont = QGuiApplication::font();
    // Puts the program's font back at every way out, also when a picture cannot be saved and the
    // test returns early.
    const auto restoreFont = qScopeGuard([&usualFont] { QGuiApplication::setFont(usualFont); });
    const struct
    {
        const char* name;
        bool english;
        qreal scale;
        bool contrast;
    } shots[] = {{"settings-ko-100.png", false, 1.0, false},
                 {"settings-en-100.png", true, 1.0, false},
                 {"settings-ko-200.png", false, 2.0, false},
                 {"settings-en-200.png", true, 2.0, false},
                 {"settings-contrast.png", false, 1.0, true}};
    for (const auto& shot : shots) {
        const EnglishTexts texts(shot.english);
        QFont font = usualFont;
        // 9 points at scale 1 and 18 at scale 2. The font is set before the panel is made, so the
        // whole page is laid out with it.
        font.setPointSizeF(9.0 * shot.scale);
        QGuiApplication::setFont(font);
        Fixture f({QStringLiteral("HighContrast=%1").arg(shot.contrast),
                   QStringLiteral("TextSize=%1").arg(shot.scale > 1 ? 1 : 0)});
        CDDayWnd& panel = f.Start();
        Click(panel, CDDayWnd::SETTING_BUTTON_ID);
        QVERIFY(panel.IsSettingOpen());
        // Layout requests are posted events; without sending them the picture could show the page
        // before its controls have their places.
        QCoreApplication::sendPostedEvents(); // the page's layout settles
        QVERIFY(panel.SettingWnd().grab().save(QDir(folder).filePath(QString::fromLatin1(shot.name))));
    }
    // The last round may have left another size, and the panel's picture is meant to show the
    // usual font. The guard above would act only at the very end.
    QGuiApplication::setFont(usualFont);
    Fixture f({"HighContrast=1"});
    CDDayWnd& panel = f.Start();
    // Seen from 10 March 2024, these are one date two days ahead, one some weeks ahead and one
    // already past this year, so the picture holds different kinds of rows.
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 3, 12);
    f.AddItem(QStringLiteral("결혼기념일"), QStringLiteral("기념일"), 5, 2);
    f.AddItem(QStringLiteral("지난 일"), QStringLiteral("기념일"), 1, 2);
    panel.ApplyMenuCommand(CDDayWnd::MENU_ALL_COMMAND);
    QVERIFY(panel.grab().save(QDir(folder).filePath(QStringLiteral("panel-contrast.png"))));
}

// Makes the QApplication that the widgets need, runs the slots and returns the number of failures.
// The class with Q_OBJECT stands in a .cpp file, so its generated meta-object code is included
// after it; without that the program would not link.
QTEST_MAIN(TestDDayWnd)
#include "tst_ddaywnd.moc"
