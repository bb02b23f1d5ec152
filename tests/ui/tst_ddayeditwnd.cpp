// The anniversary editor: defaults and shown records, reading and checking the form, the
// three commands against a real store, typing aids, the focus cycle and the painted parts.
#include "DDayEditWnd.h"
#include "StoreEdits.h"
#include "StoreTitles.h"

#include "DataMgr.h"
#include "MessageBox.h"
#include "RectBtn.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QAccessible>
#include <QtTest>

#include <memory>
#include <vector>

// Registers DDayItem with Qt's metatype system, so the data tables can carry whole records:
// editModeShowsRecord, readInput and alarmOffset have columns of this type and fetch them with
// QFETCH. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(DDayItem)

namespace {

// The day the store takes for today, handed to it as its clock in init(). Expectations that depend
// on the current date are counted from here, such as the date picker's default or the 285 days
// left until 25 December 2024, so they hold whenever the tests run.
const QDate TODAY(2024, 3, 15);
// The general refusal, expected for a blank title or category and for a year, month or day outside
// its range. A day its month doesn't have and a time that can't be read have messages of their
// own. The tests compare the full text, so a new wording in the editor has to be repeated here.
const QString REJECTED = QStringLiteral("입력 데이터를 확인하시기 바랍니다.");
const QString TIME_REJECTED = QStringLiteral(
    "알림 시간을 알아볼 수 없습니다. \"오후 3:00\", \"15:00\" 또는 \"1530\"처럼 입력하시기 바랍니다.");

// How the editor's edits ended, in the order they were said.
struct RecordingSink
{
    // Appended to by the lambda that OpenEditor connects to the editor's closed signal. Opening a
    // second editor in the same test doesn't clear it, which is why typedAlarmTime expects Added
    // followed by Updated. init() empties it between tests.
    std::vector<EditResult> results;
};

// A message box the editor asked for. The answerer installed in init() stores it here and replies
// at once, so no real box opens and blocks the test.
struct Message
{
    QString text;
    QString caption;
};

// Builds a record from its title, category and date and leaves the other fields as DDayItem sets
// them; a test that needs an alarm, a lunar date or no repeat sets that afterwards. Year 0 stands
// for a record without a year. The numbers are narrowed to 16 bits, so pass values that fit.
DDayItem Record(const QString& title, const QString& type, int year, int month, int day)
{
    DDayItem item;
    item.title = title;
    item.type = type;
    item.year = quint16(year);
    item.month = quint16(month);
    item.day = quint16(day);
    return item;
}

// Lists the drop-down's entries from top to bottom. Text typed into the box but not in the list
// doesn't appear, so this checks what is offered and not what is shown.
QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

} // namespace

// Runs the editor against a real CDataMgr. QtTest calls init() before and cleanup() after each
// test function, and again for every row of its table, so no row sees another's store or form. A
// slot ending in _data fills the table for the slot of the same name. Tests reach the controls by
// number, mouse and keyboard, then check the store, the recorded results, the messages and the
// focus.
class TestDDayEditWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addModeDefaults();
    void editModeShowsRecord_data();
    void editModeShowsRecord();

    void readInput_data();
    void readInput();
    void alarmFields_data();
    void alarmFields();
    void typedAlarmTime_data();
    void typedAlarmTime();
    void anAlarmTurnedOnHasATime();
    void alarmFieldsFollowTheSwitch_data();
    void alarmFieldsFollowTheSwitch();
    void impossibleDates_data();
    void impossibleDates();
    void storedImpossibleDateOpens();

    void confirmEditReplacesRecordWithoutSorting();
    void confirmAddAddsAndListsNewCategory();
    void confirmKeepsLongTexts();
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteInAddModeDoesNothing();
    void cancelChangesNothing();
    void alarmOffset_data();
    void alarmOffset();
    void countingAndLeap_data();
    void countingAndLeap();
    void lunarRepeat_data();
    void lunarRepeat();
    void escapeCancels_data();
    void escapeCancels();
    void focusComesBackAfterMessage();
    void nobodyToTakeTheEditsDoesNothing();

    void yearTyping_data();
    void yearTyping();
    void monthTyping_data();
    void monthTyping();
    void dayTyping_data();
    void dayTyping();
    void typingTheDateStraight_data();
    void typingTheDateStraight();
    void leavingFinishesTheSyllable_data();
    void leavingFinishesTheSyllable();
    void aSyllableLeftBehindStaysThere();
    void pickFromListMovesOn_data();
    void pickFromListMovesOn();
    void focusSelectsAll_data();
    void focusSelectsAll();
    void focusCycle_data();
    void focusCycle();
    void everyControlHasAName();
    void memoTakesEnterTabMovesOn_data();
    void memoTakesEnterTabMovesOn();
    void enterInCategoryBoxConfirms_data();
    void enterInCategoryBoxConfirms();

    void painting_data();
    void painting();

private:
    void OpenEditor(int mode, int index);
    // Finds a control by its object name, which is its id written in decimal. A missing id, or a
    // control that isn't a T, ends the whole run through qFatal, so callers can use the result
    // without checking it. Asking for QWidget finds the control whatever its kind, which suits
    // comparisons with Focus().
    template <class T> T* Control(int id) const
    {
        T* control = editor->findChild<T*>(QString::number(id));
        if (!control)
            qFatal("no control %d", id);
        return control;
    }
    // Fills every box with an input that confirms.
    void FillValidForm();
    // Gives the widget that has the keyboard, or null while no window of the program is active;
    // that is why OpenEditor waits for activation. An editable combo box holds the focus itself on
    // behalf of its inner line edit, so the result can be compared with the combo box directly.
    QWidget* Focus() const { return QApplication::focusWidget(); }

    // Holds the store's data file for one test. init() replaces it with a new directory, which
    // deletes the old one and what was written there.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CDataMgr> store;
    // Keeps plain pointers to the store and to edits, so it has to go before them. cleanup()
    // resets it first.
    std::unique_ptr<CDDayEditWnd> editor;
    RecordingSink sink;
    // Takes the commands the editor gives and carries them out on the store. OpenEditor passes its
    // address to SetStore; nobodyToTakeTheEditsDoesNothing passes null in its place.
    StoreEdits edits;
    std::vector<Message> messages;
    // The button the answerer presses for the user. It is read when a message comes up, so a test
    // may set it after opening the form, as the delete tests do.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void TestDDayEditWnd::initTestCase()
{
    // Gives the message boxes their expected caption: readInput compares it with this name.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Wendaly"));
    // Sends Qt's standard locations to test directories, so a run leaves the user's own settings
    // and data alone.
    QStandardPaths::setTestModeEnabled(true);
}

void TestDDayEditWnd::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The new store reads the lunar calendar table from the source tree and keeps its data in the
    // temporary directory, where no file exists yet, so it starts with no records. The last
    // argument is its clock, fixed at TODAY.
    store = std::make_unique<CDataMgr>(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"),
                                       dir->filePath(QStringLiteral("wendal.xml")),
                                       [] { return TODAY; });
    sink = RecordingSink();
    edits = StoreEdits();
    edits.store = store.get();
    edits.asTheKeeper = false; // what the editor hands over, as it is
    messages.clear();
    answer = QMessageBox::Ok;
    // The lambda captures this and not a copy of answer, so a later change of the member takes
    // effect. It stays installed for the whole process until it is replaced, so cleanup() has to
    // take it out.
    SetMessageAnswererForTest([this](const QString& text, const QString& caption) {
        messages.push_back({text, caption});
        return answer;
    });
}

// The order matters: the editor is deleted while the store it points at still exists. The empty
// function then removes the answerer set by the test.
void TestDDayEditWnd::cleanup()
{
    editor.reset();
    store.reset();
    SetMessageAnswererForTest({});
}

// Opens the editor on the record at the given position in the store; add mode passes -1. The
// position is turned into the record's id, since the editor works by id. Store, mode and id are
// set before Create() and show(), because the form must present the record as soon as it appears.
// A second call in one test replaces the first editor but keeps the store and the recorded
// results.
void TestDDayEditWnd::OpenEditor(int mode, int index)
{
    editor = std::make_unique<CDDayEditWnd>();
    QObject::connect(editor.get(), &CDDayEditWnd::closed,
                     [this](EditResult result) { sink.results.push_back(result); });
    editor->SetStore(store.get(), &edits);
    editor->mode = mode;
    editor->SetEditId(store->IdAt(index));
    editor->Create();
    editor->resize(300, 340);
    editor->show();
    // Focus and key tests need a window that is on screen and active, and both happen some time
    // after show(). Without the two waits Focus() could still be null when the test begins.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
}

// Enters 생일, 20 May 2000 and the category 가족. The date kind, repeat, counting and alarm stay as
// the form set them, so a test changes just the part it is about.
void TestDDayEditWnd::FillValidForm()
{
    Control<QLineEdit>(200)->setText(QStringLiteral("생일"));
    Control<QLineEdit>(201)->setText(QStringLiteral("2000"));
    Control<QComboBox>(202)->setEditText(QStringLiteral("5"));
    Control<QComboBox>(203)->setEditText(QStringLiteral("20"));
    Control<QComboBox>(206)->setEditText(QStringLiteral("가족"));
}

void TestDDayEditWnd::addModeDefaults()
{
    DDayItem one = Record(QStringLiteral("a"), QStringLiteral("회사"), 2000, 1, 1);
    DDayItem two = Record(QStringLiteral("b"), QStringLiteral("가족"), 2000, 1, 1);
    store->AddItem(one);
    store->AddItem(two);
    OpenEditor(ModeAdd, -1);

    QVERIFY(Control<QRadioButton>(204)->isChecked());
    QVERIFY(!Control<QRadioButton>(205)->isChecked());
    QVERIFY(Control<QCheckBox>(208)->isChecked());
    QVERIFY(!Control<QCheckBox>(209)->isChecked());
    QCOMPARE(Control<QDateEdit>(210)->date(), TODAY);
    QCOMPARE(Control<QLineEdit>(200)->text(), QString());
    QCOMPARE(Control<QLineEdit>(201)->text(), QString());
    // The month, day, category and alarm time boxes have entries to offer but none is chosen: a
    // new form shows no date or time the user didn't enter.
    for (int id : {202, 203, 206, 211})
        QCOMPARE(Control<QComboBox>(id)->currentText(), QString());
    QCOMPARE(Control<QPlainTextEdit>(207)->toPlainText(), QString());

    QVERIFY(Control<QPushButton>(214)->isHidden());
    QCOMPARE(Control<QPushButton>(212)->text(), QStringLiteral("추가"));
    QCOMPARE(Focus(), Control<QLineEdit>(200));

    // The records were added as 회사, then 가족, but the list offers 가족 first, so it doesn't follow
    // the order of adding.
    QCOMPARE(Entries(Control<QComboBox>(206)), QStringList({"가족", "회사"}));
    QCOMPARE(Control<QComboBox>(202)->count(), 12);
    // Month and day entries sit one row below their number: row 30 is day 31. The typing tests
    // rely on the same offset. The time list below has 48 entries, one for each half hour of the
    // day.
    QCOMPARE(Control<QComboBox>(203)->itemText(30), QStringLiteral("31"));
    QCOMPARE(Control<QComboBox>(211)->count(), 48);
}

// Each row starts from the plain record and changes one point. An alarm date is stored as year *
// 10000 + month * 100 + day and a time as hour * 100 + minute, so 20240520 and 1330 stand for 20
// May 2024 at 13:30, shown as 오후 1:30.
void TestDDayEditWnd::editModeShowsRecord_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QString>("yearText");
    QTest::addColumn<QDate>("pickerDate");
    QTest::addColumn<QString>("timeText");

    DDayItem plain = Record(QStringLiteral("결혼기념일"), QStringLiteral("가족"), 2013, 5, 20);
    plain.memo = QStringLiteral("꽃\n케이크");
    // A record without an alarm still fills the alarm fields, with today and 9 a.m., so they hold
    // something sensible if the user turns the alarm on.
    QTest::newRow("no alarm shows 9 a.m.") << plain << "2013" << TODAY << "오전 9:00";

    DDayItem noYear = plain;
    noYear.year = 0;
    QTest::newRow("year 0 leaves the year box empty") << noYear << "" << TODAY << "오전 9:00";

    DDayItem alarm = plain;
    alarm.alarm = true;
    alarm.alarmDate = 20240520;
    alarm.alarmTime = 1330;
    QTest::newRow("alarm on the grid") << alarm << "2013" << QDate(2024, 5, 20) << "오후 1:30";

    DDayItem offGrid = alarm;
    // 12:03 isn't one of the half-hour entries. The box must show the stored time and not the
    // nearest entry, or confirming the form would move the alarm.
    offGrid.alarmTime = 1203;
    QTest::newRow("alarm off the grid shows its own text")
        << offGrid << "2013" << QDate(2024, 5, 20) << "오후 12:03";

    DDayItem firstHour = alarm;
    // 46 is 0 * 100 + 46, so 0:46 at night. The 12-hour form writes hour 0 as 12, which gives 오전
    // 12:46.
    firstHour.alarmTime = 46;
    QTest::newRow("alarm in the first hour") << firstHour << "2013" << QDate(2024, 5, 20) << "오전 12:46";

    DDayItem noTime = alarm;
    noTime.alarmTime = 2400;
    QTest::newRow("alarm time that is no time shows the 9:00 it rings at")
        << noTime << "2013" << QDate(2024, 5, 20) << "오전 9:00";

    DDayItem noDate = alarm;
    // Month 13 and day 41 make no date. The picker falls back to today while the time, which is
    // valid, is still shown as stored.
    noDate.alarmDate = 20241341;
    QTest::newRow("alarm date that is no date opens at today")
        << noDate << "2013" << TODAY << "오후 1:30";

    DDayItem lunarOneOff = plain;
    lunarOneOff.lunar = true;
    lunarOneOff.repeat = false;
    QTest::newRow("lunar, not repeating: 반복 shown ticked")
        << lunarOneOff << "2013" << TODAY << "오전 9:00";
}

void TestDDayEditWnd::editModeShowsRecord()
{
    QFETCH(DDayItem, item);
    QFETCH(QString, yearText);
    QFETCH(QDate, pickerDate);
    QFETCH(QString, timeText);

    // A second category that begins with 가족 is in the list as well, so choosing the entry by its
    // beginning could show the wrong one.
    DDayItem other = Record(QStringLiteral("x"), QStringLiteral("가족사진"), 2000, 1, 1);
    store->AddItem(other);
    store->AddItem(item);
    // The store decides where an added record stands, so its position is looked up by title.
    const int index = Titles(*store).indexOf(item.title);
    OpenEditor(ModeEdit, index);

    QCOMPARE(Control<QLineEdit>(200)->text(), item.title);
    QCOMPARE(Control<QComboBox>(206)->currentText(), item.type);
    QCOMPARE(Control<QLineEdit>(201)->text(), yearText);
    QCOMPARE(Control<QComboBox>(202)->currentText(), QString::number(item.month));
    QCOMPARE(Control<QComboBox>(203)->currentText(), QString::number(item.day));
    QCOMPARE(Control<QRadioButton>(205)->isChecked(), item.lunar);
    QCOMPARE(Control<QRadioButton>(204)->isChecked(), !item.lunar);
    // A lunar date comes every year, whatever it stores.
    QCOMPARE(Control<QCheckBox>(208)->isChecked(), item.repeat || item.lunar);
    QCOMPARE(Control<QCheckBox>(208)->isEnabled(), !item.lunar);
    QCOMPARE(Control<QCheckBox>(209)->isChecked(), item.alarm);
    QCOMPARE(Control<QDateEdit>(210)->date(), pickerDate);
    QCOMPARE(Control<QComboBox>(211)->currentText(), timeText);
    QCOMPARE(Control<QPlainTextEdit>(207)->toPlainText(), item.memo);
    QVERIFY(!Control<QPushButton>(214)->isHidden());
    QCOMPARE(Control<QPushButton>(212)->text(), QStringLiteral("확인"));
    QCOMPARE(Focus(), Control<QLineEdit>(200));
}

// The failAt column holds the id of the control that must get the focus after a refusal, and 0
// when the form is accepted. Rows that are refused carry an empty record that nothing compares.
// The helper lambda builds the expected record with the category 가족, so the accepted rows differ
// in title, date, repeat and memo.
void TestDDayEditWnd::readInput_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("failAt"); // 0: accepted
    QTest::addColumn<DDayItem>("stored");

    const DDayItem none;
    auto stored = [](const QString& title, int year, int month, int day, bool repeat,
                     const QString& memo = QString()) {
        DDayItem item = Record(title, QStringLiteral("가족"), year, month, day);
        item.repeat = repeat;
        item.memo = memo;
        return item;
    };

    QTest::newRow("blank title") << "   " << "가족" << "2000" << "5" << "20" << true << "" << 200 << none;
    // Both characters are control characters and are dropped before the check for a blank title,
    // so nothing is left of it.
    QTest::newRow("title of forbidden characters only")
        << "\x01\x02" << "가족" << "2000" << "5" << "20" << true << "" << 200 << none;
    QTest::newRow("blank category") << "a" << " \t " << "2000" << "5" << "20" << true << "" << 206 << none;
    // Without repeat the year has to lie between 1851 and 2049. 1850 and 2050 are the first values
    // refused on either side, and the rows further down show that both limits themselves are
    // accepted.
    QTest::newRow("year 1850 without repeat") << "a" << "가족" << "1850" << "5" << "20" << false << "" << 201 << none;
    QTest::newRow("year 2050 without repeat") << "a" << "가족" << "2050" << "5" << "20" << false << "" << 201 << none;
    QTest::newRow("short year without repeat") << "a" << "가족" << "185" << "5" << "20" << false << "" << 201 << none;
    QTest::newRow("month 0") << "a" << "가족" << "2000" << "0" << "20" << true << "" << 202 << none;
    QTest::newRow("month 13") << "a" << "가족" << "2000" << "13" << "20" << true << "" << 202 << none;
    // 65537 is 65536 + 1, so cut to the record's 16 bits it would become month 1. The range must
    // be checked on the full number, before it is narrowed. The same goes for the day further
    // down.
    QTest::newRow("month 65537 wraps to no month")
        << "a" << "가족" << "2000" << "65537" << "20" << true << "" << 202 << none;
    QTest::newRow("day 0") << "a" << "가족" << "2000" << "5" << "0" << true << "" << 203 << none;
    QTest::newRow("day 32") << "a" << "가족" << "2000" << "5" << "32" << true << "" << 203 << none;
    QTest::newRow("day empty") << "a" << "가족" << "2000" << "5" << "" << true << "" << 203 << none;
    QTest::newRow("day 65537 wraps to no day")
        << "a" << "가족" << "2000" << "5" << "65537" << true << "" << 203 << none;
    // Title and day are both wrong, but the title is checked first: one message appears and the
    // focus goes to the title.
    QTest::newRow("first failure wins: blank title and bad day")
        << "" << "가족" << "2000" << "5" << "99" << true << "" << 200 << none;

    QTest::newRow("year 1851 accepted") << "a" << "가족" << "1851" << "5" << "20" << false << ""
                                        << 0 << stored("a", 1851, 5, 20, false);
    QTest::newRow("year 2049 accepted") << "a" << "가족" << "2049" << "5" << "20" << false << ""
                                        << 0 << stored("a", 2049, 5, 20, false);
    // A date that comes every year doesn't need its year, so one outside the range is stored as 0,
    // like an empty box, and not refused.
    QTest::newRow("year 1850 with repeat stored as 0") << "a" << "가족" << "1850" << "5" << "20"
                                                       << true << "" << 0 << stored("a", 0, 5, 20, true);
    QTest::newRow("no year with repeat") << "a" << "가족" << "" << "5" << "20" << true << ""
                                         << 0 << stored("a", 0, 5, 20, true);
    // Leading blanks, a plus sign, a leading zero and text after the digits don't matter: " 07월"
    // is read as 7 and "+9" as 9.
    QTest::newRow("number with blanks and trailing text")
        << "a" << "가족" << "2001" << " 07월" << "+9" << true << "" << 0 << stored("a", 2001, 7, 9, true);
    QTest::newRow("title and category trimmed, memo kept")
        << "  생일  " << " 가족 " << "2001" << "5" << "20" << true << "  첫 줄\n둘째 줄  "
        << 0 << stored("생일", 2001, 5, 20, true, "  첫 줄\n둘째 줄  ");
    // U+0001, the vertical tab and U+FFFF are characters that XML 1.0 can't hold. They are dropped
    // from the middle of the text while the letters around them stay.
    QTest::newRow("forbidden characters dropped")
        << "생\x01일" << "가족" << "2001" << "5" << "20" << true << "메\x0b모\uFFFF"
        << 0 << stored("생일", 2001, 5, 20, true, "메모");
}

void TestDDayEditWnd::readInput()
{
    QFETCH(QString, title);
    QFETCH(QString, type);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QFETCH(bool, repeat);
    QFETCH(QString, memo);
    QFETCH(int, failAt);
    QFETCH(DDayItem, stored);

    OpenEditor(ModeAdd, -1);
    Control<QLineEdit>(200)->setText(title);
    Control<QComboBox>(206)->setEditText(type);
    Control<QLineEdit>(201)->setText(year);
    Control<QComboBox>(202)->setEditText(month);
    Control<QComboBox>(203)->setEditText(day);
    Control<QCheckBox>(208)->setChecked(repeat);
    Control<QPlainTextEdit>(207)->setPlainText(memo);
    // Starts the focus at the title, so that finding it later in the month or day box, for
    // example, shows that the refusal moved it there.
    Control<QLineEdit>(200)->setFocus();

    QTest::mouseClick(Control<QPushButton>(212), Qt::LeftButton);

    // A refusal gives one message, puts the focus on the control at fault and leaves the store and
    // the form untouched. No result is recorded, which means the editor didn't close.
    if (failAt != 0) {
        QCOMPARE(Focus(), Control<QWidget>(failAt));
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].text, REJECTED);
        QCOMPARE(messages[0].caption, QStringLiteral("Wendaly"));
        QVERIFY(sink.results.empty());
        QCOMPARE(store->GetCount(), 0u);
        QCOMPARE(Control<QLineEdit>(200)->text(), title); // the form keeps the input
        return;
    }
    QVERIFY(messages.empty());
    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Added});
    QCOMPARE(store->GetCount(), 1u);
    const std::optional<DDayItem> item = store->GetItem(0);
    QCOMPARE(item->title, stored.title);
    QCOMPARE(item->type, stored.type);
    QCOMPARE(item->year, stored.year);
    QCOMPARE(item->month, stored.month);
    QCOMPARE(item->day, stored.day);
    QCOMPARE(item->repeat, stored.repeat);
    QCOMPARE(item->lunar, false);
    QCOMPARE(item->memo, stored.memo);
    QCOMPARE(item->alarm, false);
}

void TestDDayEditWnd::alarmFields_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("alarmDate");
    QTest::addColumn<int>("alarmTime");

    // The marker 오후 with an hour already past 12 adds nothing: 13:30 stays 1330. The next row
    // shows that an alarm date long before today is stored as entered.
    QTest::newRow("checked, afternoon") << true << QDate(2024, 12, 25) << "오후 13:30" << 20241225 << 1330;
    QTest::newRow("checked, typed time") << true << QDate(1999, 1, 2) << "오전 7:05" << 19990102 << 705;
    // With the alarm off, date and time are stored as 0 although both boxes hold valid values.
    QTest::newRow("unchecked ignores the boxes") << false << QDate(2024, 4, 1) << "오후 13:30" << 0 << 0;
}

void TestDDayEditWnd::alarmFields()
{
    QFETCH(bool, checked);
    QFETCH(QDate, date);
    QFETCH(QString, time);
    QFETCH(int, alarmDate);
    QFETCH(int, alarmTime);

    OpenEditor(ModeAdd, -1);
    FillValidForm();
    Control<QCheckBox>(209)->setChecked(checked);
    Control<QDateEdit>(210)->setDate(date);
    Control<QComboBox>(211)->setEditText(time);

    DDayItem item;
    // Calls ReadInput directly, so the values are checked as the form reads them, before a store
    // has a part in it.
    QVERIFY(editor->ReadInput(item));
    QCOMPARE(item.alarm, checked);
    QCOMPARE(item.alarmDate, alarmDate);
    QCOMPARE(item.alarmTime, alarmTime);
}

// Each accepted spelling is listed with the number it becomes, hour * 100 + minute, and the text
// the form shows for it later. Without a colon the last two digits are the minutes, so 930 is
// 9:30. 12 with 오전 is hour 0, while 12:00 without a marker is noon.
void TestDDayEditWnd::typedAlarmTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // -1: refused
    QTest::addColumn<QString>("reopened");

    QTest::newRow("afternoon marker") << "오후 3:00" << 1500 << "오후 3:00";
    QTest::newRow("24-hour") << "15:00" << 1500 << "오후 3:00";
    QTest::newRow("PM after") << "3:00 PM" << 1500 << "오후 3:00";
    QTest::newRow("pm before") << "pm 3:00" << 1500 << "오후 3:00";
    QTest::newRow("hhmm") << "1530" << 1530 << "오후 3:30";
    QTest::newRow("hmm") << "930" << 930 << "오전 9:30";
    QTest::newRow("midnight") << "오전 12:00" << 0 << "오전 12:00";
    QTest::newRow("noon") << "12:00" << 1200 << "오후 12:00";
    QTest::newRow("first hour off the grid") << "0:46" << 46 << "오전 12:46";
    QTest::newRow("last minute") << "23:59" << 2359 << "오후 11:59";

    QTest::newRow("empty") << "" << -1 << "";
    QTest::newRow("hour only") << "오후 3" << -1 << "";
    QTest::newRow("hour 24") << "24:00" << -1 << "";
    QTest::newRow("minute 60") << "12:60" << -1 << "";
    // 오전 and hour 13 contradict each other, so the time is refused. With 오후 the same hour is
    // accepted, as alarmFields shows.
    QTest::newRow("morning with an afternoon hour") << "오전 13:00" << -1 << "";
    QTest::newRow("words") << "세 시" << -1 << "";
}

void TestDDayEditWnd::typedAlarmTime()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, reopened);

    OpenEditor(ModeAdd, -1);
    FillValidForm();
    Control<QCheckBox>(CDDayEditWnd::ALARM_CHECK_ID)->setChecked(true);
    auto* box = Control<QComboBox>(CDDayEditWnd::ALARM_TIME_COMBO_ID);
    box->setEditText(typed);
    Control<QLineEdit>(CDDayEditWnd::TITLE_EDIT_ID)->setFocus();
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);

    // A refused time stays in its box as typed and the focus goes there, so the user can correct
    // it without typing it again.
    if (stored < 0) {
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].text, TIME_REJECTED);
        QCOMPARE(Focus(), box);
        QCOMPARE(box->currentText(), typed);
        QVERIFY(sink.results.empty());
        QCOMPARE(store->GetCount(), 0u);
        return;
    }
    QVERIFY(messages.empty());
    QCOMPARE(store->GetCount(), 1u);
    QCOMPARE(store->GetItem(0)->alarmTime, stored);

    // It reopens as the drop-down writes it, and confirming that stores the same time.
    OpenEditor(ModeEdit, 0);
    box = Control<QComboBox>(CDDayEditWnd::ALARM_TIME_COMBO_ID);
    QCOMPARE(box->currentText(), reopened);
    // Times on the hour or half hour are entries of the list, and the matching entry must be the
    // current one. Others, such as 0:46 or 23:59, have no entry and are shown as text.
    if (stored % 100 == 0 || stored % 100 == 30)
        QCOMPARE(box->itemText(box->currentIndex()), reopened);
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);
    // Both editors reported to the same sink: the first added the record and the second updated
    // it. The time is compared once more below, because a text that read back differently would
    // shift the alarm with every edit.
    QCOMPARE(sink.results, std::vector<EditResult>({EditResult::Added, EditResult::Updated}));
    QCOMPARE(store->GetItem(0)->alarmTime, stored);
}

// A new form's empty time box gets the time an alarm without one rings at, so that ticking
// 알림 and confirming stores that, not a refusal or midnight.
void TestDDayEditWnd::anAlarmTurnedOnHasATime()
{
    OpenEditor(ModeAdd, -1);
    FillValidForm();
    auto* box = Control<QComboBox>(CDDayEditWnd::ALARM_TIME_COMBO_ID);
    // The time box is empty until the alarm is ticked. An empty text is refused as a time (see
    // typedAlarmTime_data), so the tick itself has to fill it: 오전 9:00, stored as 900.
    QCOMPARE(box->currentText(), QString());
    Control<QCheckBox>(CDDayEditWnd::ALARM_CHECK_ID)->setChecked(true);
    QCOMPARE(box->currentText(), QStringLiteral("오전 9:00"));
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);
    QVERIFY(messages.empty());
    QCOMPARE(store->GetCount(), 1u);
    QCOMPARE(store->GetItem(0)->alarmTime, 900);
}

void TestDDayEditWnd::alarmFieldsFollowTheSwitch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("stored"); // the record's alarm (edit mode)
    QTest::newRow("new record") << int(ModeAdd) << false;
    QTest::newRow("record without alarm") << int(ModeEdit) << false;
    QTest::newRow("record with alarm") << int(ModeEdit) << true;
}

// The alarm's date, time and reminder choice take input, and the Tab key, only while 알림 is
// ticked.
void TestDDayEditWnd::alarmFieldsFollowTheSwitch()
{
    QFETCH(int, mode);
    QFETCH(bool, stored);

    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    a.alarm = stored;
    a.alarmDate = 20250317;
    a.alarmTime = 900;
    store->AddItem(a);
    OpenEditor(mode, mode == ModeEdit ? 0 : -1);
    auto* alarm = Control<QCheckBox>(CDDayEditWnd::ALARM_CHECK_ID);
    const QList<QWidget*> fields = {Control<QWidget>(CDDayEditWnd::ALARM_DATE_PICKER_ID),
                                    Control<QWidget>(CDDayEditWnd::ALARM_TIME_COMBO_ID),
                                    Control<QWidget>(CDDayEditWnd::ALARM_OFFSET_COMBO_ID)};
    // The first pass checks the state the form opened with, as the box already matches and no key
    // is pressed. The next two passes press Space to switch it over and back, so turning the alarm
    // on and turning it off are both covered for each starting state.
    for (bool on : {stored, !stored, stored}) {
        alarm->setFocus();
        if (alarm->isChecked() != on)
            QTest::keyClick(alarm, Qt::Key_Space);
        QCOMPARE(alarm->isChecked(), on);
        for (QWidget* field : fields)
            QCOMPARE(field->isEnabled(), on);
        // Tab from 알림 goes to the alarm date, or past the alarm to the memo.
        QTest::keyClick(Focus(), Qt::Key_Tab);
        QCOMPARE(Focus(), on ? fields[0] : Control<QWidget>(CDDayEditWnd::MEMO_EDIT_ID));
    }
    // Turned off while one of them has the keyboard, the focus goes on to a control that
    // takes input.
    alarm->setChecked(true);
    // Disabling a control that has the focus would leave key presses with nowhere to go. The focus
    // has to end on a control that is visible and enabled, and outside the three alarm fields;
    // which one it is isn't fixed here.
    fields[1]->setFocus();
    alarm->setChecked(false);
    QVERIFY(Focus() && Focus()->isEnabled() && Focus()->isVisible());
    QVERIFY(!fields.contains(Focus()));
}

// Which dates are refused depends on what is counted. A one-off date, counting up and milestones
// need a day that exists in the given year, and the message names that year. A yearly date just
// needs a day that its month has in some year, so 2/29 passes and 2/30 doesn't. A lunar month may
// have 30 days but not 31.
void TestDDayEditWnd::impossibleDates_data()
{
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("refused"); // the message; empty when stored

    const int down = int(CountMode::Down);
    const int up = int(CountMode::Up);
    const int milestone = int(CountMode::Milestone);
    QTest::newRow("one-off 2/29 of a common year")
        << false << false << down << "2023" << 2 << 29 << "2023년 2월에는 29일이 없습니다.";
    // 1900 can be divided by 4 but is a century year not divisible by 400, so it has no 29
    // February.
    QTest::newRow("one-off 2/29 of 1900, no leap year")
        << false << false << down << "1900" << 2 << 29 << "1900년 2월에는 29일이 없습니다.";
    QTest::newRow("one-off 2/29 of a leap year") << false << false << down << "2024" << 2 << 29 << "";
    QTest::newRow("counted up from 2/29 of a common year")
        << false << true << up << "2023" << 2 << 29 << "2023년 2월에는 29일이 없습니다.";
    QTest::newRow("milestones from 2/29 of a leap year") << false << true << milestone << "2024" << 2 << 29 << "";
    QTest::newRow("one-off 4/31") << false << false << down << "2024" << 4 << 31 << "2024년 4월에는 31일이 없습니다.";
    QTest::newRow("yearly 2/29 without a year") << false << true << down << "" << 2 << 29 << "";
    // 2023 has no 29 February either, but a yearly date comes round in other years, so it isn't
    // held to its first one.
    QTest::newRow("yearly 2/29 from a common year") << false << true << down << "2023" << 2 << 29 << "";
    QTest::newRow("yearly 2/30") << false << true << down << "" << 2 << 30 << "2월에는 30일이 없습니다.";
    QTest::newRow("yearly 2/31 with a year") << false << true << down << "2001" << 2 << 31 << "2월에는 31일이 없습니다.";
    QTest::newRow("yearly 4/31") << false << true << down << "" << 4 << 31 << "4월에는 31일이 없습니다.";
    QTest::newRow("yearly 12/31") << false << true << down << "" << 12 << 31 << "";
    QTest::newRow("lunar 30th") << true << true << down << "" << 1 << 30 << "";
    QTest::newRow("lunar 2/30 once") << true << false << down << "2023" << 2 << 30 << "";
    QTest::newRow("lunar 31st") << true << true << down << "" << 1 << 31 << "음력 달에는 31일이 없습니다.";
}

void TestDDayEditWnd::impossibleDates()
{
    QFETCH(bool, lunar);
    QFETCH(bool, repeat);
    QFETCH(int, count);
    QFETCH(QString, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, refused);

    OpenEditor(ModeAdd, -1);
    FillValidForm();
    Control<QLineEdit>(CDDayEditWnd::YEAR_EDIT_ID)->setText(year);
    Control<QComboBox>(CDDayEditWnd::MONTH_COMBO_ID)->setEditText(QString::number(month));
    Control<QComboBox>(CDDayEditWnd::DAY_COMBO_ID)->setEditText(QString::number(day));
    // The date kind is chosen before repeat is set, because switching to 음력 changes the tick of 반복
    // by itself (see lunarRepeat). Set the other way round, the tick would be overwritten on the
    // form.
    Control<QRadioButton>(lunar ? CDDayEditWnd::LUNAR_RADIO_ID : CDDayEditWnd::SOLAR_RADIO_ID)->setChecked(true);
    Control<QCheckBox>(CDDayEditWnd::REPEAT_CHECK_ID)->setChecked(repeat);
    // The rows of the counting box stand in the order of CountMode, so the enum's value serves as
    // the row number. A new mode has to keep the two in step.
    Control<QComboBox>(CDDayEditWnd::COUNT_COMBO_ID)->setCurrentIndex(count);
    Control<QLineEdit>(CDDayEditWnd::TITLE_EDIT_ID)->setFocus();
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);

    if (!refused.isEmpty()) {
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].text, refused);
        // The focus goes to the day box in all refused rows, whether the year, the month or the
        // lunar calendar rules the day out.
        QCOMPARE(Focus(), Control<QWidget>(CDDayEditWnd::DAY_COMBO_ID));
        QVERIFY(sink.results.empty());
        QCOMPARE(store->GetCount(), 0u);
        return;
    }
    QVERIFY(messages.empty());
    QCOMPARE(store->GetCount(), 1u);
    QCOMPARE(store->GetItem(0)->month, quint16(month));
    QCOMPARE(store->GetItem(0)->day, quint16(day));
}

void TestDDayEditWnd::storedImpossibleDateOpens()
{
    // A file may hold such a date: it opens, and is stored again only once it is a real one.
    DDayItem record = Record(QStringLiteral("a"), QStringLiteral("t"), 0, 2, 30);
    store->AddItem(record);
    OpenEditor(ModeEdit, 0);
    auto* dayBox = Control<QComboBox>(CDDayEditWnd::DAY_COMBO_ID);
    QCOMPARE(dayBox->currentText(), QStringLiteral("30"));

    // Confirming without a change is refused as well: the check looks at the form's content, not
    // at what was edited. After the refusal the same form is corrected and confirmed, so it stays
    // usable.
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, QStringLiteral("2월에는 30일이 없습니다."));
    QCOMPARE(Focus(), dayBox);
    QVERIFY(sink.results.empty());

    dayBox->setEditText(QStringLiteral("28"));
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);
    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Updated});
    QCOMPARE(store->GetItem(0)->day, quint16(28));
}

void TestDDayEditWnd::confirmEditReplacesRecordWithoutSorting()
{
    DDayItem first = Record(QStringLiteral("가까운"), QStringLiteral("가족"), 2000, 3, 20);
    first.memo = QStringLiteral("지울 메모");
    first.alarm = true;
    first.alarmDate = 20240319;
    first.alarmTime = 900;
    DDayItem second = Record(QStringLiteral("먼"), QStringLiteral("회사"), 2000, 4, 14);
    store->AddItem(first);
    store->AddItem(second);
    // Confirms the starting order, nearest date first. The edit then moves the first record from
    // 20 March to 25 December, behind 14 April, so sorting again would swap the two.
    QCOMPARE(Titles(*store), QStringList({"가까운", "먼"}));

    OpenEditor(ModeEdit, 0);
    Control<QLineEdit>(200)->setText(QStringLiteral("바뀐"));
    Control<QComboBox>(202)->setEditText(QStringLiteral("12"));
    Control<QComboBox>(203)->setEditText(QStringLiteral("25"));
    Control<QComboBox>(206)->setEditText(QStringLiteral("회사"));
    Control<QPlainTextEdit>(207)->clear();
    Control<QCheckBox>(209)->setChecked(false);
    QTest::mouseClick(Control<QPushButton>(212), Qt::LeftButton);

    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Updated});
    QCOMPARE(Titles(*store), QStringList({"바뀐", "먼"})); // in place, not re-sorted
    const std::optional<DDayItem> item = store->GetItem(0);
    QCOMPARE(item->type, QStringLiteral("회사"));
    QCOMPARE(item->month, quint16(12));
    QCOMPARE(item->day, quint16(25));
    // Emptied fields must replace the old ones: the memo is gone, and turning the alarm off also
    // clears its stored date.
    QCOMPARE(item->memo, QString());
    QCOMPARE(item->alarm, false);
    QCOMPARE(item->alarmDate, 0);
    // The next occurrence is worked out anew with the edit. On 15 March 2024 the coming 25
    // December is in the same year, 285 days ahead.
    QCOMPARE(item->nextYear, quint16(2024));
    QCOMPARE(item->nextMonth, quint16(12));
    QCOMPARE(item->nextDay, quint16(25));
    QCOMPARE(item->daysLeft, qint32(TODAY.daysTo(QDate(2024, 12, 25))));
}

void TestDDayEditWnd::confirmKeepsLongTexts()
{
    // Longer than a line edit's default limit of 32,767 characters.
    DDayItem item = Record(QString(40000, u'제'), QString(40000, u'k'), 2000, 5, 5);
    store->AddItem(item);
    OpenEditor(ModeEdit, 0);
    Control<QComboBox>(203)->setEditText(QStringLiteral("6"));
    QTest::mouseClick(Control<QPushButton>(212), Qt::LeftButton);
    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Updated});
    QCOMPARE(store->GetItem(0)->title.size(), 40000);
    QCOMPARE(store->GetItem(0)->type.size(), 40000);
    QCOMPARE(store->GetItem(0)->day, quint16(6));
}

void TestDDayEditWnd::confirmAddAddsAndListsNewCategory()
{
    DDayItem old = Record(QStringLiteral("옛"), QStringLiteral("회사"), 2000, 1, 1);
    store->AddItem(old);
    OpenEditor(ModeAdd, -1);
    FillValidForm();
    // The blanks around the new category are trimmed before it is stored. Otherwise the list would
    // offer it as an entry of its own beside 여행.
    Control<QComboBox>(206)->setEditText(QStringLiteral(" 여행 "));
    Control<QRadioButton>(205)->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(212), Qt::LeftButton);

    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Added});
    QCOMPARE(store->GetCount(), 2u);
    // The new record's place depends on its date, here a lunar one, so it is found by its title.
    const int added = int(Titles(*store).indexOf(QStringLiteral("생일")));
    QVERIFY(added >= 0);
    QVERIFY(store->GetItem(added)->lunar);
    QCOMPARE(store->GetItem(added)->type, QStringLiteral("여행"));

    // A new editor builds its category list from the records in the store, so the category just
    // used is offered. It comes before 회사, although that was stored first.
    OpenEditor(ModeAdd, -1);
    QCOMPARE(Entries(Control<QComboBox>(206)), QStringList({"여행", "회사"}));
}

void TestDDayEditWnd::deleteQuestion_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("yes deletes") << int(QMessageBox::Yes) << QStringList({"b"});
    QTest::newRow("no keeps") << int(QMessageBox::No) << QStringList({"a", "b"});
}

void TestDDayEditWnd::deleteQuestion()
{
    QFETCH(int, reply);
    QFETCH(QStringList, left);

    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    DDayItem b = Record(QStringLiteral("b"), QStringLiteral("t"), 2000, 4, 20);
    store->AddItem(a);
    store->AddItem(b);
    OpenEditor(ModeEdit, 0);
    auto* title = Control<QLineEdit>(CDDayEditWnd::TITLE_EDIT_ID);
    title->setText(QStringLiteral("a, typed over"));
    // Set after the form is open and before the click, as the answerer reads it when the question
    // comes up.
    answer = QMessageBox::StandardButton(reply);
    QTest::mouseClick(Control<QPushButton>(214), Qt::LeftButton);

    QCOMPARE(messages.size(), size_t(1));
    // It names the record as stored, not the title typed over it.
    QCOMPARE(messages[0].text, QStringLiteral("'a'을(를) 삭제하시겠습니까?"));
    QCOMPARE(messages[0].caption, QStringLiteral("삭제확인"));
    QCOMPARE(Titles(*store), left);
    if (reply == QMessageBox::Yes) {
        QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Deleted});
        return;
    }
    // "아니요" keeps the form open with what was typed.
    QVERIFY(sink.results.empty());
    QCOMPARE(title->text(), QStringLiteral("a, typed over"));
}

void TestDDayEditWnd::deleteInAddModeDoesNothing()
{
    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    store->AddItem(a);
    OpenEditor(ModeAdd, -1);
    Control<QLineEdit>(200)->setText(QStringLiteral("입력 중"));
    // If the editor did ask its question here, this answer would let the deletion go ahead and the
    // record would be missing below.
    answer = QMessageBox::Yes;

    // The delete button is hidden in add mode, so a mouse click can't reach it. The command is
    // given directly to show that the form itself ignores it.
    editor->OnCommand(CDDayEditWnd::DELETE_BUTTON_ID);

    QVERIFY(messages.empty());
    QVERIFY(sink.results.empty());
    QCOMPARE(Titles(*store), QStringList({"a"}));
    QCOMPARE(Control<QLineEdit>(200)->text(), QStringLiteral("입력 중"));
}

void TestDDayEditWnd::cancelChangesNothing()
{
    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    store->AddItem(a);
    OpenEditor(ModeEdit, 0);
    Control<QLineEdit>(200)->setText(QStringLiteral("typed"));
    Control<QComboBox>(203)->setEditText(QStringLiteral("1"));
    QTest::mouseClick(Control<QPushButton>(213), Qt::LeftButton);

    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Cancelled});
    // Cancelling drops the typed changes without asking, even though the title and the day had
    // been altered.
    QVERIFY(messages.empty());
    QCOMPARE(Titles(*store), QStringList({"a"}));
    QCOMPARE(store->GetItem(0)->day, quint16(20));
}

// The label says how far the alarm lies before the date, and the quick box shows the same when one
// of its rows fits. For a yearly record the choice gives the next such alarm day after today:
// seven days before 20 January is 13 January, already past in 2024, so the picker goes to 2025.
void TestDDayEditWnd::alarmOffset_data()
{
    QTest::addColumn<DDayItem>("record");
    QTest::addColumn<int>("choice"); // row of the quick box, 0 for none
    QTest::addColumn<QDate>("alarmDate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // what the quick box shows then

    // TODAY is 2024-03-15.
    DDayItem yearly = Record(QStringLiteral("생일"), QStringLiteral("t"), 0, 1, 20);
    yearly.alarm = true;
    yearly.alarmDate = 20250117;
    yearly.alarmTime = 900;
    QTest::newRow("a stored yearly alarm says what it means")
        << yearly << 0 << QDate(2025, 1, 17) << "매년 3일 전" << "3일 전";
    QTest::newRow("7 days before: the next such day")
        << yearly << 4 << QDate(2025, 1, 13) << "매년 7일 전" << "7일 전";
    QTest::newRow("on the day") << yearly << 1 << QDate(2025, 1, 20) << "매년 당일" << "당일";
    DDayItem once = Record(QStringLiteral("시험"), QStringLiteral("t"), 2024, 5, 10);
    once.repeat = false;
    once.alarm = true;
    once.alarmDate = 20240501;
    // 1 May lies nine days before 10 May and no row offers that. The label still gives the
    // distance, while the quick box shows its heading 미리 알림.
    QTest::newRow("a one-off date no choice stands for")
        << once << 0 << QDate(2024, 5, 1) << "9일 전" << "미리 알림";
    QTest::newRow("a one-off, 1 day before") << once << 2 << QDate(2024, 5, 9) << "1일 전" << "1일 전";
    // The record keeps its alarm date, but with the alarm off the picker shows today and the label
    // stays empty.
    DDayItem off = yearly;
    off.alarm = false;
    QTest::newRow("alarm off: nothing said") << off << 0 << TODAY << "" << "미리 알림";
}

void TestDDayEditWnd::alarmOffset()
{
    QFETCH(DDayItem, record);
    QFETCH(int, choice);
    QFETCH(QDate, alarmDate);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    store->AddItem(record);
    OpenEditor(ModeEdit, 0);
    auto* box = Control<QComboBox>(CDDayEditWnd::ALARM_OFFSET_COMBO_ID);
    QCOMPARE(box->isEnabled(), record.alarm);
    if (choice > 0) {
        box->setCurrentIndex(choice);
        // Setting the row from code doesn't emit activated, which Qt keeps for a choice made by
        // the user. The test emits it to stand in for that choice.
        emit box->activated(choice);
    }
    QCOMPARE(Control<QDateEdit>(CDDayEditWnd::ALARM_DATE_PICKER_ID)->date(), alarmDate);
    QCOMPARE(Control<QLabel>(CDDayEditWnd::ALARM_OFFSET_LABEL_ID)->text(), text);
    QCOMPARE(box->currentText(), shown);
}

// The change column tells what is done to the form before confirming. Its text is matched by
// beginning and end, so "up, no year" both chooses counting up and empties the year box. In the
// refused rows storedCount is the value the record had before.
void TestDDayEditWnd::countingAndLeap_data()
{
    QTest::addColumn<bool>("lunar");     // the stored record
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("change"); // what the user does before "확인"
    QTest::addColumn<int>("failAt");     // control the form points at, 0 when it confirms
    QTest::addColumn<bool>("storedLeap");
    QTest::addColumn<int>("storedCount");

    const int down = int(CountMode::Down);
    const int up = int(CountMode::Up);
    const int milestone = int(CountMode::Milestone);
    QTest::newRow("leap lunar milestone shown and kept")
        << true << true << milestone << "" << 0 << true << milestone;
    QTest::newRow("solar: the leap box is off and not stored")
        << true << true << down << "solar" << 0 << false << down;
    QTest::newRow("choose counting up") << false << false << down << "up" << 0 << false << up;
    // Counting up and milestones start from a definite day. Repeat, which lets a yearly date do
    // without its year, doesn't help here, so an empty year is refused.
    QTest::newRow("counting up needs a year")
        << false << false << down << "up, no year" << int(CDDayEditWnd::YEAR_EDIT_ID) << false
        << down;
    QTest::newRow("milestones need a year, repeat or not")
        << false << false << milestone << "no year" << int(CDDayEditWnd::YEAR_EDIT_ID) << false
        << milestone;
}

void TestDDayEditWnd::countingAndLeap()
{
    QFETCH(bool, lunar);
    QFETCH(bool, leap);
    QFETCH(int, count);
    QFETCH(QString, change);
    QFETCH(int, failAt);
    QFETCH(bool, storedLeap);
    QFETCH(int, storedCount);

    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 6, 10);
    a.lunar = lunar;
    a.leap = leap;
    a.count = CountMode(count);
    // Gives the record an attribute the form has no control for. It has to come through the update
    // unchanged, so the editor must start from the stored record and not from an empty one.
    a.extraAttributes = {{QStringLiteral("colour"), QStringLiteral("red")}};
    store->AddItem(a);
    OpenEditor(ModeEdit, 0);
    auto* leapBox = Control<QCheckBox>(CDDayEditWnd::LEAP_CHECK_ID);
    auto* countBox = Control<QComboBox>(CDDayEditWnd::COUNT_COMBO_ID);
    QCOMPARE(leapBox->isChecked(), leap);
    QCOMPARE(leapBox->isEnabled(), lunar);
    QCOMPARE(countBox->currentIndex(), count);
    // The leap box and the counting box each share the form with a neighbour. Overlapping controls
    // would hide each other and take each other's clicks.
    QVERIFY(!leapBox->geometry().intersects(Control<QWidget>(CDDayEditWnd::REPEAT_CHECK_ID)->geometry()));
    QVERIFY(!countBox->geometry().intersects(Control<QWidget>(CDDayEditWnd::TYPE_COMBO_ID)->geometry()));

    if (change == QLatin1String("solar")) {
        Control<QRadioButton>(CDDayEditWnd::SOLAR_RADIO_ID)->setChecked(true);
        QVERIFY(!leapBox->isEnabled());
    }
    if (change.startsWith(QLatin1String("up")))
        countBox->setCurrentIndex(int(CountMode::Up));
    if (change.endsWith(QLatin1String("no year")))
        Control<QLineEdit>(CDDayEditWnd::YEAR_EDIT_ID)->clear();
    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);

    const std::optional<DDayItem> stored = store->GetItem(0);
    if (failAt != 0) {
        QCOMPARE(Focus(), Control<QWidget>(failAt));
        QCOMPARE(messages.size(), size_t(1));
        QVERIFY(sink.results.empty());
    } else {
        QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Updated});
        QCOMPARE(stored->leap, storedLeap);
        // What a newer version stored on the record is not lost by an edit here.
        QCOMPARE(stored->extraAttributes.size(), 1);
        QCOMPARE(stored->extraAttributes[0].value, QStringLiteral("red"));
    }
    // Checked after a refusal too: the store must then still hold the old way of counting,
    // whatever the form shows.
    QCOMPARE(int(stored->count), storedCount);
}

// Keeps apart what 반복 shows and what the record stores. For a lunar date the box is ticked either
// way, but the stored value survives, even when the user switches to 음력 and back to 양력.
void TestDDayEditWnd::lunarRepeat_data()
{
    QTest::addColumn<bool>("lunar"); // the stored record
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("change"); // the date kind chosen on the way, in order
    QTest::addColumn<bool>("shownRepeat");
    QTest::addColumn<bool>("storedRepeat");

    QTest::newRow("lunar storing no repeat: shown ticked, stored as it was")
        << true << false << 2000 << "" << true << false;
    QTest::newRow("lunar storing repeat") << true << true << 2000 << "" << true << true;
    // A solar date without repeat needs a year between 1851 and 2049. A lunar one comes round each
    // year anyway, so this record confirms with no year, and year 0 is stored again.
    QTest::newRow("lunar without a year, storing no repeat, confirms")
        << true << false << 0 << "" << true << false;
    QTest::newRow("lunar made solar: the box holds what the record had")
        << true << false << 2000 << "solar" << false << false;
    QTest::newRow("solar without repeat made lunar") << false << false << 2000 << "lunar"
                                                     << true << false;
    QTest::newRow("solar without repeat made lunar and solar again")
        << false << false << 2000 << "lunar solar" << false << false;
    QTest::newRow("solar with repeat made lunar and solar again")
        << false << true << 0 << "lunar solar" << true << true;
}

// A lunar date comes every year whatever its repeat says: 반복 shows that and takes no
// input, and what the record stores stays as it was.
void TestDDayEditWnd::lunarRepeat()
{
    QFETCH(bool, lunar);
    QFETCH(bool, repeat);
    QFETCH(int, year);
    QFETCH(QString, change);
    QFETCH(bool, shownRepeat);
    QFETCH(bool, storedRepeat);

    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), year, 6, 10);
    a.lunar = lunar;
    a.repeat = repeat;
    store->AddItem(a);
    OpenEditor(ModeEdit, 0);
    auto* repeatBox = Control<QCheckBox>(CDDayEditWnd::REPEAT_CHECK_ID);
    const QStringList steps = change.split(u' ', Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        // Real clicks, so the switch runs the way a user causes it. The steps run in the order
        // they are written and the last one decides the date kind that is checked below.
        QTest::mouseClick(Control<QRadioButton>(step == QLatin1String("lunar")
                                                    ? CDDayEditWnd::LUNAR_RADIO_ID
                                                    : CDDayEditWnd::SOLAR_RADIO_ID),
                          Qt::LeftButton);
    }
    const bool lunarNow = steps.isEmpty() ? lunar : steps.last() == QLatin1String("lunar");
    QCOMPARE(Control<QRadioButton>(CDDayEditWnd::LUNAR_RADIO_ID)->isChecked(), lunarNow);
    QCOMPARE(repeatBox->isChecked(), shownRepeat);
    QCOMPARE(repeatBox->isEnabled(), !lunarNow);
    // The box can't be changed for a lunar date, so its tooltip gives the reason. It has to
    // disappear again with a solar date.
    QCOMPARE(repeatBox->toolTip(),
             lunarNow ? QStringLiteral("음력 기념일은 매년 돌아옵니다") : QString());

    QTest::mouseClick(Control<QPushButton>(CDDayEditWnd::OK_BUTTON_ID), Qt::LeftButton);
    QVERIFY(messages.empty());
    QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Updated});
    QCOMPARE(store->GetItem(0)->lunar, lunarNow);
    QCOMPARE(store->GetItem(0)->repeat, storedRepeat);
    QCOMPARE(store->GetItem(0)->year, quint16(year));
}

// Controls of different kinds are covered because they handle keys in different ways: a combo box,
// a text field or a button must not keep Escape from reaching the form.
void TestDDayEditWnd::escapeCancels_data()
{
    QTest::addColumn<int>("control");
    QTest::newRow("title") << int(CDDayEditWnd::TITLE_EDIT_ID);
    QTest::newRow("category box") << int(CDDayEditWnd::TYPE_COMBO_ID);
    QTest::newRow("memo") << int(CDDayEditWnd::MEMO_EDIT_ID);
    QTest::newRow("alarm time box") << int(CDDayEditWnd::ALARM_TIME_COMBO_ID);
    QTest::newRow("confirm button") << int(CDDayEditWnd::OK_BUTTON_ID);
}

void TestDDayEditWnd::escapeCancels()
{
    QFETCH(int, control);
    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    store->AddItem(a);
    OpenEditor(ModeEdit, 0);
    Control<QLineEdit>(200)->setText(QStringLiteral("typed"));
    Control<QWidget>(control)->setFocus();
    QTest::keyClick(Focus(), Qt::Key_Escape);
    // Keeps the event loop running until the result arrives, so the form may close after the key
    // press has been handled and need not do so within it.
    QTRY_COMPARE(sink.results, std::vector<EditResult>{EditResult::Cancelled});
    QVERIFY(messages.empty());
    QCOMPARE(store->GetItem(0)->title, QStringLiteral("a"));
    // Cancelling must not cause a save: no file exists at the store's path afterwards.
    QVERIFY(!QFile::exists(store->PlanPath()));
}

void TestDDayEditWnd::focusComesBackAfterMessage()
{
    // Without a window manager nothing re-activates the form after a message box: it is
    // played here by a window that takes the focus and goes, as the box does.
    QWidget box;
    // Replaces the answerer from init(). It refers to the local window box, so it must not be
    // called once this test has returned; cleanup() removes it.
    SetMessageAnswererForTest([this, &box](const QString& text, const QString& caption) {
        messages.push_back({text, caption});
        box.show();
        box.activateWindow();
        if (!QTest::qWaitForWindowActive(&box))
            qWarning("the stand-in box never became active");
        box.hide();
        return QMessageBox::Ok;
    });
    OpenEditor(ModeAdd, -1);
    FillValidForm();
    Control<QComboBox>(203)->clearEditText(); // the day is missing
    Control<QComboBox>(206)->setFocus();
    QTest::keyClick(Focus(), Qt::Key_Return); // confirms from the category box
    QTRY_COMPARE(messages.size(), size_t(1));

    // The form becomes active again some time after the box is hidden, so the check waits. The
    // focus has to be in the day box, which is at fault, and not in the category box where Enter
    // was pressed.
    QTRY_COMPARE(Focus(), Control<QWidget>(203));
    // The keyboard goes on working: Tab steps on through the cycle.
    QTest::keyClick(Focus(), Qt::Key_Tab);
    QCOMPARE(Focus(), Control<QWidget>(CDDayEditWnd::SOLAR_RADIO_ID));
}

void TestDDayEditWnd::nobodyToTakeTheEditsDoesNothing()
{
    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    store->AddItem(a);
    OpenEditor(ModeEdit, 0);
    // Takes the receiver of the commands away from an open form. With nobody to carry them out,
    // the buttons and Enter must neither ask, nor report, nor change the store.
    editor->SetStore(store.get(), nullptr);
    // Were the delete question asked after all, it would be answered with yes.
    answer = QMessageBox::Yes;
    Control<QLineEdit>(200)->clear(); // would be rejected with a message if read

    for (int id : {212, 213, 214})
        QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton);
    Control<QComboBox>(206)->setFocus();
    QTest::keyClick(Focus(), Qt::Key_Return);
    // Enter in the category box confirms through a posted event. It has to be given the chance to
    // run, or the checks below would pass too early.
    QCoreApplication::processEvents();

    QVERIFY(messages.empty());
    QVERIFY(sink.results.empty());
    QCOMPARE(Titles(*store), QStringList({"a"}));
}

// The fourth digit decides: a year from 1851 to 2049 moves the focus on, another one is cleared
// for a new try. With fewer digits the box waits. Letters don't get in, so "2a0b" leaves 20.
void TestDDayEditWnd::yearTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focusAt");

    QTest::newRow("valid year moves to the month box") << "2013" << "2013" << 202;
    QTest::newRow("three digits wait") << "201" << "201" << 201;
    QTest::newRow("1800 clears") << "1800" << "" << 201;
    QTest::newRow("2050 clears") << "2050" << "" << 201;
    QTest::newRow("letters are refused") << "2a0b" << "20" << 201;
}

void TestDDayEditWnd::yearTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, focusAt);

    OpenEditor(ModeAdd, -1);
    QTest::keyClick(Focus(), Qt::Key_Tab);
    QCOMPARE(Focus(), Control<QWidget>(201));
    QTest::keyClicks(Focus(), typed);
    QCOMPARE(Control<QLineEdit>(201)->text(), text);
    QCOMPARE(Focus(), Control<QWidget>(focusAt));
}

// The box moves on as soon as no further digit could make a month. 1 may still become 10, 11 or 12
// and 0 may become 01, so both wait; 2 can't and moves on at once. Two digits that make no month
// are cleared and the focus stays.
void TestDDayEditWnd::monthTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focusAt");

    QTest::newRow("one digit waits") << "1" << "1" << 202;
    QTest::newRow("12 selects and moves to the day box") << "12" << "12" << 203;
    QTest::newRow("01 selects 1") << "01" << "1" << 203;
    QTest::newRow("2 can begin no month: moves on at once") << "2" << "2" << 203;
    QTest::newRow("13 clears") << "13" << "" << 202;
    QTest::newRow("00 clears") << "00" << "" << 202;
}

void TestDDayEditWnd::monthTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, focusAt);

    OpenEditor(ModeAdd, -1);
    auto* month = Control<QComboBox>(202);
    month->setFocus();
    QTest::keyClicks(Focus(), typed);
    QCOMPARE(month->currentText(), text);
    // The list's entry must be selected as well and not just the text filled in. For "01" the text
    // becomes 1 and the row 0.
    if (focusAt == 203)
        QCOMPARE(month->currentIndex(), text.toInt() - 1);
    QCOMPARE(Focus(), Control<QWidget>(focusAt));
}

// Digits 4 to 9 can't begin a two-digit day, so they move on at once. Whether 3 waits depends on
// the month: a solar February has no 30th, while April does and a lunar second month may. An empty
// month sets no limit of its own.
void TestDDayEditWnd::dayTyping_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focusAt");

    QTest::newRow("4 can begin no day: moves on at once") << "" << false << "4" << "4" << 204;
    QTest::newRow("9 moves on at once") << "7" << false << "9" << "9" << 204;
    QTest::newRow("2 waits") << "7" << false << "2" << "2" << 203;
    QTest::newRow("3 waits in a month with a 30th") << "4" << false << "3" << "3" << 203;
    QTest::newRow("3 moves on in February") << "2" << false << "3" << "3" << 204;
    QTest::newRow("3 waits in a lunar February") << "2" << true << "3" << "3" << 203;
    QTest::newRow("two digits move on") << "3" << false << "31" << "31" << 204;
    QTest::newRow("05 selects 5") << "" << false << "05" << "5" << 204;
    QTest::newRow("00 clears") << "" << false << "00" << "" << 203;
    QTest::newRow("32 clears") << "" << false << "32" << "" << 203;
}

void TestDDayEditWnd::dayTyping()
{
    QFETCH(QString, month);
    QFETCH(bool, lunar);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, focusAt);

    OpenEditor(ModeAdd, -1);
    // Month and date kind are set before the typing, since both decide whether a 3 has to wait.
    Control<QComboBox>(CDDayEditWnd::MONTH_COMBO_ID)->setEditText(month);
    Control<QRadioButton>(lunar ? CDDayEditWnd::LUNAR_RADIO_ID : CDDayEditWnd::SOLAR_RADIO_ID)
        ->setChecked(true);
    auto* day = Control<QComboBox>(CDDayEditWnd::DAY_COMBO_ID);
    day->setFocus();
    QTest::keyClicks(Focus(), typed);
    QCOMPARE(day->currentText(), text);
    if (focusAt != CDDayEditWnd::DAY_COMBO_ID)
        QCOMPARE(day->currentIndex(), text.toInt() - 1);
    QCOMPARE(Focus(), Control<QWidget>(focusAt));
}

void TestDDayEditWnd::typingTheDateStraight_data()
{
    // Keys typed from the year box on, '\t' a Tab; where the date lands and the focus ends.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("focusAt");

    // A complete year or month moves the focus by itself, so a Tab or separator typed straight
    // after it must not move it again. In "1960\t2\t12" both Tabs follow such a move; taken as
    // steps of their own they would skip the month and day boxes.
    QTest::newRow("Tab after every part") << "1960\t2\t12" << "1960" << "2" << "12" << 204;
    QTest::newRow("Tab after every part and the day")
        << "1960\t2\t12\t" << "1960" << "2" << "12" << 204;
    QTest::newRow("blanks between the parts") << "1960 2 12" << "1960" << "2" << "12" << 204;
    QTest::newRow("dots between the parts") << "1960.5.8" << "1960" << "5" << "8" << 204;
    QTest::newRow("dashes, two-digit month") << "2013-11-30" << "2013" << "11" << "30" << 204;
    // Here the 1 waits for a second digit, so this Tab does move on to the day box. The 5 then
    // leaves the day box by itself, and the last Tab adds no step.
    QTest::newRow("a month that waits, then Tab") << "1960\t1\t5\t" << "1960" << "1" << "5" << 204;
    QTest::newRow("a blank ends a month that waits") << "1960 1 5" << "1960" << "1" << "5" << 204;
    // The first Tab belongs to the move the year made. Nothing was typed since, so the second is
    // an ordinary Tab from the empty month box to the day box.
    QTest::newRow("no part typed: the second Tab moves on") << "1960\t\t" << "1960" << "" << ""
                                                             << 203;
}

void TestDDayEditWnd::typingTheDateStraight()
{
    QFETCH(QString, keys);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QFETCH(int, focusAt);

    OpenEditor(ModeAdd, -1);
    Control<QWidget>(CDDayEditWnd::YEAR_EDIT_ID)->setFocus();
    // The focus can change with every key, so the receiver is looked up each time. A single call
    // with the whole text would send it all to the year box.
    for (const QChar key : std::as_const(keys)) {
        if (key == u'\t')
            QTest::keyClick(Focus(), Qt::Key_Tab);
        else
            QTest::keyClicks(Focus(), QString(key));
    }
    QCOMPARE(Control<QLineEdit>(CDDayEditWnd::YEAR_EDIT_ID)->text(), year);
    QCOMPARE(Control<QComboBox>(CDDayEditWnd::MONTH_COMBO_ID)->currentText(), month);
    QCOMPARE(Control<QComboBox>(CDDayEditWnd::DAY_COMBO_ID)->currentText(), day);
    QCOMPARE(Focus(), Control<QWidget>(focusAt));
    // The focus ends at the date kind buttons in many rows, and no leftover key may have switched
    // the choice to 음력.
    QVERIFY(Control<QRadioButton>(CDDayEditWnd::SOLAR_RADIO_ID)->isChecked());
}

void TestDDayEditWnd::leavingFinishesTheSyllable_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focusAt"); // 0: the form is confirmed
    QTest::newRow("Enter in the title") << int(CDDayEditWnd::TITLE_EDIT_ID) << int(Qt::Key_Return)
                                        << int(CDDayEditWnd::YEAR_EDIT_ID);
    QTest::newRow("Tab in the title") << int(CDDayEditWnd::TITLE_EDIT_ID) << int(Qt::Key_Tab)
                                      << int(CDDayEditWnd::YEAR_EDIT_ID);
    QTest::newRow("Enter in the category box confirms")
        << int(CDDayEditWnd::TYPE_COMBO_ID) << int(Qt::Key_Return) << 0;
}

// Hangul is typed a syllable at a time; the last one is still being composed when Enter or
// Tab is pressed. Some input methods hand the form the key before the syllable: it still
// lands in its own box, and the key then does what it does.
void TestDDayEditWnd::leavingFinishesTheSyllable()
{
    QFETCH(int, control);
    QFETCH(int, key);
    QFETCH(int, focusAt);

    OpenEditor(ModeAdd, -1);
    FillValidForm();
    auto* box = Control<QWidget>(control);
    box->setFocus();
    const QString typed = control == CDDayEditWnd::TITLE_EDIT_ID ? QStringLiteral("엄마 생")
                                                                 : QStringLiteral("가");
    const QString composed = control == CDDayEditWnd::TITLE_EDIT_ID ? QStringLiteral("신")
                                                                    : QStringLiteral("족");
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->clear();
    else
        static_cast<QComboBox*>(box)->clearEditText();
    // The first event commits finished text to the box. The second one leaves a syllable in
    // composition: it is shown, but isn't yet part of the box's text. For the title these are "엄마
    // 생" and "신".
    QInputMethodEvent done;
    done.setCommitString(typed);
    QCoreApplication::sendEvent(box, &done);
    QInputMethodEvent composing(composed, {});
    QCoreApplication::sendEvent(box, &composing);
    QTest::keyClick(Focus(), Qt::Key(key));
    // Lets the confirmation run that Enter in the category box posts. By then the composed
    // syllable has to be in the text, or 가 would be stored for 가족.
    QCoreApplication::processEvents();

    if (focusAt == 0) {
        QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Added});
        QCOMPARE(store->GetItem(0)->type, typed + composed);
        return;
    }
    QCOMPARE(Focus(), Control<QWidget>(focusAt));
    QCOMPARE(Control<QLineEdit>(control)->text(), typed + composed);
    // The next box must be unchanged. A syllable committed after the focus had moved would land in
    // it.
    QCOMPARE(Control<QLineEdit>(focusAt)->text(), QStringLiteral("2000"));
}

// A box left another way (a click elsewhere) finishes or drops its syllable itself: a key
// pressed later in another box brings nothing back into it.
void TestDDayEditWnd::aSyllableLeftBehindStaysThere()
{
    OpenEditor(ModeAdd, -1);
    auto* title = Control<QLineEdit>(CDDayEditWnd::TITLE_EDIT_ID);
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("생"));
    QCoreApplication::sendEvent(title, &done);
    QInputMethodEvent composing(QStringLiteral("신"), {});
    QCoreApplication::sendEvent(title, &composing);
    auto* year = Control<QLineEdit>(CDDayEditWnd::YEAR_EDIT_ID);
    QTest::mouseClick(year, Qt::LeftButton);
    QCOMPARE(Focus(), year);
    // Keeps whatever the click left in the title, with or without the last syllable, as either is
    // allowed. The Tab pressed next in the year box must not change it.
    const QString kept = title->text();
    QTest::keyClick(Focus(), Qt::Key_Tab);
    QCOMPARE(title->text(), kept);
    QCOMPARE(Focus(), Control<QWidget>(CDDayEditWnd::MONTH_COMBO_ID));
}

void TestDDayEditWnd::pickFromListMovesOn_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("picked");
    QTest::newRow("month to day") << 202 << 203 << "2";
    QTest::newRow("day to solar") << 203 << 204 << "2";
}

void TestDDayEditWnd::pickFromListMovesOn()
{
    QFETCH(int, id);
    QFETCH(int, next);
    QFETCH(QString, picked);

    OpenEditor(ModeAdd, -1);
    auto* combo = Control<QComboBox>(id);
    combo->setFocus();
    // Starts at the first entry, so one press of Down reaches the second, which is 2 in both
    // lists. The keys go to the list's view, which has the keyboard while it is open.
    combo->setCurrentIndex(0);
    combo->showPopup();
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->currentText(), picked);
    QCOMPARE(Focus(), Control<QWidget>(next));
}

void TestDDayEditWnd::focusSelectsAll_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << 200 << "결혼기념일";
    QTest::newRow("year") << 201 << "2013";
}

void TestDDayEditWnd::focusSelectsAll()
{
    QFETCH(int, id);
    QFETCH(QString, text);

    DDayItem a = Record(QStringLiteral("결혼기념일"), QStringLiteral("가족"), 2013, 5, 20);
    store->AddItem(a);
    OpenEditor(ModeEdit, 0);
    auto* edit = Control<QLineEdit>(id);
    // The form may have selected the text on opening. The selection is removed and the focus sent
    // to the memo first, so what is selected at the end comes from the focus returning.
    edit->deselect();
    Control<QWidget>(207)->setFocus();
    edit->setFocus();
    QCOMPARE(Focus(), edit);
    QCOMPARE(edit->selectedText(), text);
}

// The order column lists the controls that must have the focus after each key press, starting from
// the title, where the form opens. The full lists run past the end and show the jump between the
// last control and the title. The shorter ones stop once the part that differs has been passed.
void TestDDayEditWnd::focusCycle_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("order");

    // Every control in reading order. The leap-month box joins after "음력" for a lunar date
    // only, 반복 for a solar one; the alarm's date, time and reminder choice with the alarm on.
    const QList<int> forward = {201, 202, 203, 204, 205, 208, 206, 216, 209,
                                207, 212, 213, 214, 200, 201};
    // Both date kind buttons are stops of their own. Qt normally lets Tab reach just the chosen
    // button of an exclusive group, so the form has to see to this order itself.
    const QList<int> backward = {214, 213, 212, 207, 209, 216, 206,
                                 208, 205, 204, 203, 202, 201, 200, 214};
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<bool>("alarm");
    QTest::newRow("edit, Tab") << int(ModeEdit) << int(Qt::Key_Tab) << int(Qt::NoModifier)
                               << forward << false << false;
    QTest::newRow("edit, Shift+Tab") << int(ModeEdit) << int(Qt::Key_Backtab)
                                     << int(Qt::ShiftModifier) << backward << false << false;
    QTest::newRow("edit a lunar date, Tab")
        << int(ModeEdit) << int(Qt::Key_Tab) << int(Qt::NoModifier)
        << QList<int>{201, 202, 203, 204, 205, 215, 206, 216} << true << false;
    QTest::newRow("edit a lunar date, Shift+Tab")
        << int(ModeEdit) << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
        << QList<int>{214, 213, 212, 207, 209, 216, 206, 215, 205} << true << false;
    QTest::newRow("alarm on, Tab")
        << int(ModeEdit) << int(Qt::Key_Tab) << int(Qt::NoModifier)
        << QList<int>{201, 202, 203, 204, 205, 208, 206, 216, 209, 210, 211, 218, 207, 212}
        << false << true;
    // The hidden delete button is stepped over.
    QTest::newRow("add, Tab") << int(ModeAdd) << int(Qt::Key_Tab) << int(Qt::NoModifier)
                              << QList<int>{201, 202, 203, 204, 205, 208, 206, 216, 209, 207,
                                            212, 213, 200, 201}
                              << false << false;
    QTest::newRow("add, Shift+Tab")
        << int(ModeAdd) << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
        << QList<int>{213, 212, 207, 209, 216, 206, 208, 205, 204, 203, 202, 201, 200, 213}
        << false << false;
    // Enter steps on like Tab up to the category box. The list ends there because the next Enter
    // would confirm the form.
    QTest::newRow("edit, Enter up to the category box")
        << int(ModeEdit) << int(Qt::Key_Return) << int(Qt::NoModifier)
        << QList<int>{201, 202, 203, 204, 205, 208, 206} << false << false;
}

void TestDDayEditWnd::focusCycle()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, order);
    QFETCH(bool, lunar);
    QFETCH(bool, alarm);

    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    a.lunar = lunar;
    a.alarm = alarm;
    store->AddItem(a);
    OpenEditor(mode, mode == ModeEdit ? 0 : -1);
    QCOMPARE(Focus(), Control<QWidget>(200));
    // Compared after each key, so a failure shows the step where the order breaks and not just a
    // wrong end.
    for (int id : order) {
        QTest::keyClick(Focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Focus(), Control<QWidget>(id));
    }
    QVERIFY(sink.results.empty());
}

void TestDDayEditWnd::everyControlHasAName()
{
    // Edit mode without a record: the names don't depend on one, and this mode also shows the
    // delete button.
    OpenEditor(ModeEdit, -1);
    // By the label bound to it, by its own text, or (no label shown) by a name of its own.
    const QMap<int, QString> labelled = {{200, "타이틀"}, {201, "년"},     {202, "월"},
                                         {203, "일"},     {206, "기념일종류"}, {207, "메모"}};
    const QMap<int, QString> named = {{216, "세는 방식"}, {210, "알림 날짜"}, {211, "알림 시간"},
                                      {218, "미리 알림"}};
    const QMap<int, QString> ownText = {{204, "양력"}, {205, "음력"}, {215, "윤달"},
                                        {208, "반복"}, {209, "알림"}, {212, "확인"},
                                        {213, "취소"}, {214, "삭제"}};
    for (auto it = labelled.begin(); it != labelled.end(); ++it) {
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(Control<QWidget>(it.key()));
        QVERIFY(field);
        // Asks the field for the labels bound to it, as a screen reader would. A text that merely
        // stands beside the field, with no such bond, would not be found.
        const auto labels = field->relations(QAccessible::Label);
        QVERIFY2(!labels.isEmpty(), qPrintable(it.value()));
        QCOMPARE(labels.first().first->text(QAccessible::Name), it.value());
        // Shown where the label was painted, left of or after its field.
        QVERIFY(labels.first().first->rect().isValid());
    }
    // These fields show no label of their own, so the name has to be set on the control itself.
    for (auto it = named.begin(); it != named.end(); ++it)
        QCOMPARE(Control<QWidget>(it.key())->accessibleName(), it.value());
    for (auto it = ownText.begin(); it != ownText.end(); ++it) {
        QCOMPARE(QAccessible::queryAccessibleInterface(Control<QWidget>(it.key()))
                     ->text(QAccessible::Name),
                 it.value());
    }
}

// The memo takes Enter as part of the text, unlike the one-line boxes. Qt's text field would by
// default take Tab as a character too; here it has to lead on to the confirm button.
void TestDDayEditWnd::memoTakesEnterTabMovesOn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<QString>("memo");
    QTest::newRow("Enter starts a new line") << int(Qt::Key_Return) << 207 << QStringLiteral("a\n");
    QTest::newRow("Tab moves on, typing nothing") << int(Qt::Key_Tab) << 212 << QStringLiteral("a");
}

void TestDDayEditWnd::memoTakesEnterTabMovesOn()
{
    QFETCH(int, key);
    QFETCH(int, focusAfter);
    QFETCH(QString, memo);
    OpenEditor(ModeAdd, -1);
    auto* memoEdit = Control<QPlainTextEdit>(207);
    memoEdit->setFocus();
    QTest::keyClick(Focus(), Qt::Key_A);
    QTest::keyClick(Focus(), Qt::Key(key));
    // A confirmation posted by Enter would run here and show up in the results checked below.
    QCoreApplication::processEvents();
    QCOMPARE(Focus(), Control<QWidget>(focusAfter));
    QCOMPARE(memoEdit->toPlainText(), memo);
    QVERIFY(sink.results.empty());
}

void TestDDayEditWnd::enterInCategoryBoxConfirms_data()
{
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid form is added") << true;
    QTest::newRow("invalid form is rejected") << false;
}

void TestDDayEditWnd::enterInCategoryBoxConfirms()
{
    QFETCH(bool, valid);

    OpenEditor(ModeAdd, -1);
    FillValidForm();
    if (!valid)
        Control<QComboBox>(203)->setEditText(QStringLiteral("32"));
    auto* type = Control<QComboBox>(206);
    type->setFocus();
    QTest::keyClick(Focus(), Qt::Key_Return);
    QVERIFY(sink.results.empty()); // posted, not run inside the key press
    QCoreApplication::processEvents();

    if (valid) {
        QCOMPARE(sink.results, std::vector<EditResult>{EditResult::Added});
        QCOMPARE(Titles(*store), QStringList({"생일"}));
        // The list was empty when the form opened, as the store had no records. Qt's editable
        // combo box adds typed text as an entry on Enter by default, so that has to be switched
        // off.
        QCOMPARE(type->count(), 0); // Enter never inserts the typed text as an entry
    } else {
        QVERIFY(sink.results.empty());
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].text, REJECTED);
        QCOMPARE(Focus(), Control<QWidget>(203));
        QCOMPARE(store->GetCount(), 0u);
    }
}

void TestDDayEditWnd::painting_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::newRow("edit") << int(ModeEdit) << "기념일 편집";
    QTest::newRow("add") << int(ModeAdd) << "기념일 추가";
}

void TestDDayEditWnd::painting()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);

    DDayItem a = Record(QStringLiteral("a"), QStringLiteral("t"), 2000, 3, 20);
    store->AddItem(a);
    OpenEditor(mode, mode == ModeEdit ? 0 : -1);
    // Converted to the same format as the expected caption band, so images and single pixels can
    // be compared directly.
    const QImage shot = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At least as large as asked, and as the form needs.
    QCOMPARE(shot.size(), editor->size().expandedTo(QSize(300, 340)));

    const QRgb back = qRgb(252, 227, 132);
    const QRgb frame = qRgb(70, 130, 180);
    // One point near the left edge and one near the lower right corner, both clear of the
    // controls, show that the background covers the form's whole area.
    QCOMPARE(shot.pixel(5, 200), back);
    QCOMPARE(shot.pixel(shot.width() - 5, 335), back);

    // The expected caption is painted by the same DrawButton the buttons use, at the band's full
    // width. The magenta fill gives away a pixel that isn't painted over, since the form has no
    // such colour there. The inner block ends the painter before the image is read.
    QImage band(shot.width(), CDDayEditWnd::CAPTION_HEIGHT, QImage::Format_RGB32);
    band.fill(Qt::magenta);
    {
        QPainter painter(&band);
        CRectBtn::DrawButton(painter, band.rect(), caption, false);
    }
    QCOMPARE(shot.copy(0, 0, shot.width(), CDDayEditWnd::CAPTION_HEIGHT), band);

    // The date frame: outline 10 pixels left of and above the year box, 5 below the date
    // choices, out to the title box's right edge (at its place in the design, (10, 80) to
    // (279, 147) there, reaching further right as the form is wider); background on both
    // sides of it.
    const QRect year = Control<QWidget>(CDDayEditWnd::YEAR_EDIT_ID)->geometry();
    const QRect solar = Control<QWidget>(CDDayEditWnd::SOLAR_RADIO_ID)->geometry();
    const QRect title = Control<QWidget>(CDDayEditWnd::TITLE_EDIT_ID)->geometry();
    // The edges are inclusive pixel positions. The outline's right edge is the title box's last
    // column, x + width - 1. Its bottom is five below the last row of the 양력 button, y + height -
    // 1 + 5, hence the 4.
    const int left = year.x() - 10;
    const int top = year.y() - 10;
    const int right = title.x() + title.width() - 1;
    const int bottom = solar.y() + solar.height() + 4;
    // Ties the computed edges to the fixed design. Without it, controls that had all moved
    // together would still match the frame.
    QCOMPARE(QPoint(left, top), QPoint(10, 80));
    QCOMPARE(bottom, 147);
    QVERIFY(right >= 279);
    const int across = right - 30;
    for (const QPoint& p : {QPoint(left, 100), QPoint(right, 100), QPoint(150, top),
                            QPoint(150, bottom), QPoint(left, top), QPoint(right, bottom)})
        QCOMPARE(shot.pixel(p), frame);
    // The pixels right beside the outline on both sides must be background, which shows that it is
    // one pixel thick. The points above and below are taken 30 pixels in from the right edge.
    for (const QPoint& p : {QPoint(left - 1, 100), QPoint(left + 1, 100), QPoint(right + 1, 100),
                            QPoint(right - 1, 100), QPoint(across, top - 1),
                            QPoint(across, top + 1), QPoint(across, bottom + 1),
                            QPoint(across, bottom - 1)})
        QCOMPARE(shot.pixel(p), back);

    // Something dark is painted in the suffix cells "년", "월", "일" right after their boxes.
    for (int id : {CDDayEditWnd::YEAR_EDIT_ID, CDDayEditWnd::MONTH_COMBO_ID,
                   CDDayEditWnd::DAY_COMBO_ID}) {
        const QRect box = Control<QWidget>(id)->geometry();
        const int cell = box.x() + box.width() + 1;
        // Looks for a single dark pixel in the 20 columns after the box, skipping the one right
        // beside it. The background has a grey value of 220 and the frame one of 117, so neither
        // counts as ink below the limit of 100. The glyphs themselves aren't compared, as they
        // depend on the font.
        bool ink = false;
        for (int x = cell; x < cell + 20 && !ink; ++x)
            for (int y = box.y(); y < box.y() + box.height() && !ink; ++y)
                ink = qGray(shot.pixel(x, y)) < 100;
        QVERIFY2(ink, qPrintable(QStringLiteral("no suffix after %1").arg(id)));
    }
}

// Creates the application object and runs the test slots. The class is declared in a source file,
// so the moc output for its Q_OBJECT has to be included after it.
QTEST_MAIN(TestDDayEditWnd)
#include "tst_ddayeditwnd.moc"
