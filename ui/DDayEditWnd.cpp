#include "DDayEditWnd.h"

#include "AlarmTime.h"
#include "DDayItem.h"
#include "DataMgr.h"
#include "Drawing.h"
#include "Language.h"
#include "MessageBox.h"
#include "PlanEdits.h"
#include "RectBtn.h"
#include "DayText.h"
#include "Reminders.h"
#include "TextRules.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QtMath>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace {

const char* const INPUT_REJECTED_TEXT =
    QT_TRANSLATE_NOOP("CDDayEditWnd", "입력 데이터를 확인하시기 바랍니다.");
// Said when the record was changed or deleted elsewhere (another program, the other
// machine) while it was open here: nothing of either is lost.
const char* const VANISHED_TEXT = QT_TRANSLATE_NOOP(
    "CDDayEditWnd", "편집하던 기념일이 그사이 다른 곳에서 바뀌었거나 지워졌습니다. 입력한 내용은 "
                    "새 기념일로 추가했습니다.");
const char* const VANISHED_DELETE_TEXT = QT_TRANSLATE_NOOP(
    "CDDayEditWnd", "이 기념일은 그사이 다른 곳에서 바뀌었거나 지워져, 삭제하지 않았습니다.");
const char* const ALARM_TIME_REJECTED_TEXT = QT_TRANSLATE_NOOP(
    "CDDayEditWnd", "알림 시간을 알아볼 수 없습니다. \"오후 3:00\", \"15:00\" 또는 \"1530\"처럼 "
                    "입력하시기 바랍니다.");
const char* const LUNAR_DAY_REJECTED_TEXT =
    QT_TRANSLATE_NOOP("CDDayEditWnd", "음력 달에는 31일이 없습니다.");

constexpr int MIN_YEAR = 1851;
constexpr int MAX_YEAR = 2049;
constexpr int YEAR_ADVANCE_CHARS = 4;
constexpr int NUMBER_ADVANCE_CHARS = 2;
constexpr int DEFAULT_ALARM_HOUR_MINUTE = 900;
// Any leap year: every month at its longest, as a yearly date may be.
constexpr int LEAP_YEAR = 2000;
constexpr int LAST_MONTH = 12;
constexpr int LUNAR_LONGEST_DAY = 30;
// Typed in a date box, these end the number ("1960 2 12", "1960.2.12").
const QString DATE_SEPARATORS = QStringLiteral(" ./-");

// The form at text scale 1, where the Windows version places it; everything grows with the
// text, and a control whose text needs more room than its place here gets it.
constexpr int FONT_PIXELS = 12;
constexpr int FORM_LEFT = 20;
constexpr int FORM_TOP_GAP = 20; // below the caption band
constexpr int FORM_END = 5;      // right of and below the form
constexpr int COLUMN_GAP = 10;
// The grid's columns: labels and 알림; category, alarm date and what it means; the choices
// right of them.
constexpr std::array<int, 3> COLUMN_WIDTHS = {60, 100, 80};
// The date frame's room around the date lines, and the gap between those lines.
constexpr int DATE_FRAME_LEFT = 10;
constexpr int DATE_FRAME_TOP = 10;
constexpr int DATE_FRAME_BOTTOM = 5;
constexpr int DATE_LINE_GAP = 7;
constexpr int CHOICE_GAP = 2;
constexpr int BUTTON_GAP = 10;
// The grid's rows, the empty ones the gaps between the form's lines.
enum FormRow : int {
    TITLE_ROW,
    TITLE_GAP_ROW,
    DATE_ROW,
    DATE_GAP_ROW,
    TYPE_ROW,
    TYPE_GAP_ROW,
    ALARM_ROW,
    ALARM_GAP_ROW,
    REMIND_ROW,
    REMIND_GAP_ROW,
    MEMO_ROW,
    MEMO_GAP_ROW,
    BUTTON_ROW,
    REST_ROW,
};
constexpr std::array<std::pair<int, int>, 6> ROW_GAPS = {{{TITLE_GAP_ROW, 7 + DATE_FRAME_TOP},
                                                         {DATE_GAP_ROW, DATE_FRAME_BOTTOM + 12},
                                                         {TYPE_GAP_ROW, 5},
                                                         {ALARM_GAP_ROW, 3},
                                                         {REMIND_GAP_ROW, 3},
                                                         {MEMO_GAP_ROW, 15}}};
// Least sizes of the controls.
constexpr int LINE_HEIGHT = 23;    // title and date lines
constexpr int CHOICE_HEIGHT = 25;  // category, alarm and button lines
constexpr int REMIND_HEIGHT = 22;
constexpr int MEMO_HEIGHT = 50;
constexpr int YEAR_WIDTH = 40;
constexpr int DATE_BOX_WIDTH = 40;
constexpr int SUFFIX_WIDTH = 20;
constexpr std::array<int, 4> CHOICE_WIDTHS = {58, 53, 63, 50}; // 양력, 음력, 윤달, 반복
constexpr int TYPE_WIDTH = 90;
// A category is the user's text: the box grows for the longest up to this many pixels.
constexpr int TYPE_MAX_WIDTH = 200;
constexpr int BUTTON_WIDTH = 60;
// The alarm's meaning is said for offsets up to a year; longer ones say less ("400일 전").
constexpr int LONGEST_SAID_OFFSET = 366;
// The caption band's text, as the drawn buttons write theirs.
constexpr int CAPTION_TEXT_POINTS = 8;

// Shows `text` in the box: the entry with exactly that text when there is one, else the text
// itself in the edit field. (A prefix or case-blind match would show, and later store,
// another value.)
void ShowInCombo(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setEditText(text);
}

QComboBox* MakeDropDown(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // A drop-down box only offers its list: typing never completes or adds entries.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // A stored text may be longer than a line edit's default limit; opening and confirming
    // must not cut it.
    combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    return combo;
}

// The width a line edit needs to show `text` whole: the text, the 2 pixels QLineEdit keeps
// on either side of it and its cursor, and the frame its style draws around that.
int LineEditWidthFor(const QLineEdit* edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = edit->textMargins();
    const int inner = edit->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left()
                      + margins.right();
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->sizeHint().height()),
                           edit)
        .width();
}

// The width a push button needs for its text: the text and the margins and frame the style
// puts around it, without the least width some styles give every labelled button.
int PushButtonWidthFor(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width();
}

// The editor as assistive technology sees it: a dialog named by what it does.
class CEditorAccessible : public QAccessibleWidget
{
public:
    explicit CEditorAccessible(CDDayEditWnd* editor)
        : QAccessibleWidget(editor, QAccessible::Dialog)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const CDDayEditWnd*>(widget())->mode == ModeEdit
                       ? CDDayEditWnd::tr("기념일 편집")
                       : CDDayEditWnd::tr("새 기념일");
        }
        return QAccessibleWidget::text(kind);
    }
};

// A drop-down box of the form, named by its label as any other field. (Qt's own interface
// gives a drop-down's current text as its name on Linux, which would call the count box
// "남은 날" rather than what it chooses.) Its list and edit field are its children, as there.
class CFormComboAccessible : public QAccessibleWidget
{
public:
    explicit CFormComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return Combo()->currentText();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return Combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(Combo()->view());
        if (index == 1 && Combo()->isEditable())
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == Combo()->view())
            return 0;
        if (Combo()->isEditable() && child->object() == Combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QLineEdit* edit = Combo()->isEditable() ? Combo()->lineEdit() : nullptr;
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }
    // The edit field of an editable box has the keyboard whenever the box has it.
    QAccessibleInterface* focusChild() const override
    {
        return Combo()->isEditable() ? child(1) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Combo()->view()->isVisible();
        state.editable = Combo()->isEditable();
        return state;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
    }
};

QAccessibleInterface* EditorAccessibleFactory(const QString&, QObject* object)
{
    if (auto* editor = qobject_cast<CDDayEditWnd*>(object))
        return new CEditorAccessible(editor);
    auto* combo = qobject_cast<QComboBox*>(object);
    if (combo && qobject_cast<CDDayEditWnd*>(combo->parentWidget()))
        return new CFormComboAccessible(combo);
    return nullptr;
}

} // namespace

CDDayEditWnd::CDDayEditWnd(QWidget* parent)
    : QWidget(parent), font(CreateUiFont(-FONT_PIXELS)), bkBrush(QColor::fromRgb(BACK_COLOR))
{
    static const bool accessible = [] {
        QAccessible::installFactory(EditorAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("DDayEdit"));
    // paintEvent covers every pixel: what lies under the form (the list) is not painted
    // again with every key typed or button pressed in it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The calendar pop-up and the date box speak the form's language, whatever the system's.
    setLocale(InterfaceLocale());
}

CDDayEditWnd::~CDDayEditWnd()
{
    // The controls outlive this part of the object (QWidget deletes them later) and still
    // emit focus and activation signals and events as they go: none may reach the editor.
    const QList<QWidget*> controls = findChildren<QWidget*>();
    for (QWidget* control : controls) {
        control->removeEventFilter(this);
        disconnect(control, nullptr, this, nullptr);
    }
}

void CDDayEditWnd::Create()
{
    if (titleEdit)
        return;
    CreateControls();
    BuildLayout();
    FillControls();
    // Sized for the lists just filled.
    ApplyLook();
    titleEdit->setFocus();
}

void CDDayEditWnd::SetLook(const PanelLook& shown)
{
    look = shown;
    ApplyLook();
}

void CDDayEditWnd::CreateControls()
{
    auto place = [this](QWidget* control, int id) {
        control->setObjectName(QString::number(id));
        control->installEventFilter(this);
    };

    titleEdit = new QLineEdit(this);
    titleEdit->setMaxLength(std::numeric_limits<int>::max());
    place(titleEdit, TITLE_EDIT_ID);

    yearEdit = new QLineEdit(this);
    yearEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), yearEdit));
    place(yearEdit, YEAR_EDIT_ID);

    monthCombo = MakeDropDown(this);
    place(monthCombo, MONTH_COMBO_ID);
    dayCombo = MakeDropDown(this);
    place(dayCombo, DAY_COMBO_ID);

    solarRadio = new QRadioButton(tr("양력"), this);
    place(solarRadio, SOLAR_RADIO_ID);
    lunarRadio = new QRadioButton(tr("음력"), this);
    place(lunarRadio, LUNAR_RADIO_ID);
    leapCheck = new QCheckBox(tr("윤달"), this);
    leapCheck->setToolTip(tr("윤달의 날짜 (그 윤달이 없는 해는 평달의 같은 날)"));
    leapCheck->setEnabled(false);
    place(leapCheck, LEAP_CHECK_ID);
    repeatCheck = new QCheckBox(tr("반복"), this);
    place(repeatCheck, REPEAT_CHECK_ID);

    typeCombo = MakeDropDown(this);
    place(typeCombo, TYPE_COMBO_ID);
    countCombo = new QComboBox(this);
    // In the order of CountMode.
    countCombo->addItems({tr("남은 날"), tr("지난 날 (D+N)"), tr("기념일 (100일·주년)")});
    countCombo->setToolTip(tr("세는 방식"));
    place(countCombo, COUNT_COMBO_ID);

    memoEdit = new QPlainTextEdit(this);
    memoEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    place(memoEdit, MEMO_EDIT_ID);

    okButton = new QPushButton(tr("확인"), this);
    okButton->setDefault(true);
    place(okButton, OK_BUTTON_ID);
    cancelButton = new QPushButton(tr("취소"), this);
    place(cancelButton, CANCEL_BUTTON_ID);
    deleteButton = new QPushButton(tr("삭제"), this);
    place(deleteButton, DELETE_BUTTON_ID);

    alarmCheck = new QCheckBox(tr("알림"), this);
    place(alarmCheck, ALARM_CHECK_ID);
    alarmDatePicker = new QDateEdit(store ? store->Today() : QDate::currentDate(), this);
    alarmDatePicker->setCalendarPopup(true);
    alarmDatePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    place(alarmDatePicker, ALARM_DATE_PICKER_ID);
    alarmTimeCombo = MakeDropDown(this);
    place(alarmTimeCombo, ALARM_TIME_COMBO_ID);
    // What the picked date means ("매년 3일 전"), and the usual choices that set it.
    alarmOffsetLabel = new QLabel(this);
    alarmOffsetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(alarmOffsetLabel, ALARM_OFFSET_LABEL_ID);
    alarmOffsetCombo = new QComboBox(this);
    alarmOffsetCombo->addItem(tr("미리 알림"));
    for (int days : ALARM_OFFSET_CHOICES)
        alarmOffsetCombo->addItem(days == 0 ? tr("당일") : tr("%n일 전", nullptr, days));
    alarmOffsetCombo->setToolTip(tr("기념일 며칠 전에 알릴지 고르면 알림 날짜가 맞춰집니다"));
    place(alarmOffsetCombo, ALARM_OFFSET_COMBO_ID);
    // Each box is as wide as its longest entry; a category no wider than TYPE_MAX_WIDTH.
    for (QComboBox* combo :
         {monthCombo, dayCombo, typeCombo, countCombo, alarmTimeCombo, alarmOffsetCombo})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // The form's labels, each bound to its field.
    const auto label = [this](const QString& text, QWidget* field) {
        auto* shown = new QLabel(text, this);
        shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        shown->setBuddy(field);
        return shown;
    };
    titleLabel = label(tr("타이틀"), titleEdit);
    typeLabel = label(tr("기념일종류"), typeCombo);
    memoLabel = label(tr("메모"), memoEdit);
    dateSuffixes = {label(tr("년", "after the year field"), yearEdit),
                    label(tr("월", "after the month field"), monthCombo),
                    label(tr("일", "after the day field"), dayCombo)};
    // A field is named by what it holds, whatever its label shows: the date boxes' short
    // suffixes ("Y" in English) and the boxes without a label say too little.
    for (const auto& [field, name] :
         {std::pair<QWidget*, QString>(titleEdit, tr("타이틀")),
          {yearEdit, tr("연도")},
          {monthCombo, tr("월", "the month field's name")},
          {dayCombo, tr("일", "the day field's name")},
          {typeCombo, tr("기념일종류")},
          {countCombo, tr("세는 방식")},
          {memoEdit, tr("메모")},
          {alarmDatePicker, tr("알림 날짜")},
          {alarmTimeCombo, tr("알림 시간")},
          {alarmOffsetCombo, tr("미리 알림")}}) {
        field->setAccessibleName(name);
        if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->isEditable())
            combo->lineEdit()->setAccessibleName(name);
    }

    // Only a lunar date can lie in a leap month; only a solar one has a say in 반복.
    connect(lunarRadio, &QRadioButton::toggled, leapCheck, &QCheckBox::setEnabled);
    connect(lunarRadio, &QRadioButton::toggled, this, &CDDayEditWnd::ShowRepeatFor);
    // Typed, not set: the form's own filling moves no focus.
    connect(yearEdit, &QLineEdit::textEdited, this, &CDDayEditWnd::OnYearChanged);
    connect(monthCombo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        AdvanceTypedNumber(monthCombo, text, LAST_MONTH, dayCombo);
    });
    connect(dayCombo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        AdvanceTypedNumber(dayCombo, text, LongestDay(), solarRadio);
    });
    // A pick from the list moves on. Qt also reports "activated" when a box whose text
    // matches an entry loses the focus; that one is no pick and must not pull the focus back.
    connect(monthCombo, &QComboBox::activated, this, [this] {
        if (monthCombo->hasFocus())
            dayCombo->setFocus();
    });
    connect(dayCombo, &QComboBox::activated, this, [this] {
        if (dayCombo->hasFocus())
            solarRadio->setFocus();
    });
    connect(alarmOffsetCombo, &QComboBox::activated, this, &CDDayEditWnd::OnAlarmOffsetChosen);
    const auto update = [this] { UpdateAlarmOffsetText(); };
    connect(alarmCheck, &QCheckBox::toggled, this, &CDDayEditWnd::UpdateAlarmControls);
    // An alarm turned on without a time rings when one without a time does, and says so.
    connect(alarmCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on && alarmTimeCombo->currentText().trimmed().isEmpty())
            ShowInCombo(alarmTimeCombo, FormatAlarmTime(DEFAULT_ALARM_HOUR_MINUTE));
    });
    connect(alarmDatePicker, &QDateEdit::dateChanged, this, update);
    connect(yearEdit, &QLineEdit::textChanged, this, update);
    connect(monthCombo, &QComboBox::currentTextChanged, this, update);
    connect(dayCombo, &QComboBox::currentTextChanged, this, update);
    connect(lunarRadio, &QRadioButton::toggled, this, update);
    connect(repeatCheck, &QCheckBox::toggled, this, update);
    connect(leapCheck, &QCheckBox::toggled, this, update);
    connect(countCombo, &QComboBox::currentIndexChanged, this, update);
    connect(okButton, &QPushButton::clicked, this, [this] { OnCommand(OK_BUTTON_ID); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { OnCommand(CANCEL_BUTTON_ID); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnCommand(DELETE_BUTTON_ID); });

    if (mode == ModeAdd) {
        deleteButton->hide();
        okButton->setText(tr("추가"));
    }
}

void CDDayEditWnd::BuildLayout()
{
    // A grid as the form's lines stand: labels left, fields right of them, the date frame's
    // two lines across; what is left of the window goes right of and below the form.
    form = new QGridLayout(this);
    form->setVerticalSpacing(0);
    form->addWidget(titleLabel, TITLE_ROW, 0);
    form->addWidget(titleEdit, TITLE_ROW, 1, 1, 2);

    auto* dateLine = new QHBoxLayout;
    dateLine->setSpacing(0);
    for (auto [field, suffix] : {std::pair<QWidget*, QLabel*>(yearEdit, dateSuffixes[0]),
                                 {monthCombo, dateSuffixes[1]},
                                 {dayCombo, dateSuffixes[2]}}) {
        dateLine->addWidget(field);
        // Set off from its field by a pixel, as drawn after it.
        suffix->setContentsMargins(1, 0, 0, 0);
        dateLine->addWidget(suffix);
    }
    dateLine->addStretch(1);
    choiceLine = new QHBoxLayout;
    for (QWidget* choice : {static_cast<QWidget*>(solarRadio), static_cast<QWidget*>(lunarRadio),
                            static_cast<QWidget*>(leapCheck), static_cast<QWidget*>(repeatCheck)})
        choiceLine->addWidget(choice);
    choiceLine->addStretch(1);
    dateBlock = new QVBoxLayout;
    dateBlock->addLayout(dateLine);
    dateBlock->addLayout(choiceLine);
    form->addLayout(dateBlock, DATE_ROW, 0, 1, 3);

    form->addWidget(typeLabel, TYPE_ROW, 0);
    form->addWidget(typeCombo, TYPE_ROW, 1);
    form->addWidget(countCombo, TYPE_ROW, 2);
    form->addWidget(alarmCheck, ALARM_ROW, 0);
    form->addWidget(alarmDatePicker, ALARM_ROW, 1);
    form->addWidget(alarmTimeCombo, ALARM_ROW, 2);
    form->addWidget(memoLabel, REMIND_ROW, 0);
    form->addWidget(alarmOffsetLabel, REMIND_ROW, 1);
    form->addWidget(alarmOffsetCombo, REMIND_ROW, 2);
    form->addWidget(memoEdit, MEMO_ROW, 0, 1, 3);

    buttonLine = new QHBoxLayout;
    for (QPushButton* button : {okButton, cancelButton, deleteButton})
        buttonLine->addWidget(button);
    buttonLine->addStretch(1);
    form->addLayout(buttonLine, BUTTON_ROW, 0, 1, 3);

    form->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), REST_ROW,
                  3);
}

void CDDayEditWnd::ApplyLook()
{
    const qreal scale = look.FontScale();
    const auto px = [scale](int design) { return qRound(design * scale); };

    CreateUiFont(font, -px(FONT_PIXELS));
    // Every control and label takes the form's font from it.
    setFont(font);

    // The labels, 반복 and the other choices are drawn on the form: black on it in either look,
    // whatever the desktop's colours are.
    QPalette colours = QGuiApplication::palette();
    const QColor text = QColor::fromRgba(CONTRAST_TEXT_COLOR);
    QRgb back = BACK_COLOR;
    if (look.highContrast) {
        back = CONTRAST_BACK_COLOR;
        const QColor white = QColor::fromRgba(CONTRAST_BACK_COLOR);
        const QColor grey = QColor::fromRgba(CONTRAST_DISABLED_TEXT_COLOR);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button,
                                         QPalette::AlternateBase, QPalette::ToolTipBase})
            colours.setColor(role, white);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text,
                                         QPalette::ButtonText, QPalette::ToolTipText})
            colours.setColor(role, text);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text,
                                         QPalette::ButtonText, QPalette::PlaceholderText})
            colours.setColor(QPalette::Disabled, role, grey);
        colours.setColor(QPalette::PlaceholderText, grey);
        colours.setColor(QPalette::Highlight, QColor::fromRgba(CONTRAST_HIGHLIGHT_COLOR));
        colours.setColor(QPalette::HighlightedText, white);
    } else {
        colours.setColor(QPalette::Active, QPalette::WindowText, text);
        colours.setColor(QPalette::Inactive, QPalette::WindowText, text);
    }
    setPalette(colours);
    bkBrush = QBrush(QColor::fromRgba(back));

    if (!form)
        return;
    // The calendar pop-up (a window of its own) too, made for that only once it is needed.
    if (look != PanelLook() || alarmDatePicker->findChild<QCalendarWidget*>()) {
        alarmDatePicker->calendarWidget()->setFont(font);
        alarmDatePicker->calendarWidget()->setPalette(colours);
    }

    form->setContentsMargins(px(FORM_LEFT), px(CAPTION_HEIGHT) + px(FORM_TOP_GAP), px(FORM_END),
                             px(FORM_END));
    form->setHorizontalSpacing(px(COLUMN_GAP));
    for (int column = 0; column < int(COLUMN_WIDTHS.size()); ++column)
        form->setColumnMinimumWidth(column, px(COLUMN_WIDTHS[size_t(column)]));
    for (const auto& [row, gap] : ROW_GAPS)
        form->setRowMinimumHeight(row, px(gap));
    dateBlock->setSpacing(px(DATE_LINE_GAP));
    choiceLine->setSpacing(px(CHOICE_GAP));
    buttonLine->setSpacing(px(BUTTON_GAP));

    const auto least = [&px](QWidget* control, int width, int height) {
        control->setMinimumSize(px(width), px(height));
    };
    // A drop-down box is as wide as its longest entry (its size hint says so; its minimum
    // hint is not kept up with the entries).
    const auto choices = [&px](QComboBox* combo, int width, int height,
                               int most = QWIDGETSIZE_MAX) {
        combo->setMinimumSize(std::min(most, std::max(px(width), combo->sizeHint().width())),
                              px(height));
    };
    least(titleEdit, 0, LINE_HEIGHT);
    // Four digits whole, at any text size.
    yearEdit->setFixedWidth(
        std::max(px(YEAR_WIDTH), LineEditWidthFor(yearEdit, QStringLiteral("0000"))));
    yearEdit->setMinimumHeight(px(LINE_HEIGHT));
    choices(monthCombo, DATE_BOX_WIDTH, LINE_HEIGHT);
    choices(dayCombo, DATE_BOX_WIDTH, LINE_HEIGHT);
    for (QLabel* suffix : dateSuffixes)
        least(suffix, SUFFIX_WIDTH, LINE_HEIGHT);
    const std::array<QWidget*, 4> dateChoices = {solarRadio, lunarRadio, leapCheck, repeatCheck};
    for (size_t i = 0; i < dateChoices.size(); ++i)
        least(dateChoices[i], CHOICE_WIDTHS[i], LINE_HEIGHT);
    least(typeLabel, 0, CHOICE_HEIGHT);
    choices(typeCombo, TYPE_WIDTH, CHOICE_HEIGHT, px(TYPE_MAX_WIDTH));
    typeCombo->setMaximumWidth(px(TYPE_MAX_WIDTH));
    choices(countCombo, 0, CHOICE_HEIGHT);
    least(alarmCheck, 0, CHOICE_HEIGHT);
    least(alarmDatePicker, 0, CHOICE_HEIGHT);
    choices(alarmTimeCombo, 0, CHOICE_HEIGHT);
    choices(alarmOffsetCombo, 0, REMIND_HEIGHT);
    least(memoLabel, 0, REMIND_HEIGHT);
    least(memoEdit, 0, MEMO_HEIGHT);
    for (QPushButton* button : {okButton, cancelButton, deleteButton}) {
        // As wide as the design's buttons while the text fits, not the style's wider least.
        button->setFixedWidth(std::max(px(BUTTON_WIDTH), PushButtonWidthFor(button)));
        button->setMinimumHeight(px(CHOICE_HEIGHT));
    }
    // What the alarm date means changes with every date picked: room for the longest it says.
    const QString shown = alarmOffsetLabel->text();
    int saying = 0;
    QStringList sayings = AlarmOffsetTexts(LONGEST_SAID_OFFSET);
    sayings << tr("날짜를 먼저 넣어 주세요");
    for (const QString& text : std::as_const(sayings)) {
        alarmOffsetLabel->setText(text);
        saying = std::max(saying, alarmOffsetLabel->sizeHint().width());
    }
    alarmOffsetLabel->setText(shown);
    alarmOffsetLabel->setMinimumSize(saying, px(REMIND_HEIGHT));

    form->invalidate();
    // Placed at once, shown or not.
    form->activate();
    updateGeometry();
    update();
}

void CDDayEditWnd::FillControls()
{
    if (store) {
        std::set<QString> types;
        store->GetTypes(types);
        for (const QString& type : types)
            typeCombo->addItem(type);
    }
    typeCombo->model()->sort(0);
    for (int month = 1; month <= 12; ++month)
        monthCombo->addItem(QString::number(month));
    for (int day = 1; day <= 31; ++day)
        dayCombo->addItem(QString::number(day));
    alarmTimeCombo->addItems(AlarmTimeTexts());

    // An editable box shows its first entry once it has one; a new form starts empty.
    for (QComboBox* combo : {typeCombo, monthCombo, dayCombo, alarmTimeCombo}) {
        combo->setCurrentIndex(-1);
        combo->clearEditText();
    }

    lunarRadio->setChecked(false);
    solarRadio->setChecked(true);
    leapCheck->setChecked(false);
    repeatCheck->setChecked(true);
    countCombo->setCurrentIndex(int(CountMode::Down));
    alarmCheck->setChecked(false);

    const std::optional<DDayItem> item = store ? store->FindItem(editId) : std::nullopt;
    if (!item) {
        UpdateAlarmControls();
        return;
    }

    titleEdit->setText(item->title);
    ShowInCombo(typeCombo, item->type);
    // The record's own repeat first: a lunar date keeps it for when it is made solar.
    if (!item->repeat)
        repeatCheck->setChecked(false);
    if (item->lunar)
        lunarRadio->setChecked(true);
    leapCheck->setChecked(item->leap);
    countCombo->setCurrentIndex(int(item->count));
    if (item->year >= MIN_YEAR && item->year <= MAX_YEAR)
        yearEdit->setText(QString::number(item->year));
    if (item->month >= 1 && item->month <= 12)
        monthCombo->setEditText(QString::number(item->month));
    if (item->day >= 1 && item->day <= 31)
        dayCombo->setEditText(QString::number(item->day));

    if (item->alarm) {
        alarmCheck->setChecked(true);
        const unsigned date = unsigned(item->alarmDate);
        const unsigned y = date / 10000;
        const unsigned m = (date - y * 10000) / 100;
        const unsigned d = date - y * 10000 - m * 100;
        // A hand-edited file may hold no date here; the record still opens, at today.
        const QDate alarmDate = y <= 9999 ? QDate(int(y), int(m), int(d)) : QDate();
        const bool shown = alarmDate.isValid() && alarmDate >= alarmDatePicker->minimumDate()
                           && alarmDate <= alarmDatePicker->maximumDate();
        alarmDatePicker->setDate(shown ? alarmDate : (store ? store->Today() : QDate::currentDate()));
        ShowInCombo(alarmTimeCombo, FormatAlarmTime(item->alarmTime));
    } else {
        alarmCheck->setChecked(false);
        ShowInCombo(alarmTimeCombo, FormatAlarmTime(DEFAULT_ALARM_HOUR_MINUTE));
    }

    if (!item->memo.isEmpty())
        memoEdit->setPlainText(item->memo);
    UpdateAlarmControls();
}

DDayItem CDDayEditWnd::Draft() const
{
    DDayItem draft;
    const int year = LeadingInt(yearEdit->text(), LeadingBlanks::Unicode);
    draft.year = quint16(year >= MIN_YEAR && year <= MAX_YEAR ? year : 0);
    draft.month = quint16(std::clamp(LeadingInt(monthCombo->currentText(), LeadingBlanks::Unicode), 0, 99));
    draft.day = quint16(std::clamp(LeadingInt(dayCombo->currentText(), LeadingBlanks::Unicode), 0, 99));
    draft.lunar = lunarRadio->isChecked();
    draft.leap = draft.lunar && leapCheck->isChecked();
    draft.repeat = RepeatValue();
    draft.count = CountMode(std::clamp(countCombo->currentIndex(), 0, int(CountMode::Milestone)));
    draft.alarm = alarmCheck->isChecked();
    draft.alarmDate = AlarmDateValue(alarmDatePicker->date());
    return draft;
}

void CDDayEditWnd::UpdateAlarmControls()
{
    const bool on = alarmCheck->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(alarmDatePicker),
                             static_cast<QWidget*>(alarmTimeCombo),
                             static_cast<QWidget*>(alarmOffsetCombo)})
        control->setEnabled(on);
    UpdateAlarmOffsetText();
}

void CDDayEditWnd::UpdateAlarmOffsetText()
{
    if (!alarmOffsetLabel)
        return;
    const bool on = alarmCheck->isChecked();
    if (!on || !store) {
        alarmOffsetLabel->clear();
        alarmOffsetCombo->setCurrentIndex(0);
        return;
    }
    const DDayItem draft = Draft();
    alarmOffsetLabel->setText(AlarmOffsetText(draft, store->Counter()));
    // The reminder box shows the choice the alarm date stands for, its caption for any other
    // date.
    const std::optional<int> offset = AlarmOffsetDays(draft, store->Counter());
    const auto* choice = offset ? std::find(ALARM_OFFSET_CHOICES.begin(),
                                            ALARM_OFFSET_CHOICES.end(), *offset)
                                : ALARM_OFFSET_CHOICES.end();
    alarmOffsetCombo->setCurrentIndex(
        choice == ALARM_OFFSET_CHOICES.end() ? 0 : int(choice - ALARM_OFFSET_CHOICES.begin()) + 1);
}

void CDDayEditWnd::OnAlarmOffsetChosen(int index)
{
    if (index < 1 || index > int(ALARM_OFFSET_CHOICES.size()) || !store) {
        UpdateAlarmOffsetText();
        return;
    }
    const QDate date = AlarmDateForOffset(Draft(), store->Counter(), store->Today(),
                                          ALARM_OFFSET_CHOICES[size_t(index - 1)]);
    if (!date.isValid()) {
        alarmOffsetCombo->setCurrentIndex(0);
        alarmOffsetLabel->setText(tr("날짜를 먼저 넣어 주세요"));
        return;
    }
    alarmDatePicker->setDate(date);
    UpdateAlarmOffsetText();
}

bool CDDayEditWnd::ReadInput(DDayItem& record, QString* problem)
{
    auto reject = [problem](QWidget* control, const QString& text = tr(INPUT_REJECTED_TEXT)) {
        if (problem)
            *problem = text;
        control->setFocus();
        return false;
    };

    DDayItem item;
    item.repeat = RepeatValue();
    item.lunar = !solarRadio->isChecked();
    item.leap = item.lunar && leapCheck->isChecked();

    // Characters a plan file cannot carry never reach the store.
    const QString title = StripXmlForbidden(titleEdit->text()).trimmed();
    if (title.isEmpty())
        return reject(titleEdit);
    item.title = title;

    const QString type = StripXmlForbidden(typeCombo->currentText()).trimmed();
    if (type.isEmpty())
        return reject(typeCombo);
    item.type = type;

    item.count = CountMode(std::clamp(countCombo->currentIndex(), 0, int(CountMode::Milestone)));

    // Each number is checked whole before it goes into its 16-bit field. Counting from a
    // first day needs its year, as a one-off date does; a lunar date comes every year.
    const bool yearly = DayCounter::Recurs(item) && item.count == CountMode::Down;
    const int year = LeadingInt(yearEdit->text(), LeadingBlanks::Unicode);
    if (year >= MIN_YEAR && year <= MAX_YEAR)
        item.year = quint16(year);
    else if (!yearly)
        return reject(yearEdit);
    else
        item.year = 0;

    const int month = LeadingInt(monthCombo->currentText(), LeadingBlanks::Unicode);
    if (month < 1 || month > 12)
        return reject(monthCombo);
    item.month = quint16(month);

    const int day = LeadingInt(dayCombo->currentText(), LeadingBlanks::Unicode);
    if (day < 1 || day > 31)
        return reject(dayCombo);
    // A lunar month has 29 or 30 days. A solar day must exist: in its own year for a date
    // that happens once (a first day counted from is one), in some year for a yearly one
    // (2/29 then comes round on 3/1 of a common year).
    if (item.lunar && day > 30)
        return reject(dayCombo, tr(LUNAR_DAY_REJECTED_TEXT));
    if (!item.lunar && day > QDate(yearly ? LEAP_YEAR : item.year, month, 1).daysInMonth()) {
        return reject(dayCombo, yearly ? tr("%1월에는 %2일이 없습니다.").arg(month).arg(day)
                                       : tr("%1년 %2월에는 %3일이 없습니다.")
                                             .arg(item.year)
                                             .arg(month)
                                             .arg(day));
    }
    item.day = quint16(day);

    if (alarmCheck->isChecked()) {
        const QDate date = alarmDatePicker->date();
        item.alarmDate = date.year() * 10000 + date.month() * 100 + date.day();
        const std::optional<int> time = ParseAlarmTime(alarmTimeCombo->currentText());
        if (!time)
            return reject(alarmTimeCombo, tr(ALARM_TIME_REJECTED_TEXT));
        item.alarmTime = *time;
        item.alarm = true;
    } else {
        item.alarmDate = 0;
        item.alarmTime = 0;
        item.alarm = false;
    }

    const QString memo = StripXmlForbidden(memoEdit->toPlainText());
    if (!memo.isEmpty())
        item.memo = memo;

    record = item;
    return true;
}

void CDDayEditWnd::OnCommand(int id)
{
    if (!edits || !store)
        return;
    switch (id) {
    case OK_BUTTON_ID:
        ConfirmInput();
        break;
    case CANCEL_BUTTON_ID:
        emit closed(EditResult::Cancelled);
        break;
    case DELETE_BUTTON_ID:
        AskDelete();
        break;
    default:
        break;
    }
}

// closed() is said last: its receiver may dispose of this window.
void CDDayEditWnd::ConfirmInput()
{
    DDayItem record;
    QString problem;
    if (!ReadInput(record, &problem)) {
        ShowMessageBox(this, problem, QGuiApplication::applicationDisplayName(), QMessageBox::Ok);
        return;
    }
    if (mode == ModeEdit) {
        // What a newer version stored on the record goes on with it.
        // So do the reminders after the first, which this window does not show.
        if (const std::optional<DDayItem> stored = store->FindItem(editId)) {
            record.extraAttributes = stored->extraAttributes;
            record.reminders = stored->reminders;
        }
        if (!edits->Change(editId, record)) {
            // The record went away while it was open: what was typed is kept as a new one,
            // never written over another record.
            edits->Add(record);
            ShowMessageBox(this, tr(VANISHED_TEXT), QGuiApplication::applicationDisplayName(),
                           QMessageBox::Ok);
            emit closed(EditResult::Added);
            return;
        }
        emit closed(EditResult::Updated);
    } else {
        edits->Add(record);
        emit closed(EditResult::Added);
    }
}

void CDDayEditWnd::AskDelete()
{
    // A new record has nothing to delete; the hidden button can still be pressed by key.
    if (mode != ModeEdit)
        return;
    // Gone already while it was open: nothing left to ask about or to delete, and a version
    // changed elsewhere is not ours to delete unseen.
    const std::optional<DDayItem> shown = store->FindItem(editId);
    if (!shown) {
        const QPointer<CDDayEditWnd> self(this);
        ShowMessageBox(this, tr(VANISHED_DELETE_TEXT), QGuiApplication::applicationDisplayName(),
                       QMessageBox::Ok);
        if (self)
            emit closed(EditResult::Cancelled);
        return;
    }
    const QPointer<CDDayEditWnd> self(this);
    const bool yes = AskToDelete(this, shown->title);
    // The panel may have closed the editor while the question was open.
    // "아니요" goes back to the form as it was, with what was typed.
    if (!self || !edits || !yes)
        return;
    edits->Remove(editId);
    emit closed(EditResult::Deleted);
}

void CDDayEditWnd::OnYearChanged(const QString& text)
{
    if (text.size() < YEAR_ADVANCE_CHARS)
        return;
    const int year = LeadingInt(text, LeadingBlanks::Unicode);
    if (year >= MIN_YEAR && year <= MAX_YEAR)
        AdvanceTo(monthCombo);
    else
        yearEdit->clear();
}

void CDDayEditWnd::AdvanceTypedNumber(QComboBox* box, const QString& text, int longest,
                                      QWidget* next, bool complete)
{
    const int value = LeadingInt(text, LeadingBlanks::Unicode);
    const bool whole = complete || text.size() >= NUMBER_ADVANCE_CHARS
                       || (text.size() == 1 && text[0].isDigit() && value * 10 > longest);
    if (!whole)
        return;
    if (value >= 1 && value <= box->count()) {
        ShowInCombo(box, QString::number(value));
        AdvanceTo(next);
    } else {
        box->clearEditText();
    }
}

int CDDayEditWnd::LongestDay() const
{
    if (lunarRadio->isChecked())
        return LUNAR_LONGEST_DAY;
    const int month = LeadingInt(monthCombo->currentText(), LeadingBlanks::Unicode);
    return month >= 1 && month <= LAST_MONTH ? QDate(LEAP_YEAR, month, 1).daysInMonth() : 31;
}

void CDDayEditWnd::AdvanceTo(QWidget* next)
{
    next->setFocus(Qt::TabFocusReason);
    advancedTo = next;
}

bool CDDayEditWnd::CompleteDateBox(QWidget* box)
{
    if (box == yearEdit) {
        const int year = LeadingInt(yearEdit->text(), LeadingBlanks::Unicode);
        if (year >= MIN_YEAR && year <= MAX_YEAR)
            AdvanceTo(monthCombo);
    } else if (box == monthCombo) {
        if (!monthCombo->currentText().isEmpty())
            AdvanceTypedNumber(monthCombo, monthCombo->currentText(), LAST_MONTH, dayCombo, true);
    } else if (box == dayCombo) {
        if (!dayCombo->currentText().isEmpty())
            AdvanceTypedNumber(dayCombo, dayCombo->currentText(), LongestDay(), solarRadio, true);
    } else {
        return false;
    }
    return true;
}

void CDDayEditWnd::FinishComposing()
{
    if (composing.isEmpty() || !composingIn || composingIn != QApplication::focusWidget())
        return;
    QInputMethodEvent finished;
    finished.setCommitString(std::exchange(composing, QString()));
    QCoreApplication::sendEvent(composingIn, &finished);
    // The input method's own composition is done with: it must not land in the next box.
    QGuiApplication::inputMethod()->reset();
}

void CDDayEditWnd::ShowRepeatFor(bool lunar)
{
    if (lunar) {
        solarRepeat = repeatCheck->isChecked();
        repeatCheck->setChecked(true);
        repeatCheck->setToolTip(tr("음력 기념일은 매년 돌아옵니다"));
    } else {
        repeatCheck->setChecked(solarRepeat);
        repeatCheck->setToolTip(QString());
    }
    repeatCheck->setEnabled(!lunar);
}

bool CDDayEditWnd::RepeatValue() const
{
    // What a lunar record stores stays what it was: the ticked box only says how it counts.
    return lunarRadio->isChecked() ? solarRepeat : repeatCheck->isChecked();
}

std::array<QWidget*, 18> CDDayEditWnd::FocusCycle() const
{
    // Every control, in reading order: by line, left to right.
    return {titleEdit,        yearEdit,   monthCombo, dayCombo,     solarRadio,
            lunarRadio,       leapCheck,  repeatCheck, typeCombo,   countCombo,
            alarmCheck,       alarmDatePicker, alarmTimeCombo, alarmOffsetCombo,
            memoEdit,         okButton,   cancelButton, deleteButton};
}

int CDDayEditWnd::CycleIndexOf(const QWidget* focus) const
{
    if (!focus || !titleEdit)
        return -1;
    const auto cycle = FocusCycle();
    for (size_t i = 0; i < cycle.size(); ++i) {
        if (cycle[i] == focus || cycle[i]->isAncestorOf(focus))
            return int(i);
    }
    return -1;
}

bool CDDayEditWnd::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return QWidget::focusNextPrevChild(next);
    const int at = CycleIndexOf(focus);
    // Controls outside the cycle keep the focus; Qt's own chain must not move it either.
    if (at < 0)
        return true;
    // A hidden member (the delete button of a new record) can take no focus in Qt; stepping
    // onto it would make that key do nothing, so the step goes on to the next shown one.
    const auto cycle = FocusCycle();
    const int count = int(cycle.size());
    for (int step = 1; step < count; ++step) {
        QWidget* target = cycle[(at + (next ? step : count - step)) % count];
        if (!target->isHidden() && target->isEnabled()) {
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}

bool CDDayEditWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        const int code = key->key();
        const bool tab = code == Qt::Key_Tab || code == Qt::Key_Backtab;
        const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
        const bool separator = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                               && key->text().size() == 1 && DATE_SEPARATORS.contains(key->text());
        // Whoever types "1960", Tab, "2", Tab, "12" lands where the Tabs were meant: the box
        // typed full has moved on already.
        const bool modifierOnly = code == Qt::Key_Shift || code == Qt::Key_Control
                                  || code == Qt::Key_Alt || code == Qt::Key_Meta;
        if (advancedTo && !modifierOnly) {
            const QPointer<QWidget> arrived = std::exchange(advancedTo, nullptr);
            const bool onwards = (code == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier))
                                 || enter || separator;
            if (onwards && arrived && focus && (focus == arrived || arrived->isAncestorOf(focus)))
                return true;
        }
        if (separator && focus && CompleteDateBox(focus))
            return true;
        if (tab || enter)
            FinishComposing();
        // Tab leaves the date box from any of its parts and the memo without typing a tab:
        // one step of the cycle from every control.
        if (tab && !(key->modifiers() & Qt::ControlModifier) && CycleIndexOf(focus) >= 0) {
            focusNextPrevChild(code == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // As "취소"; an open drop-down or calendar takes its own Escape before this.
            QMetaObject::invokeMethod(
                this, [this] { OnCommand(CANCEL_BUTTON_ID); }, Qt::QueuedConnection);
            return true;
        }
        if (enter) {
            if (focus && (focus == typeCombo || typeCombo->isAncestorOf(focus))) {
                // Posted, so the key is done with before the form may be closed.
                QMetaObject::invokeMethod(
                    this, [this] { OnCommand(OK_BUTTON_ID); }, Qt::QueuedConnection);
                return true;
            }
            // Enter moves on, but in the memo it starts a new line.
            if (CycleIndexOf(focus) >= 0 && focus != memoEdit && !memoEdit->isAncestorOf(focus)) {
                focusNextPrevChild(true);
                return true;
            }
        }
    } else if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        composing = input->preeditString();
        composingIn = watched;
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == advancedTo)
            advancedTo = nullptr;
        // Leaving, the box finishes or drops what was composed in it itself.
        if (watched == composingIn)
            composing.clear();
    } else if (event->type() == QEvent::FocusIn && (watched == titleEdit || watched == yearEdit)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        edit->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

void CDDayEditWnd::paintEvent(QPaintEvent*)
{
    GraphicsFromDC painter(this);
    painter.fillRect(rect(), bkBrush);

    // The caption band grows with the text: drawn at the design's size, scaled.
    const qreal scale = look.FontScale();
    const QString caption = mode == ModeEdit ? tr("기념일 편집") : tr("기념일 추가");
    painter.save();
    painter.scale(scale, scale);
    const QRect band(0, 0, qCeil(width() / scale), CAPTION_HEIGHT);
    if (look.highContrast) {
        painter.fillRect(band, QColor::fromRgba(CONTRAST_TEXT_COLOR));
        DrawFrameRect(painter, band, CONTRAST_BACK_COLOR);
        DrawCenteredText(painter, band, caption, CONTRAST_BACK_COLOR, CAPTION_TEXT_POINTS);
    } else {
        CRectBtn captionButton;
        captionButton.AddButton(CAPTION_BUTTON_ID, caption);
        captionButton.SetButtonRect(CAPTION_BUTTON_ID, band);
        captionButton.DrawAll(painter);
    }
    painter.restore();

    if (!yearEdit || !solarRadio || !titleEdit)
        return;
    // Around the two date lines, across the form.
    const QRect year = yearEdit->geometry();
    const QRect solar = solarRadio->geometry();
    const QRect title = titleEdit->geometry();
    const int left = year.x() - qRound(DATE_FRAME_LEFT * scale);
    const int top = year.y() - qRound(DATE_FRAME_TOP * scale);
    const int right = title.x() + title.width();
    const int bottom = solar.y() + solar.height() + qRound(DATE_FRAME_BOTTOM * scale);
    DrawFrameRect(painter, QRect(left, top, right - left, bottom - top),
                  look.highContrast ? CONTRAST_TEXT_COLOR : DATE_FRAME_COLOR);
}
