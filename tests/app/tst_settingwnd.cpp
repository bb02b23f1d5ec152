/*
 * Drives a real settings page in a temporary home folder and checks what it shows, what it reports
 * to its sink and what it leaves on disk. init() builds a new keeper and page for each data row
 * and puts recorders where message boxes, the link opener and the file chooser would be, so a test
 * reads lists instead of meeting a modal box. A test first prepares settings and files, then calls
 * Open(), then works the widgets, because the page takes up the stored state when it opens.
 * Results that arrive through the event loop, such as the closing report or an import's message,
 * are awaited with QTRY_COMPARE before anything is checked.
 */
#include "AppSettings.h"
#include "DDayWnd.h"
#include "EnglishTexts.h"
#include "AutoStart.h"
#include "Drawing.h"
#include "FileBytes.h"
#include "ICalendar.h"
#include "MessageBox.h"
#include "PlanKeeper.h"
#include "SettingWnd.h"
#include "StoreTitles.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QThreadPool>
#include <QtTest>

Q_DECLARE_METATYPE(PanelLook)
char* toString(const PanelLook& look)
{
    // QCOMPARE prints this text when two looks differ and then frees it with delete[], hence
    // qstrdup. High contrast with a text size of value 2 reads "contrast 1 size 2".
    return qstrdup(qPrintable(QStringLiteral("contrast %1 size %2").arg(look.highContrast).arg(int(look.textSize))));
}

namespace {

// The panel's list area of a fresh 300 x 340 panel.
const QSize PAGE_SIZE(290, 313);
// Between the title strip and the credit.
const QRect CONTROLS_AREA(0, 30, 290, 210);
// A fixed day, so that no result depends on when the tests run. The keeper's clock and the
// calendars read back by the tests both use it.
const QDate TODAY(2024, 3, 10);

// Keeps the page's reports in the order they arrive. The page is given its address, so init()
// clears it by assignment and never by making another one.
struct RecordingSink : ISettingSink
{
    // Transparency, not the slider's value: a slider at 63 is reported as 37.
    QList<int> values;
    QList<PanelLook> looks;
    // A count and not a flag, so that a closing reported twice at once reads 2 and not just
    // "closed".
    int closed = 0;
    void OnTransparencyChanged(int value) override { values << value; }
    void OnLookChanged(const PanelLook& look) override { looks << look; }
    void OnSettingClosed() override { ++closed; }
};

// The middle of the handle in the slider's own coordinates, asked of the style that draws it. A
// drag has to begin on the handle: a press on the groove beside it would not take hold of it.
QPoint HandleCenter(QSlider* slider)
{
    QStyleOptionSlider opt;
    // initFrom() copies what any widget has, such as its rectangle and state. The slider's range
    // and position must be filled in by hand, or the style would place the handle for an empty
    // range. QSlider's own initStyleOption() is protected and can't be called here.
    opt.initFrom(slider);
    opt.subControls = QStyle::SC_All;
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    // Right for a horizontal slider with its minimum at the left, which is how the page's slider
    // is used here.
    opt.upsideDown = false;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider)
        .center();
}

// Delivers the event straight to the widget and returns once it is handled, so a test can check
// the outcome on the next line. `buttons` are those held after the event: the left one for a press
// or a dragging move, none for a release or for plain hovering.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    // A move is caused by no button, even while one is held; a press or release here belongs to
    // the left one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// True of black and white as well, so callers add a range of brightness where it matters. Alpha is
// not looked at.
bool IsGrey(QRgb c)
{
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

} // namespace

// QtTest runs the private slots in the order declared, with init() and cleanup() around each data
// row; a slot ending in _data supplies the rows of its namesake. The members are shared by the
// tests. Their order counts: the page works on the keeper and the keeper on the settings, and
// members are destroyed last to first.
class TestSettingWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingShowsTheStoredState_data();
    void openingShowsTheStoredState();
    void dragReportsWhileMovingAndOnRelease();
    void keyboardStepReports();
    void noSinkReportsNothing();
    void controlsAreMadeAtTheFirstOpening();

    void confirm_data();
    void confirm();
    void failedAutoStartWriteIsShown();
    void failedAutoStartRemoveIsShown();
    void escapeClosesAsItStands_data();
    void escapeClosesAsItStands();

    void pixels();
    void creditTurnsRedUnderTheMouse();
    void creditClickOpensTheAuthorPage_data();
    void creditClickOpensTheAuthorPage();

    void textsFitTheirRoom_data();
    void textsFitTheirRoom();
    void readerMeetsANamedDialog_data();
    void readerMeetsANamedDialog();
    void lookIsChosenLive();
    void feedBoxAppliedByConfirm_data();
    void feedBoxAppliedByConfirm();
    void languageAppliedByConfirm_data();
    void languageAppliedByConfirm();
    void exportWritesEveryRecord_data();
    void exportWritesEveryRecord();
    void importAddsAndSaves();
    void anImportCalledOffAddsNothing();
    void aBadImportChangesNothing_data();
    void aBadImportChangesNothing();

private:
    void Open(int transparency = 0);
    // The records the keeper holds, by title.
    QStringList Titles() const;
    QString EntryPath() const { return CAutoStart::EntryPath(); }

    // The folder is deleted with this object. init() empties it between rows.
    QTemporaryDir home;
    // The keeper and the page work on this very object, so a test can change it before Open() and
    // read the applied choices from it afterwards.
    AppSettings settings;
    RecordingSink sink;
    // The texts of the messages the program wanted to show, oldest first; an empty list means that
    // nothing was said.
    QStringList messages;
    QList<QUrl> opened;
    QString chosenFile;          // what the file chooser answers
    QList<bool> asked;           // each time it was asked: to save?
    // Must outlive the page, which is built on a reference to it.
    std::unique_ptr<CPlanKeeper> keeper;
    std::unique_ptr<CSettingWnd> page;
};

void TestSettingWnd::initTestCase()
{
    // Autostart entries land in a config folder of this run alone.
    QVERIFY(home.isValid());
    // Set before the first path is asked for, because on Unix Qt takes the home folder from this
    // variable. encodeName() gives the path in the bytes the file system uses.
    qputenv("HOME", QFile::encodeName(home.path()));
    // Moves the places QStandardPaths answers with to test folders, away from the user's own
    // configuration.
    QStandardPaths::setTestModeEnabled(true);
    // A failure here keeps QtTest from running the tests at all. They write and delete autostart
    // entries, which must not happen outside the temporary folder.
    QVERIFY(EntryPath().startsWith(home.path()));
    InstallKoreanFontSubstitution();
}

// Runs before each row. The order follows the dependencies: settings and an empty folder first,
// then the keeper, then the page.
void TestSettingWnd::init()
{
    sink = RecordingSink();
    messages.clear();
    opened.clear();
    // Back to the defaults, with the files placed in the temporary folder. Assigned to the same
    // object, so its address stays valid.
    settings = AppSettings(home.path());
    // The tests of a choice that is not applied rely on starting from off; those that need it on
    // set it themselves.
    settings.startOn = false;
    // Removes the folder itself along with its contents, so it has to be made again before
    // anything is written. No entry, plan or feed of the row before is left for the new keeper to
    // find.
    QDir(home.path()).removeRecursively();
    QVERIFY(QDir().mkpath(home.path()));
    // Answers OK at once and keeps the text, so that no box waits for a click nobody will make.
    SetMessageAnswererForTest([this](const QString& text, const QString&) {
        messages << text;
        return QMessageBox::Ok;
    });
    chosenFile.clear();
    asked.clear();
    // The keeper asks this function for the date instead of the system clock.
    keeper = std::make_unique<CPlanKeeper>(settings, [] { return TODAY; });
    CDDayWnd::ShowWhatIsTold(*keeper, nullptr); // as the panel shows it
    keeper->Start();
    page = std::make_unique<CSettingWnd>(*keeper);
    page->SetSink(&sink);
    // Keeps the address instead of starting a browser.
    page->SetUrlOpener([this](const QUrl& url) { opened << url; });
    // Reads chosenFile when the button is clicked, not when this is set up, so a test may fill it
    // in later. An empty answer stands for a cancelled chooser.
    page->SetFileChooser([this](QWidget*, const QString&, bool save) {
        asked << save;
        return chosenFile;
    });
}

// The page goes before the keeper it refers to. The answerer is taken back last, so that it is
// still there for anything said while they go.
void TestSettingWnd::cleanup()
{
    page.reset();
    keeper.reset();
    SetMessageAnswererForTest({});
}

// Sorted, so that a comparison does not depend on the store's order. Equal titles stay in the
// list, and a record added twice therefore shows.
QStringList TestSettingWnd::Titles() const
{
    QStringList titles;
    for (const DDayItem& record : keeper->Store().AllItems())
        titles << record.title;
    titles.sort();
    return titles;
}

// Sets the transparency before Create(), which places the slider by it, and waits until the window
// is exposed so that sizes and focus are real. A QVERIFY failing here leaves just this function:
// the test is marked failed, but its caller goes on. May be called again on a hidden page, as
// controlsAreMadeAtTheFirstOpening() does.
void TestSettingWnd::Open(int transparency)
{
    page->SetInitialTransparency(transparency);
    page->Create(QRect(QPoint(40, 40), PAGE_SIZE));
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

// The slider shows the opposite of the transparency, so the three rows expect it at 100, 63 and 5.
void TestSettingWnd::openingShowsTheStoredState_data()
{
    QTest::addColumn<int>("transparency");
    QTest::addColumn<bool>("entry"); // this machine starts the program
    QTest::addColumn<bool>("trayIcon");

    QTest::addColumn<bool>("feed");

    QTest::newRow("fresh") << 0 << false << true << false;
    QTest::newRow("middle, start on") << 37 << true << true << false;
    QTest::newRow("full, no tray icon, feed on") << 95 << false << false << true;
}

void TestSettingWnd::openingShowsTheStoredState()
{
    QFETCH(int, transparency);
    QFETCH(bool, entry);
    QFETCH(bool, trayIcon);
    QFETCH(bool, feed);
    if (entry)
        QVERIFY(CAutoStart::Write(QCoreApplication::applicationFilePath()));
    // The synced file says the opposite: another machine's choice.
    settings.startOn = !entry;
    // Unlike the autostart choice, the tray icon and the feed are shown as the settings have them.
    settings.trayIcon = trayIcon;
    settings.icalendarFeed = feed;
    Open(transparency);
    QCOMPARE(page->Slider()->value(), 100 - transparency); // the opacity
    QCOMPARE(page->CheckBox()->isChecked(), entry);
    QCOMPARE(page->TrayBox()->isChecked(), trayIcon);
    QCOMPARE(page->FeedBox()->isChecked(), feed);
    QCOMPARE(page->FeedBox()->text(), QStringLiteral("캘린더 피드 파일 (wendaly.ics)"));
    QCOMPARE(page->ExportButton()->text(), QStringLiteral("iCalendar로 내보내기…"));
    QCOMPARE(page->ImportButton()->text(), QStringLiteral("iCalendar 가져오기…"));
    // One control a row, the calendar buttons side by side, all between the title strip and
    // the credit; none overlaps another.
    const QList<QWidget*> controls{page->Slider(),       page->CheckBox(),     page->TrayBox(),
                                   page->FeedBox(),      page->ExportButton(), page->ImportButton(),
                                   page->ConfirmButton(),   page->LanguageCombo()};
    // The title and the credit are drawn by the page and are not widgets, so their places come
    // from its button list.
    const QRect title = page->Buttons().FindButton(CSettingWnd::TITLE_BUTTON_ID)->rect;
    const QRect credit = page->Buttons().FindButton(CSettingWnd::CREDIT_BUTTON_ID)->rect;
    // QRect::bottom() is the last row inside. With a title on rows 0 to 29 and a credit starting
    // at row c, this covers rows 30 to c - 1.
    const QRect between(0, title.bottom() + 1, PAGE_SIZE.width(), credit.top() - title.bottom() - 1);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QVERIFY(controls[i]->isVisible());
        // The controls lie in a form inside a scroll area, so their own positions must be mapped
        // to the page before they can be compared with the strips.
        const QRect place(controls[i]->mapTo(page.get(), QPoint(0, 0)), controls[i]->size());
        QVERIFY(between.contains(place));
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY(!QRect(controls[i]->mapTo(page.get(), QPoint()), controls[i]->size())
                         .intersects(QRect(controls[j]->mapTo(page.get(), QPoint()),
                                           controls[j]->size())));
    }
    QCOMPARE(page->ExportButton()->y(), page->ImportButton()->y());
    // Their texts fit the fixed places whole.
    for (const QCheckBox* box : {page->CheckBox(), page->TrayBox(), page->FeedBox()})
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
    const QPushButton* confirm = page->ConfirmButton();
    // The button's frame takes part of its width, so the text has to leave more than 10 pixels of
    // it free.
    QVERIFY(confirm->fontMetrics().horizontalAdvance(confirm->text()) < confirm->width() - 10);
    for (const QPushButton* button : {page->ExportButton(), page->ImportButton()})
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    // Placing the handle is no change of the panel's transparency.
    QVERIFY(sink.values.isEmpty());
}

// Opens at transparency 90, which puts the handle at 10 with room to move right. Two moves make
// two reports, both below 90 and falling, and the release makes a third.
void TestSettingWnd::dragReportsWhileMovingAndOnRelease()
{
    Open(90);
    QSlider* slider = page->Slider();
    const QPoint start = HandleCenter(slider);
    SendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Shows that the press took hold of the handle; otherwise the moves below would drag nothing.
    QVERIFY(slider->isSliderDown());
    // Both moves are measured from the start, not from each other, so the second goes on to the
    // right.
    SendMouse(slider, QEvent::MouseMove, start + QPoint(30, 0), Qt::LeftButton);
    SendMouse(slider, QEvent::MouseMove, start + QPoint(60, 0), Qt::LeftButton);
    // The panel follows the handle before the button is let go; right is more opaque.
    QCOMPARE(sink.values.size(), 2);
    QVERIFY(sink.values[0] < 90);
    QVERIFY(sink.values[1] < sink.values[0]);
    QCOMPARE(sink.values.last(), 100 - slider->value());
    const int beforeRelease = int(sink.values.size());
    SendMouse(slider, QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::NoButton);
    // Letting go reports once more although the handle has not moved since the last report. The
    // press itself reported nothing, as the count of two above shows.
    QCOMPARE(sink.values.size(), beforeRelease + 1);
    QCOMPARE(sink.values.last(), 100 - slider->value());
}

// Transparency 50 puts the slider at 50. Right takes it to 51, reported as 49, and End to 100,
// reported as 0.
void TestSettingWnd::keyboardStepReports()
{
    Open(50);
    page->Slider()->setFocus();
    QTest::keyClick(page->Slider(), Qt::Key_Right);
    QTest::keyClick(page->Slider(), Qt::Key_End);
    // Right and End make the panel more opaque: End is a panel fully seen.
    QCOMPARE(sink.values, (QList<int>{49, 0}));
}

// Building the page makes no widgets; the first Open() makes them and later ones reuse them. Until
// then the accessors return null, so code that uses the page before it is opened must expect that.
void TestSettingWnd::controlsAreMadeAtTheFirstOpening()
{
    QVERIFY(page->findChildren<QWidget*>().isEmpty());
    QVERIFY(!page->Slider());
    QVERIFY(!page->ConfirmButton());

    // Changed after the page was built, so a box that follows it proves that the state is read at
    // opening.
    settings.trayIcon = false;
    Open(20);
    // Direct children only: a search all the way down would also count the widgets that combo
    // boxes make for themselves.
    const QList<QWidget*> made = page->Form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The slider, four check boxes, two combo boxes, three buttons and two labels. A control added
    // to the form changes this number, and also the 11 in textsFitTheirRoom().
    QCOMPARE(made.size(), 12); // the controls and the labels of two of them
    QVERIFY(made.contains(page->Slider()));
    QVERIFY(!page->TrayBox()->isChecked());
    page->Slider()->setFocus();
    QTest::keyClick(page->Slider(), Qt::Key_Right);
    // Opened at 20, the slider stands at 80; one step right makes 81, reported as 19.
    QCOMPARE(sink.values, QList<int>{19});
    page->ConfirmButton()->click();
    QTRY_COMPARE(sink.closed, 1);

    // Opened again: the same controls, showing the state anew.
    page->hide();
    // Changed between two openings: the same box must now show the new value.
    settings.trayIcon = true;
    Open(30);
    // Compares pointers and their order, so controls made afresh would fail here even if they
    // looked the same.
    QCOMPARE(page->Form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), made);
    QCOMPARE(page->Slider()->value(), 70);
    QVERIFY(page->TrayBox()->isChecked());
}

// The sink is taken away after opening, then the page is dragged and confirmed. It must work with
// a null sink and stay silent, yet still apply the choice to the settings and write the entry.
void TestSettingWnd::noSinkReportsNothing()
{
    Open(10);
    page->SetSink(nullptr);
    QSlider* slider = page->Slider();
    const QPoint start = HandleCenter(slider);
    SendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(slider, QEvent::MouseMove, start + QPoint(40, 0), Qt::LeftButton);
    SendMouse(slider, QEvent::MouseButtonRelease, start + QPoint(40, 0), Qt::NoButton);
    QVERIFY(slider->value() > 10);
    page->CheckBox()->setChecked(true);
    QTest::mouseClick(page->ConfirmButton(), Qt::LeftButton);
    // Gives a closing report waiting in the event queue its chance to arrive, so that the zero
    // below means it was never sent.
    QCoreApplication::processEvents();
    QVERIFY(sink.values.isEmpty());
    QCOMPARE(sink.closed, 0);
    // The choice itself still counts.
    QVERIFY(settings.startOn);
    QVERIFY(QFile::exists(EntryPath()));
}

// trayIcon is the state wanted at the end; confirm() starts from the opposite one.
void TestSettingWnd::confirm_data()
{
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("trayIcon");

    QTest::newRow("checked writes the entry") << false << true << true;
    QTest::newRow("checked again rewrites it") << true << true << true;
    QTest::newRow("unchecked removes the entry") << true << false << true;
    QTest::newRow("unchecked without an entry is harmless") << false << false << true;
    QTest::newRow("tray icon turned off") << false << false << false;
    QTest::newRow("tray icon turned off, entry written") << false << true << false;
}

void TestSettingWnd::confirm()
{
    QFETCH(bool, entryBefore);
    QFETCH(bool, checked);
    QFETCH(bool, trayIcon);
    if (entryBefore) {
        // Names another program, so that the check of the entry's text below can tell a rewritten
        // entry from one left as it was.
        QVERIFY(CAutoStart::Write(QStringLiteral("/somewhere/old/wendaly")));
        settings.startOn = true;
    }
    // The opposite of what is wanted, so that the setting has to change in each row.
    settings.trayIcon = !trayIcon;
    Open();
    page->CheckBox()->setChecked(checked);
    page->TrayBox()->setChecked(trayIcon);
    QTest::mouseClick(page->ConfirmButton(), Qt::LeftButton);
    QTRY_COMPARE(sink.closed, 1);

    QCOMPARE(settings.startOn, checked);
    QCOMPARE(settings.trayIcon, trayIcon);
    // The entry file exists exactly when the box was checked, whatever was there before.
    QCOMPARE(QFile::exists(EntryPath()), checked);
    if (checked) {
        QFile entry(EntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY2(text.contains(QCoreApplication::applicationFilePath()), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("/somewhere/old")));
    }
    // This also covers the row that unchecks the box where no entry exists: removing nothing is
    // not told as a failure.
    QVERIFY(messages.isEmpty());
}

// An empty name leaves the focus where the page puts it on opening.
void TestSettingWnd::escapeClosesAsItStands_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("on opening") << QString();
    QTest::newRow("from the check box") << "box";
    QTest::newRow("from the confirm button") << "button";
}

void TestSettingWnd::escapeClosesAsItStands()
{
    QFETCH(QString, focus);
    Open(20);
    // QApplication::focusWidget() is null while none of the program's windows is active, so the
    // page has to be active before the key can be sent to it.
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    if (focus == QLatin1String("box"))
        page->CheckBox()->setFocus();
    else if (focus == QLatin1String("button"))
        page->ConfirmButton()->setFocus();
    page->CheckBox()->setChecked(true); // not applied: only "확인" applies it
    page->TrayBox()->setChecked(false);
    // The key goes to the focused widget and not to the page, to show that the check box and the
    // button let Escape through. This check and the next make sure there is such a widget and that
    // it belongs to this page.
    QVERIFY(QApplication::focusWidget());
    QVERIFY(page->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(sink.closed, 1);
    // Both settings keep the values they had at opening, off and on, although the two boxes said
    // the opposite when the page closed.
    QVERIFY(!settings.startOn);
    QVERIFY(settings.trayIcon);
    QVERIFY(!QFile::exists(EntryPath()));
    QVERIFY(messages.isEmpty());
}

void TestSettingWnd::failedAutoStartWriteIsShown()
{
    // A plain file where the autostart folder belongs.
    const QString blocker = QFileInfo(EntryPath()).absolutePath();
    // Makes the parent alone. The empty file created next takes the autostart folder's own name,
    // so that folder can't be made and writing the entry fails.
    QVERIFY(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Starts as on, so that finding it off at the end proves that the failed write was recorded.
    settings.startOn = true;
    Open();
    page->CheckBox()->setChecked(true);
    QTest::mouseClick(page->ConfirmButton(), Qt::LeftButton);
    // The page closes although the write failed; the failure is told in one message and does not
    // hold it open.
    QTRY_COMPARE(sink.closed, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(!messages.front().isEmpty());
    QVERIFY(!settings.startOn);
}

// The mirror of the failed write: the entry can't be removed, so the setting stays on and the box
// is checked again.
void TestSettingWnd::failedAutoStartRemoveIsShown()
{
    // Something that cannot be unlinked where the entry belongs.
    QVERIFY(QDir().mkpath(EntryPath() + QStringLiteral("/kept")));
    settings.startOn = true;
    Open();
    page->CheckBox()->setChecked(false);
    QTest::mouseClick(page->ConfirmButton(), Qt::LeftButton);
    QTRY_COMPARE(sink.closed, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.front().contains(QStringLiteral("해제하지 못했습니다")));
    // The entry still starts the program, and the settings say so.
    QVERIFY(settings.startOn);
    QVERIFY(page->CheckBox()->isChecked());
}

// Checks the drawing at chosen points rather than against a stored picture, so that other fonts do
// not break it.
void TestSettingWnd::pixels()
{
    Open();
    // grab() draws the page into a picture of its own, so windows lying over it don't matter. The
    // picture is measured in device pixels and matches PAGE_SIZE at a display scale of 1.
    const QImage image = page->grab().toImage();
    QCOMPARE(image.size(), PAGE_SIZE);
    const QRgb background = CSettingWnd::BACKGROUND;
    const int cx = PAGE_SIZE.width();
    const QRect title = page->Buttons().FindButton(CSettingWnd::TITLE_BUTTON_ID)->rect;
    const QRect credit = page->Buttons().FindButton(CSettingWnd::CREDIT_BUTTON_ID)->rect;
    // The title strip on top, 30 high; the credit at the foot, whole on the page.
    QCOMPARE(title, QRect(0, 0, cx, 30));
    QCOMPARE(credit.bottom(), PAGE_SIZE.height() - 1);
    QCOMPARE(credit.width(), cx);

    // Five pixels from the side the points lie clear of the controls. Setting the alpha bits to
    // opaque leaves just the colour to be compared.
    for (const QPoint p : {QPoint(5, 60), QPoint(5, 150), QPoint(5, credit.top() - 2),
                           QPoint(cx - 5, 60)})
        QCOMPARE(image.pixel(p) | 0xFF000000, background);

    // Title strip and credit: white frame around a grey-to-black gradient.
    for (const int y : {title.center().y(), credit.center().y()}) {
        QCOMPARE(image.pixel(0, y), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(cx - 1, y), 0xFFFFFFFFu);
        // Two pixels in is past the white frame. The value must be neither black nor in the upper
        // half, which tells the gradient from a plain fill.
        const QRgb inside = image.pixel(2, y);
        QVERIFY(IsGrey(inside));
        QVERIFY(qRed(inside) > 0 && qRed(inside) < 0x80);
    }
    QCOMPARE(image.pixel(cx / 2, 0), 0xFFFFFFFFu);
    // Row 29 is the last of the 30 rows of the title and belongs to its frame; row 30 is already
    // background.
    QCOMPARE(image.pixel(cx / 2, 29), 0xFFFFFFFFu);
    QCOMPARE(image.pixel(cx / 2, 30) | 0xFF000000, background);
    QCOMPARE(image.pixel(cx / 2, credit.top() - 1) | 0xFF000000, background);
    QCOMPARE(image.pixel(cx / 2, credit.top()), 0xFFFFFFFFu);

    // White text in the middle of the credit; dark label text beside the slider's top.
    const auto countPixels = [&image](const QRect& r, auto pred) {
        // Counts the pixels inside `r`, edges included, that `pred` accepts. The callers ask for
        // more than a small number, since the exact count depends on the font.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pred(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    // Shrunk by 20 and 5 pixels to keep the credit's white frame out of the count; what is left
    // that is bright and grey is text.
    QVERIFY(countPixels(credit.adjusted(20, 5, -20, -5),
                        [](QRgb c) { return qRed(c) > 0xD0 && IsGrey(c); }) > 20);
    QVERIFY(countPixels(QRect(20, 34, 80, 14), [](QRgb c) { return qGray(c) < 0x60; }) > 10);
}

// The credit turns red while the mouse is over it and goes back to grey when the mouse moves to
// the background. No button is pressed at any time.
void TestSettingWnd::creditTurnsRedUnderTheMouse()
{
    Open();
    const QRect credit = page->Buttons().FindButton(CSettingWnd::CREDIT_BUTTON_ID)->rect;
    // Near the lower left corner, inside the frame and away from the centred text, so that just
    // the fill is read.
    const QPoint bottomInside(2, credit.bottom() - 2);
    // Draws the page anew at each call, so each reading shows the state after the last mouse move.
    const auto pixel = [this, bottomInside] { return page->grab().toImage().pixel(bottomInside); };
    QVERIFY(IsGrey(pixel()));
    SendMouse(page.get(), QEvent::MouseMove, credit.center(), Qt::NoButton);
    const QRgb hovered = pixel();
    QVERIFY(qRed(hovered) > 0xC0);
    QVERIFY(qGreen(hovered) < 0x40);
    SendMouse(page.get(), QEvent::MouseMove, QPoint(5, 150), Qt::NoButton);
    QVERIFY(IsGrey(pixel()));
}

// The corner and the last row lie just inside the credit and "just above" one row outside, so an
// edge wrong by one pixel fails a row.
void TestSettingWnd::creditClickOpensTheAuthorPage_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("opens");

    QTest::newRow("middle of the credit") << "middle" << true;
    QTest::newRow("top-left corner of the credit") << "corner" << true;
    QTest::newRow("last row of the credit") << "last" << true;
    QTest::newRow("just above the credit") << "above" << false;
    QTest::newRow("title strip") << "title" << false;
    QTest::newRow("background") << "background" << false;
}

void TestSettingWnd::creditClickOpensTheAuthorPage()
{
    QFETCH(QString, where);
    QFETCH(bool, opens);
    Open();
    const QRect credit = page->Buttons().FindButton(CSettingWnd::CREDIT_BUTTON_ID)->rect;
    // topLeft() and bottomRight() are pixels inside the credit. (145, 15) is the middle of a title
    // strip of 290 x 30.
    const QPoint point = where == u"middle"   ? credit.center()
                         : where == u"corner" ? credit.topLeft()
                         : where == u"last"   ? credit.bottomRight()
                         : where == u"above"  ? credit.topLeft() - QPoint(0, 1)
                         : where == u"title"  ? QPoint(145, 15)
                                              : QPoint(5, 150);
    // Each point is clicked with both buttons. Exactly one address in the list then shows that the
    // left click opens the page and the right one does nothing.
    QTest::mouseClick(page.get(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseClick(page.get(), Qt::RightButton, Qt::NoModifier, point);
    if (opens)
        QCOMPARE(opened, QList<QUrl>{QUrl(CSettingWnd::AUTHOR_PAGE_URL)});
    else
        QVERIFY(opened.isEmpty());
}

// Six rows, two languages by three scales, named like "Korean at 1.5".
void TestSettingWnd::textsFitTheirRoom_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<qreal>("scale");
    for (const bool english : {false, true})
        for (const qreal scale : {1.0, 1.5, 2.0})
            QTest::addRow("%s at %g", english ? "English" : "Korean", scale) << english << scale;
}

// Measures the texts against the room they get, with the system font enlarged. Widgets are held
// against their size hints, combo items against the edit field, and the drawn strips against the
// lines they are broken into.
void TestSettingWnd::textsFitTheirRoom()
{
    QFETCH(bool, english);
    QFETCH(qreal, scale);
    // Made before the page, so that the page takes its texts from it, and kept alive to the end of
    // the test.
    const EnglishTexts texts(english);
    QCOMPARE(texts.installed, english);
    // The system's text as large as the scale: the page follows it.
    const QFont usual = QGuiApplication::font();
    // Sets the application's font back on every way out, including the early return of a failed
    // check, or later tests would run with the large one.
    const auto restore = qScopeGuard([&usual] { QGuiApplication::setFont(usual); });
    QFont font = usual;
    // 9 points count as scale 1, so 13.5 points must give a FontScale() of 1.5.
    font.setPointSizeF(9.0 * scale);
    QGuiApplication::setFont(font);
    settings.textSize = TextSize::System;
    // The page from init() was built before the language and the font were set, so another takes
    // its place.
    page = std::make_unique<CSettingWnd>(*keeper);
    Open();
    // Delivers the font and layout events still waiting, so that the sizes measured below are the
    // final ones.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(page->Look().FontScale(), scale);
    QWidget* form = page->Form();
    int checked = 0;
    for (QWidget* control : form->findChildren<QWidget*>()) {
        // Passes over hidden widgets, such as the list of a closed combo box, which have no place
        // on the page to fit into.
        if (!control->isVisibleTo(page.get()))
            continue;
        // Names the control in a failure message, since one loop checks them all.
        const QString what = control->metaObject()->className() + QStringLiteral(" ")
                             + control->accessibleName();
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Every item, not only the one shown, in the field the combo shows it in.
            QVERIFY2(combo->sizeHint().width() <= combo->width(), qPrintable(what));
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect field = combo->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i)
                QVERIFY2(combo->fontMetrics().horizontalAdvance(combo->itemText(i)) <= field.width(),
                         qPrintable(what + u' ' + combo->itemText(i)));
            ++checked;
        } else if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) {
            const QSize needs = control->sizeHint();
            // Height counts as well as width: a text broken into more lines needs more rows.
            QVERIFY2(needs.width() <= control->width() && needs.height() <= control->height(),
                     qPrintable(what + u' ' + QString::number(needs.width()) + u'>'
                                + QString::number(control->width())));
            ++checked;
        } else {
            // The slider and the widgets inside other controls have no text to measure here, and
            // they are left out of the count too.
            continue;
        }
        // Inside the form, which scrolls where the page is smaller.
        QVERIFY2(form->rect().contains(QRect(control->mapTo(form, QPoint()), control->size())),
                 qPrintable(what));
    }
    // The 12 children of the form less the slider. Without this count the loop would also pass if
    // it had skipped everything.
    QCOMPARE(checked, 11); // every control but the slider
    // The drawn strips hold their texts whole.
    const QFont stripFont = CenteredTextFont(ButtonStyle::Usual().Scaled(scale).points);
    for (const int id : {CSettingWnd::TITLE_BUTTON_ID, CSettingWnd::CREDIT_BUTTON_ID}) {
        const ButtonEntry* strip = page->Buttons().FindButton(id);
        // The text's own line breaks are the only ones allowed: if a line is too long and gets
        // wrapped, CenteredTextLines() returns a list that differs from this one.
        const QStringList lines = strip->text.split(u'\n');
        QCOMPARE(CenteredTextLines(strip->text, QFont(stripFont, form), strip->rect.width(),
                                   strip->rect.height()),
                 lines);
    }
    // The Korean page in its first size needs no scrolling.
    if (!english && scale == 1.0) {
        // The larger scales and the English page may scroll; this one must show everything at
        // once.
        QVERIFY(!page->ScrollArea()->verticalScrollBar()->isVisible());
        QVERIFY(!page->ScrollArea()->horizontalScrollBar()->isVisible());
    }
}

void TestSettingWnd::readerMeetsANamedDialog_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("names"); // page, slider, high contrast, text size
    QTest::newRow("Korean") << false << QStringList{"설정", "불투명도", "고대비", "글자 크기"};
    QTest::newRow("English") << true
                             << QStringList{"Settings", "Opacity", "High contrast", "Text size"};
}

// Reads the page as a screen reader would, through Qt's accessibility interfaces and not through
// the widgets' own properties.
void TestSettingWnd::readerMeetsANamedDialog()
{
    QFETCH(bool, english);
    QFETCH(QStringList, names);
    const EnglishTexts texts(english);
    // Built again so that its names are in the language just set.
    page = std::make_unique<CSettingWnd>(*keeper);
    Open();
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(page.get());
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), names[0]);
    const QList<QWidget*> named{page->Slider(), page->ContrastBox()};
    // names[0] is the page's own, so the control at i goes with names[i + 1].
    for (int i = 0; i < named.size(); ++i)
        QCOMPARE(QAccessible::queryAccessibleInterface(named[i])->text(QAccessible::Name),
                 names[i + 1]);
    // A combo box is named by its label on this bridge (its name is its current item).
    const auto labels = QAccessible::queryAccessibleInterface(page->TextSizeCombo())
                            ->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->text(QAccessible::Name), names[3]);
    // Every control has a name in the page's language.
    for (QWidget* control : page->Form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
        const QString name = read->text(QAccessible::Name);
        // An unnamed control would be read out by its role alone; the class name tells which one
        // it was.
        QVERIFY2(!name.isEmpty(), control->metaObject()->className());
        // The range spans the composed Hangul syllables, so one Korean name left on an English
        // page fails here. The language combo is let off.
        if (english && control != page->LanguageCombo())
            QVERIFY2(!name.contains(QRegularExpression(QStringLiteral("[가-힣]"))),
                     qPrintable(name));
    }
}

// Unlike the choices applied by the confirm button, contrast and text size take effect and reach
// the sink at once, with the page still open.
void TestSettingWnd::lookIsChosenLive()
{
    Open();
    QCOMPARE(page->Look(), PanelLook());
    QCOMPARE(page->palette().color(QPalette::Window).rgb(), CSettingWnd::BACKGROUND);
    QTest::mouseClick(page->ContrastBox(), Qt::LeftButton);
    // The report carries the whole look, so the text size comes along although just the contrast
    // was changed.
    QCOMPARE(sink.looks, (QList<PanelLook>{PanelLook{true, TextSize::Default}}));
    QCOMPARE(page->palette().color(QPalette::Window).rgb(), CSettingWnd::CONTRAST_BACKGROUND);
    QVERIFY(ContrastRatio(page->palette().color(QPalette::WindowText).rgb(),
                          page->palette().color(QPalette::Window).rgb()) >= 4.5);
    // The font's height before and after is what shows that the new text size reached the
    // controls.
    const int before = page->ContrastBox()->fontMetrics().height();
    // Uses the enum's value as the index, so the items must stand in the order of TextSize.
    page->TextSizeCombo()->setCurrentIndex(int(TextSize::Large));
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the test emits it itself.
    emit page->TextSizeCombo()->activated(int(TextSize::Large));
    // High contrast is still on: a new text size leaves the other half of the look as it was.
    QCOMPARE(sink.looks.last(), (PanelLook{true, TextSize::Large}));
    QVERIFY(page->ContrastBox()->fontMetrics().height() > before);
    QCOMPARE(sink.closed, 0);
}

void TestSettingWnd::feedBoxAppliedByConfirm_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("confirmed"); // "확인", not Escape

    QTest::newRow("turned on") << false << true << true;
    QTest::newRow("turned off") << true << false << true;
    QTest::newRow("turned on, then Escape") << false << true << false;
}

void TestSettingWnd::feedBoxAppliedByConfirm()
{
    QFETCH(bool, before);
    QFETCH(bool, checked);
    QFETCH(bool, confirmed);
    DDayItem record = YearlyRecord(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 5, 8);
    keeper->Store().AddItem(record);
    QVERIFY(keeper->SaveAndReport());
    settings.icalendarFeed = before;
    const QString feed = keeper->FeedPath();
    // A marker put there after the save above, so that a feed written again can be told from one
    // left alone.
    QVERIFY(WriteAll(feed, "old"));
    Open();
    page->FeedBox()->setChecked(checked);
    if (confirmed)
        QTest::mouseClick(page->ConfirmButton(), Qt::LeftButton);
    else
        QTest::keyClick(page->Slider(), Qt::Key_Escape);
    QTRY_COMPARE(sink.closed, 1);
    QCOMPARE(settings.icalendarFeed, confirmed ? checked : before);
    // Written at once when turned on; a feed turned off is left as it was.
    const QByteArray text = ReadAll(feed);
    // Just the row turned on and confirmed writes the feed. Its text is read back as a calendar
    // and must hold the one record.
    if (confirmed && checked) {
        const ICalendarImport read = ReadICalendar(text, keeper->Store().Counter(), {}, TODAY);
        QCOMPARE(read.records.size(), size_t(1));
        QCOMPARE(read.records.front().title, record.title);
    } else {
        QCOMPARE(text, QByteArray("old"));
    }
    QVERIFY(messages.isEmpty());
}

void TestSettingWnd::languageAppliedByConfirm_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("shown"); // what the page shows it as
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("after");

    QTest::newRow("auto to English") << "auto" << "auto" << "en" << true << "en";
    QTest::newRow("English to Korean") << "en" << "en" << "ko" << true << "ko";
    QTest::newRow("Korean to auto") << "ko" << "ko" << "auto" << true << "auto";
    QTest::newRow("changed, then Escape") << "auto" << "auto" << "en" << false << "auto";
    QTest::newRow("unchanged") << "en" << "en" << "en" << true << "en";
    // "fr" is none of the choices, so the page shows "auto". Choosing "auto" is then no change,
    // and confirming leaves "fr" in the settings instead of overwriting it.
    QTest::newRow("an unknown value is kept unless changed") << "fr" << "auto" << "auto" << true
                                                             << "fr";
}

void TestSettingWnd::languageAppliedByConfirm()
{
    QFETCH(QString, before);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    QFETCH(bool, confirmed);
    QFETCH(QString, after);
    settings.language = before;
    Open();
    QComboBox* combo = page->LanguageCombo();
    QCOMPARE(combo->currentData().toString(), shown);
    // Finds the item by the code stored with it, not by its text, which can differ between
    // languages.
    combo->setCurrentIndex(combo->findData(chosen));
    if (confirmed)
        QTest::mouseClick(page->ConfirmButton(), Qt::LeftButton);
    else
        QTest::keyClick(page->Slider(), Qt::Key_Escape);
    QTRY_COMPARE(sink.closed, 1);
    QCOMPARE(settings.language, after);
    // Read at the start: the page says when a change applies.
    QCOMPARE(messages,
             after == before ? QStringList()
                             : QStringList{QStringLiteral("바꾼 언어는 다음에 시작할 때 적용됩니다.")});
}

void TestSettingWnd::exportWritesEveryRecord_data()
{
    QTest::addColumn<QString>("target"); // what was chosen
    QTest::newRow("to a chosen file") << "file";
    QTest::newRow("cancelled") << QString();
    QTest::newRow("onto the plan file") << "plan";
    QTest::newRow("onto the settings file") << "ini";
    QTest::newRow("onto the feed") << "feed";
    // Told by the file it is, not by its name.
    QTest::newRow("onto a link to the plan file") << "link";
}

// Exports to the file the chooser names. One row names a free path and checks what is written; the
// others cancel or pick one of the program's own files, which must come out unchanged.
void TestSettingWnd::exportWritesEveryRecord()
{
    QFETCH(QString, target);
    // As the Windows version leaves them: no uids.
    QVERIFY(WriteAll(settings.PlanFilePath(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WENDALY><DDAY/><anniversary>\n"
                     "<item title=\"엄마 생신\" year=\"0\" month=\"5\" day=\"8\" type=\"생일\" "
                     "LUNAR=\"0\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" alarmtime=\"0\"/>\n"
                     "<item title=\"결혼기념일\" year=\"0\" month=\"10\" day=\"3\" type=\"기념일\" "
                     "LUNAR=\"0\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" alarmtime=\"0\"/>\n"
                     "</anniversary></WENDALY>\n"));
    // The plan was written after the keeper had started, so it has to be loaded by hand.
    QVERIFY(keeper->Store().LoadPlan());
    QCOMPARE(keeper->Store().AllItems().size(), size_t(2));
    // Only one category shown: all are exported all the same.
    keeper->Store().SetFilter(true, QStringLiteral("생일"));
    // Proves that the filter hides one of the two records; otherwise exporting both would show
    // nothing.
    QCOMPARE(keeper->Store().GetCount(), 1u);
    const QString file = QDir(home.path()).filePath(QStringLiteral("out/calendar.ics"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    // A new file is no settings file that is not there yet.
    if (target == u"ini")
        QVERIFY(WriteAll(settings.IniFilePath(), "[wendal]\n"));
    const QString feed = keeper->FeedPath();
    if (target == u"feed")
        QVERIFY(WriteAll(feed, "BEGIN:VCALENDAR\r\n"));
    const QString link = QDir(home.path()).filePath(QStringLiteral("plan-link.xml"));
    if (target == u"link")
        QVERIFY(QFile::link(settings.PlanFilePath(), link));
    // Taken before the click, to compare with the plan file afterwards.
    const QByteArray plan = ReadAll(settings.PlanFilePath());
    chosenFile = target == u"file"   ? file
                 : target == u"plan" ? settings.PlanFilePath()
                 : target == u"ini"  ? settings.IniFilePath()
                 : target == u"feed" ? feed
                 : target == u"link" ? link
                                     : QString();
    Open();
    QTest::mouseClick(page->ExportButton(), Qt::LeftButton);
    // Asked once, and for a file to save to.
    QCOMPARE(asked, QList<bool>{true});
    if (target != u"file") {
        QVERIFY(!QFile::exists(file));
        // Byte for byte the same: an export that is refused or cancelled must not even have added
        // uids to the plan.
        QCOMPARE(ReadAll(settings.PlanFilePath()), plan);
        if (target == u"ini")
            QCOMPARE(ReadAll(settings.IniFilePath()), QByteArray("[wendal]\n"));
        if (target == u"feed")
            QCOMPARE(ReadAll(feed), QByteArray("BEGIN:VCALENDAR\r\n"));
        // Writing by replacing the target would have put a plain file where the link was.
        if (target == u"link")
            QVERIFY(QFileInfo(link).isSymLink());
        // Cancelling is silent, while a refusal is explained in one message.
        QCOMPARE(messages.size(), target.isEmpty() ? 0 : 1);
        return;
    }
    const ICalendarImport read = ReadICalendar(ReadAll(file), keeper->Store().Counter(), {}, TODAY);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QStringList exported;
    for (const DDayItem& record : read.records)
        exported << record.title;
    exported.sort();
    QCOMPARE(exported, Titles());
    // Named after uids kept in the plan file from now on: a later export names the events
    // alike.
    const QByteArray saved = ReadAll(keeper->Store().PlanPath());
    // The plan written above had no uids, so each one found now was given by the export. It must
    // also be in the saved file, or the next export would name the events differently.
    for (const DDayItem& record : keeper->Store().AllItems()) {
        QVERIFY(!record.uid.isNull());
        QVERIFY(saved.contains(record.uid.toString(QUuid::WithoutBraces).toUtf8()));
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.front().contains(QStringLiteral("2개")), qPrintable(messages.front()));
}

// Of four events, the first equals the record already held and is skipped, although it starts in
// 2020; the second and third are added; the fourth repeats weekly and is left out. That makes
// three titles in the store and a message telling of 2, 1 and 1.
void TestSettingWnd::importAddsAndSaves()
{
    DDayItem held = YearlyRecord(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 5, 8);
    keeper->Store().AddItem(held);
    QVERIFY(keeper->SaveAndReport());
    const QString file = QDir(home.path()).filePath(QStringLiteral("in.ics"));
    QVERIFY(WriteAll(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20240101T000000Z\r\n"
                           "DTSTART;VALUE=DATE:20200508\r\nRRULE:FREQ=YEARLY\r\n"
                           "SUMMARY:엄마 생신\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTAMP:20240101T000000Z\r\n"
                           "DTSTART;VALUE=DATE:20180915\r\nRRULE:FREQ=YEARLY\r\n"
                           "SUMMARY:동생 생일\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:c@test\r\nDTSTAMP:20240101T000000Z\r\n"
                           "DTSTART;VALUE=DATE:20240620\r\nSUMMARY:여행\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:d@test\r\nDTSTAMP:20240101T000000Z\r\n"
                           "DTSTART;VALUE=DATE:20240103\r\nRRULE:FREQ=WEEKLY\r\n"
                           "SUMMARY:운동\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n"));
    chosenFile = file;
    // Must see one signal for the whole import, not one for each record added.
    const QSignalSpy changed(keeper.get(), &CPlanKeeper::recordsChanged);
    Open();
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    // Asked once, and for a file to open, not to save.
    QCOMPARE(asked, QList<bool>{false});
    // Read on a worker: done once the page says so.
    QTRY_COMPARE(messages.size(), 1);
    const QStringList expected{QStringLiteral("동생 생일"), QStringLiteral("엄마 생신"),
                               QStringLiteral("여행")};
    QCOMPARE(Titles(), expected);
    // The panel's list follows, and the plan file holds them.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!keeper->Store().HasUnsavedChanges());
    // A second store that reads the plan from disk: what it holds was really saved and is not just
    // in the keeper's memory.
    CDataMgr reread(settings.LunarTablePath(), settings.PlanFilePath());
    QVERIFY(reread.LoadPlan());
    QStringList saved;
    for (const DDayItem& record : reread.AllItems())
        saved << record.title;
    saved.sort();
    QCOMPARE(saved, expected);
    QCOMPARE(messages.size(), 1);
    // What was held, and what the widget cannot hold, kind by kind: nothing left out unsaid.
    QVERIFY2(messages.front().contains(QStringLiteral("2개를 가져왔습니다"))
                 && messages.front().contains(QStringLiteral("이미 있는 일정 1개는 건너뛰었습니다"))
                 && messages.front().contains(QStringLiteral("매주 반복 1")),
             qPrintable(messages.front()));
}

// A calendar read on a worker can be called off from its progress box: nothing is added or
// said, and the next import runs as usual; one runs at a time.
void TestSettingWnd::anImportCalledOffAddsNothing()
{
    const QByteArray plan = ReadAll(settings.PlanFilePath());
    const QString file = QDir(home.path()).filePath(QStringLiteral("in.ics"));
    QVERIFY(WriteAll(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20240101T000000Z\r\n"
                           "DTSTART;VALUE=DATE:20200508\r\nRRULE:FREQ=YEARLY\r\n"
                           "SUMMARY:엄마 생신\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    chosenFile = file;
    Open();
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    // No event loop may run between the click and the calling off. The worker's result could
    // arrive in it and end the import, and these checks would then fail.
    QVERIFY(keeper->Importing());
    QVERIFY(!keeper->StartImport(file)); // one at a time
    auto* progress = page->findChild<QProgressDialog*>();
    QVERIFY(progress);
    // The one push button of a QProgressDialog is its cancel button. It is clicked through the
    // object, which works even while the box is still hidden.
    auto* callOff = progress->findChild<QPushButton*>();
    QVERIFY(callOff);
    callOff->click(); // its 취소, shown or not yet
    QVERIFY(!keeper->Importing());
    // Waits for the worker first and handles events second. The other way round, its result could
    // be posted after the events had run, and the checks below would prove nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the worker's result, dropped
    QVERIFY(Titles().isEmpty());
    QCOMPARE(ReadAll(settings.PlanFilePath()), plan);
    QVERIFY(messages.isEmpty());
    // Called off means only that one.
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    // The same file again, this time left to finish: having called one import off must not make
    // the keeper refuse or drop the next.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(Titles(), QStringList{QStringLiteral("엄마 생신")});
}

void TestSettingWnd::aBadImportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file there
    QTest::addColumn<QString>("why");        // what the message says

    QTest::newRow("no such file") << QByteArray() << QStringLiteral("열 수 없습니다");
    QTest::newRow("not a calendar") << QByteArray("<wendal/>\n")
                                    << QStringLiteral("not an iCalendar file");
    // The third line has no colon between its name and its value, and the message must give that
    // line's number.
    QTest::newRow("a broken line")
        << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY 여행\r\nEND:VEVENT\r\n"
                      "END:VCALENDAR\r\n")
        << QStringLiteral("line 3 is broken");
    // The first line's 17 bytes come on top of the limit, so the file exceeds it by just that
    // much.
    QTest::newRow("too large")
        << "BEGIN:VCALENDAR\r\n" + QByteArray(ICALENDAR_MAX_BYTES, 'x')
        << QStringLiteral("larger than 16 MiB");
}

// An import that fails must leave the store, the plan file and the panel's list as they were, and
// give the reason together with the file's name.
void TestSettingWnd::aBadImportChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    DDayItem held = YearlyRecord(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 5, 8);
    keeper->Store().AddItem(held);
    QVERIFY(keeper->SaveAndReport());
    const QByteArray plan = ReadAll(settings.PlanFilePath());
    const QString file = QDir(home.path()).filePath(QStringLiteral("in.ics"));
    // The row with empty content writes no file, so that opening it fails.
    if (!content.isEmpty())
        QVERIFY(WriteAll(file, content));
    chosenFile = file;
    // Watches from before the click, so that a change told at any stage of the import is counted.
    const QSignalSpy changed(keeper.get(), &CPlanKeeper::recordsChanged);
    Open();
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    // The message is what ends the worker's run for the page; nothing can be checked before it has
    // come.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(Titles(), QStringList{held.title});
    QCOMPARE(ReadAll(settings.PlanFilePath()), plan);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.front().contains(why)
                 && messages.front().contains(QDir::toNativeSeparators(file)),
             qPrintable(messages.front()));
}

// Makes a QApplication, which widgets need, and runs the slots. The include after it brings in the
// meta-object code, needed because a Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestSettingWnd)
#include "tst_settingwnd.moc"
