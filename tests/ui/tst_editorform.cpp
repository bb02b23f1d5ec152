// The editor's form as it is seen and heard: every text has room in Korean and English at
// every text size, the Korean form keeps its places, high contrast reads, a screen reader
// finds a named dialog of named fields. With WENDALY_SHOTS_DIR set it also leaves pictures
// of the form there.
#include "DDayEditWnd.h"
#include "StoreEdits.h"

#include "DataMgr.h"
#include "Look.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

const QDate TODAY(2024, 3, 15);
// The desktop font the text sizes are counted from (PanelLook's usual 9 points).
constexpr qreal USUAL_POINTS = 9.0;
// The alarm of the record shown rings this many days before its date, every year.
constexpr int ALARM_DAYS_BEFORE = 74;

// What the style leaves a control for its text, and the texts it must hold there.
struct TextRoom
{
    int room = 0;
    QStringList texts;
};

// A line edit draws its text 2 pixels in from its contents on either side and scrolls it
// once text and cursor are wider than that.
int LineEditRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
}

// A drop-down box that is not editable draws its text in its edit field, a pixel in on
// either side.
int ComboLabelRoom(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    return combo->style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
               .width()
           - 2;
}

int ButtonRoom(const QAbstractButton* button, QStyle::SubElement contents)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    return button->style()->subElementRect(contents, &option, button).width();
}

int LabelRoom(const QLabel* label)
{
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    return label->contentsRect().width() - 2 * label->margin() - indent;
}

// The room of the texts a control shows; nothing for the other controls (the memo).
std::optional<TextRoom> RoomOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return TextRoom{LabelRoom(label), {label->text()}};
    if (const auto* radio = qobject_cast<const QRadioButton*>(control))
        return TextRoom{ButtonRoom(radio, QStyle::SE_RadioButtonContents), {radio->text()}};
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return TextRoom{ButtonRoom(check, QStyle::SE_CheckBoxContents), {check->text()}};
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return TextRoom{ButtonRoom(button, QStyle::SE_PushButtonContents), {button->text()}};
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        TextRoom room{combo->isEditable() ? LineEditRoom(combo->lineEdit()) : ComboLabelRoom(combo),
                      {}};
        for (int i = 0; i < combo->count(); ++i)
            room.texts << combo->itemText(i);
        return room;
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return TextRoom{LineEditRoom(edit), {edit->displayText()}};
    return std::nullopt;
}

// Every label, button, drop-down box and line edit the editor shows (the edit fields of its
// boxes and of the date box among them).
QList<QWidget*> ShownTextControls(const QWidget* editor)
{
    QList<QWidget*> shown;
    const QList<QWidget*> all = editor->findChildren<QWidget*>();
    for (QWidget* control : all) {
        if (!control->isVisible())
            continue;
        if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)
            || qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control))
            shown << control;
    }
    return shown;
}

QString Describe(const QWidget* control)
{
    const QWidget* named = control;
    while (named && named->objectName().isEmpty())
        named = named->parentWidget();
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(control->metaObject()->className()),
                                         named ? named->objectName() : QString());
}

} // namespace

class TestEditorForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsFit_data();
    void textsFit();
    void koreanFormKeepsItsPlaces();
    void lookBeforeOrAfterCreate();
    void highContrastReads_data();
    void highContrastReads();
    void namedForAssistiveTechnology_data();
    void namedForAssistiveTechnology();
    void screenshots();

private:
    // The text size the look asks for: the desktop font `scale` times the usual one.
    PanelLook LookAt(qreal scale, bool highContrast = false);
    void UseEnglish(bool english);
    // A lunar birthday with a yearly alarm ALARM_DAYS_BEFORE days before it.
    void AddLunarRecordWithAlarm();
    // The editor of record 0 (or a new one), looked as `look`, shown at its least size.
    void OpenEditor(int mode, const PanelLook& look);
    template <class T> T* Control(int id) const
    {
        T* control = editor->findChild<T*>(QString::number(id));
        if (!control)
            qFatal("no control %d", id);
        return control;
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CDataMgr> store;
    std::unique_ptr<CDDayEditWnd> editor;
    StoreEdits edits;
    QTranslator english;
    QFont desktopFont;
};

void TestEditorForm::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(english.load(QStringLiteral(":/i18n/wendaly_en.qm")));
    desktopFont = QGuiApplication::font();
}

void TestEditorForm::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    store = std::make_unique<CDataMgr>(
        QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"),
        dir->filePath(QStringLiteral("wendal.xml")), [] { return TODAY; });
    edits = StoreEdits();
    edits.store = store.get();
    edits.asTheKeeper = false;
}

void TestEditorForm::cleanup()
{
    editor.reset();
    store.reset();
    UseEnglish(false);
    QGuiApplication::setFont(desktopFont);
}

PanelLook TestEditorForm::LookAt(qreal scale, bool highContrast)
{
    QFont font = desktopFont;
    font.setPointSizeF(USUAL_POINTS * scale);
    QGuiApplication::setFont(font);
    PanelLook look;
    look.textSize = TextSize::System;
    look.highContrast = highContrast;
    return look;
}

void TestEditorForm::UseEnglish(bool on)
{
    QCoreApplication::removeTranslator(&english);
    if (on)
        QCoreApplication::installTranslator(&english);
}

void TestEditorForm::AddLunarRecordWithAlarm()
{
    DDayItem record;
    record.title = QStringLiteral("할머니 생신");
    record.type = QStringLiteral("가족");
    record.month = 6;
    record.day = 10;
    record.lunar = true;
    const std::optional<QDate> next = store->Counter().NextOn(record, TODAY);
    QVERIFY(next);
    const QDate alarm = next->addDays(-ALARM_DAYS_BEFORE);
    record.alarm = true;
    record.alarmDate = alarm.year() * 10000 + alarm.month() * 100 + alarm.day();
    record.alarmTime = 1930;
    record.memo = QStringLiteral("떡 주문");
    store->AddItem(record);
}

void TestEditorForm::OpenEditor(int mode, const PanelLook& look)
{
    editor = std::make_unique<CDDayEditWnd>();
    editor->SetStore(store.get(), &edits);
    editor->mode = mode;
    editor->SetEditId(mode == ModeEdit ? store->IdAt(0) : 0);
    editor->SetLook(look);
    editor->Create();
    editor->resize(editor->minimumSizeHint());
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
}

void TestEditorForm::textsFit_data()
{
    QTest::addColumn<bool>("inEnglish");
    QTest::addColumn<qreal>("scale");
    for (const bool inEnglish : {false, true}) {
        for (const qreal scale : {1.0, 1.5, 2.0}) {
            QTest::addRow("%s, %d %%", inEnglish ? "English" : "Korean", qRound(scale * 100))
                << inEnglish << scale;
        }
    }
}

// At the editor's least size every text it shows has the room the style draws it in, a
// drop-down box room for each of its entries, and every control lies inside the editor.
void TestEditorForm::textsFit()
{
    QFETCH(bool, inEnglish);
    QFETCH(qreal, scale);

    UseEnglish(inEnglish);
    AddLunarRecordWithAlarm();
    const PanelLook look = LookAt(scale);
    QCOMPARE(look.FontScale(), scale);
    OpenEditor(ModeEdit, look);
    // What the alarm date means is said, a long text in English.
    QVERIFY(!Control<QLabel>(CDDayEditWnd::ALARM_OFFSET_LABEL_ID)->text().isEmpty());

    const QList<QWidget*> controls = ShownTextControls(editor.get());
    QVERIFY(controls.size() > 25);
    QStringList cut;
    for (const QWidget* control : controls) {
        const QRect at(control->mapTo(editor.get(), QPoint(0, 0)), control->size());
        if (!editor->rect().contains(at))
            cut << QStringLiteral("%1 lies outside the editor").arg(Describe(control));
        const std::optional<TextRoom> room = RoomOf(control);
        QVERIFY(room);
        for (const QString& text : room->texts) {
            const int needed = control->fontMetrics().horizontalAdvance(text);
            if (needed > room->room) {
                cut << QStringLiteral("%1: \"%2\" needs %3 pixels, has %4")
                           .arg(Describe(control), text)
                           .arg(needed)
                           .arg(room->room);
            }
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    // The form's texts grew with the look.
    QCOMPARE(Control<QWidget>(CDDayEditWnd::TITLE_EDIT_ID)->font().pixelSize(), qRound(12 * scale));
}

// Korean at the design's text size: the controls the Windows version has stand where it
// places them (x, y) and are at least as large, a little wider where a text needs it.
void TestEditorForm::koreanFormKeepsItsPlaces()
{
    AddLunarRecordWithAlarm();
    OpenEditor(ModeEdit, LookAt(1.0));
    const QList<std::pair<int, QRect>> places = {
        {CDDayEditWnd::TITLE_EDIT_ID, QRect(90, 50, 190, 23)},
        {CDDayEditWnd::YEAR_EDIT_ID, QRect(20, 90, 40, 23)},
        {CDDayEditWnd::MONTH_COMBO_ID, QRect(80, 90, 40, 23)},
        {CDDayEditWnd::DAY_COMBO_ID, QRect(140, 90, 40, 23)},
        {CDDayEditWnd::SOLAR_RADIO_ID, QRect(20, 120, 50, 23)},
        {CDDayEditWnd::LUNAR_RADIO_ID, QRect(80, 120, 50, 23)},
        {CDDayEditWnd::REPEAT_CHECK_ID, QRect(200, 120, 50, 23)},
        {CDDayEditWnd::TYPE_COMBO_ID, QRect(90, 160, 90, 25)},
        {CDDayEditWnd::ALARM_CHECK_ID, QRect(20, 190, 60, 25)},
        {CDDayEditWnd::ALARM_DATE_PICKER_ID, QRect(90, 190, 100, 25)},
        {CDDayEditWnd::ALARM_TIME_COMBO_ID, QRect(200, 190, 80, 25)},
        {CDDayEditWnd::MEMO_EDIT_ID, QRect(20, 243, 250, 50)},
        {CDDayEditWnd::OK_BUTTON_ID, QRect(20, 308, 60, 25)},
        {CDDayEditWnd::CANCEL_BUTTON_ID, QRect(90, 308, 60, 25)},
        {CDDayEditWnd::DELETE_BUTTON_ID, QRect(160, 308, 60, 25)},
    };
    // Room to the right for longer texts (the counting box beside the category, what the
    // alarm date means), none up or down.
    constexpr int RIGHTWARDS = 25;
    for (const auto& [id, place] : places) {
        const QRect at = Control<QWidget>(id)->geometry();
        const QString what = QStringLiteral("%1 at %2,%3 %4x%5")
                                 .arg(id)
                                 .arg(at.x())
                                 .arg(at.y())
                                 .arg(at.width())
                                 .arg(at.height());
        QVERIFY2(at.y() == place.y() && at.height() == place.height(), qPrintable(what));
        QVERIFY2(at.x() >= place.x() && at.x() <= place.x() + RIGHTWARDS, qPrintable(what));
        QVERIFY2(at.width() >= place.width(), qPrintable(what));
    }
}

// The look given before the form is made or after it: the same form.
void TestEditorForm::lookBeforeOrAfterCreate()
{
    AddLunarRecordWithAlarm();
    const PanelLook look = LookAt(1.5, true);
    const auto places = [this] {
        QList<QRect> rects;
        const QList<QWidget*> controls =
            editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* control : controls)
            rects << control->geometry();
        return rects;
    };
    OpenEditor(ModeEdit, look);
    const QSize before = editor->minimumSizeHint();
    const QList<QRect> placedBefore = places();
    const QColor backBefore = editor->bkBrush.color();

    editor = std::make_unique<CDDayEditWnd>();
    editor->SetStore(store.get(), &edits);
    editor->mode = ModeEdit;
    editor->SetEditId(store->IdAt(0));
    editor->Create();
    const QSize usual = editor->minimumSizeHint();
    editor->SetLook(look);
    QCOMPARE(editor->minimumSizeHint(), before);
    QVERIFY(usual.width() < before.width() && usual.height() < before.height());
    editor->resize(before);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QCOMPARE(places(), placedBefore);
    QCOMPARE(editor->bkBrush.color(), backBefore);
    QCOMPARE(backBefore, QColor::fromRgba(CDDayEditWnd::CONTRAST_BACK_COLOR));
}

void TestEditorForm::highContrastReads_data()
{
    QTest::addColumn<bool>("inEnglish");
    QTest::addColumn<bool>("lunar"); // 반복, or 윤달, disabled
    QTest::addColumn<bool>("alarm"); // the alarm's fields disabled without
    QTest::newRow("Korean, lunar, alarm") << false << true << true;
    QTest::newRow("Korean, solar, no alarm") << false << false << false;
    QTest::newRow("English, lunar, no alarm") << true << true << false;
}

// Every text, enabled or not, stands out 4.5:1 from what it is drawn on, the caption's too.
void TestEditorForm::highContrastReads()
{
    QFETCH(bool, inEnglish);
    QFETCH(bool, lunar);
    QFETCH(bool, alarm);

    UseEnglish(inEnglish);
    AddLunarRecordWithAlarm();
    DDayItem record = *store->GetItem(0);
    record.lunar = lunar;
    record.alarm = alarm;
    QVERIFY(edits.Change(store->IdAt(0), record));
    OpenEditor(ModeEdit, LookAt(1.0, true));
    const QImage shot = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The form, right of the buttons; the caption band, at its left end.
    const QRgb form = shot.pixel(shot.width() - 3, shot.height() - 3);
    const QRgb band = shot.pixel(3, CDDayEditWnd::CAPTION_HEIGHT / 2);

    QStringList faint;
    const QList<QWidget*> controls = ShownTextControls(editor.get());
    for (const QWidget* control : controls) {
        const QPalette::ColorGroup group =
            control->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QRgb text = control->palette().color(group, control->foregroundRole()).rgb();
        // Labels and the choices' texts stand on the form itself.
        const bool onForm = control->backgroundRole() == QPalette::Window
                            && !control->autoFillBackground();
        const QRgb ground =
            onForm ? form : control->palette().color(group, control->backgroundRole()).rgb();
        const qreal ratio = ContrastRatio(text, ground);
        if (ratio < 4.5)
            faint << QStringLiteral("%1: %2 on %3, %4:1")
                         .arg(Describe(control), QColor(text).name(), QColor(ground).name())
                         .arg(ratio, 0, 'f', 2);
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    QVERIFY2(lunar == !Control<QWidget>(CDDayEditWnd::REPEAT_CHECK_ID)->isEnabled(),
             "a disabled choice among the texts");

    // The caption's brightest pixel against its ground.
    QRgb brightest = band;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 2; y < CDDayEditWnd::CAPTION_HEIGHT - 2; ++y)
            if (qGray(shot.pixel(x, y)) > qGray(brightest))
                brightest = shot.pixel(x, y);
    QVERIFY2(ContrastRatio(brightest, band) >= 4.5, qPrintable(QColor(band).name()));
}

void TestEditorForm::namedForAssistiveTechnology_data()
{
    QTest::addColumn<bool>("inEnglish");
    QTest::addColumn<int>("mode");
    QTest::newRow("Korean, editing") << false << int(ModeEdit);
    QTest::newRow("Korean, adding") << false << int(ModeAdd);
    QTest::newRow("English, editing") << true << int(ModeEdit);
    QTest::newRow("English, adding") << true << int(ModeAdd);
}

// A screen reader finds a dialog named by what it does, and every field named by its label,
// never by what it holds.
void TestEditorForm::namedForAssistiveTechnology()
{
    QFETCH(bool, inEnglish);
    QFETCH(int, mode);

    UseEnglish(inEnglish);
    AddLunarRecordWithAlarm();
    OpenEditor(mode, LookAt(1.0));

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(editor.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    const bool editing = mode == ModeEdit;
    QCOMPARE(dialog->text(QAccessible::Name),
             inEnglish ? (editing ? "Edit anniversary" : "New anniversary")
                       : (editing ? "기념일 편집" : "새 기념일"));

    struct Name
    {
        int id;
        const char* korean;
        const char* english;
    };
    const QList<Name> names = {
        {CDDayEditWnd::TITLE_EDIT_ID, "타이틀", "Title"},
        {CDDayEditWnd::YEAR_EDIT_ID, "연도", "Year"},
        {CDDayEditWnd::MONTH_COMBO_ID, "월", "Month"},
        {CDDayEditWnd::DAY_COMBO_ID, "일", "Day"},
        {CDDayEditWnd::SOLAR_RADIO_ID, "양력", "Solar"},
        {CDDayEditWnd::LUNAR_RADIO_ID, "음력", "Lunar"},
        {CDDayEditWnd::LEAP_CHECK_ID, "윤달", "Leap month"},
        {CDDayEditWnd::REPEAT_CHECK_ID, "반복", "Yearly"},
        {CDDayEditWnd::TYPE_COMBO_ID, "기념일종류", "Category"},
        {CDDayEditWnd::COUNT_COMBO_ID, "세는 방식", "Count"},
        {CDDayEditWnd::ALARM_CHECK_ID, "알림", "Alarm"},
        {CDDayEditWnd::ALARM_DATE_PICKER_ID, "알림 날짜", "Alarm date"},
        {CDDayEditWnd::ALARM_TIME_COMBO_ID, "알림 시간", "Alarm time"},
        {CDDayEditWnd::ALARM_OFFSET_COMBO_ID, "미리 알림", "Remind"},
        {CDDayEditWnd::MEMO_EDIT_ID, "메모", "Memo"},
        {CDDayEditWnd::OK_BUTTON_ID, editing ? "확인" : "추가", editing ? "OK" : "Add"},
        {CDDayEditWnd::CANCEL_BUTTON_ID, "취소", "Cancel"},
    };
    for (const Name& name : names) {
        QWidget* control = Control<QWidget>(name.id);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(control);
        QVERIFY(field);
        const QString expected = QString::fromUtf8(inEnglish ? name.english : name.korean);
        QVERIFY2(field->text(QAccessible::Name) == expected,
                 qPrintable(QStringLiteral("%1 is called \"%2\", not \"%3\"")
                                .arg(name.id)
                                .arg(field->text(QAccessible::Name), expected)));
        // A drop-down box says what it holds as its value.
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            QCOMPARE(field->role(), QAccessible::ComboBox);
            QCOMPARE(field->text(QAccessible::Value), combo->currentText());
            QCOMPARE(field->childCount(), combo->isEditable() ? 2 : 1);
        }
    }
    // The delete button is there to be found only where it can be pressed.
    QAccessibleInterface* remove =
        QAccessible::queryAccessibleInterface(Control<QWidget>(CDDayEditWnd::DELETE_BUTTON_ID));
    QCOMPARE(remove->state().invisible, !editing);
}

// Pictures of the open editor for the documentation, in the folder WENDALY_SHOTS_DIR names.
void TestEditorForm::screenshots()
{
    const QString folder = qEnvironmentVariable("WENDALY_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("WENDALY_SHOTS_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    struct Shot
    {
        const char* name;
        bool inEnglish;
        qreal scale;
        bool highContrast;
    };
    for (const Shot& shot : {Shot{"editor-ko-100.png", false, 1.0, false},
                             Shot{"editor-en-100.png", true, 1.0, false},
                             Shot{"editor-ko-200.png", false, 2.0, false},
                             Shot{"editor-en-200.png", true, 2.0, false},
                             Shot{"editor-contrast.png", false, 1.0, true}}) {
        init();
        UseEnglish(shot.inEnglish);
        AddLunarRecordWithAlarm();
        OpenEditor(ModeEdit, LookAt(shot.scale, shot.highContrast));
        const QString path = QDir(folder).filePath(QString::fromLatin1(shot.name));
        QVERIFY2(editor->grab().save(path), qPrintable(path));
        cleanup();
    }
}

QTEST_MAIN(TestEditorForm)
#include "tst_editorform.moc"
