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
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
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
constexpr int MONTH_ADVANCE_CHARS = 2;
constexpr int DEFAULT_ALARM_HOUR_MINUTE = 900;
// Any leap year: every month at its longest, as a yearly date may be.
constexpr int LEAP_YEAR = 2000;

// The fixed places of the form; they do not follow the window's size.
const QRect TITLE_RECT(90, 50, 190, 23);
const QRect YEAR_RECT(20, 90, 40, 23);
const QRect MONTH_RECT(80, 90, 40, 23);
const QRect DAY_RECT(140, 90, 40, 23);
const QRect SOLAR_RECT(20, 120, 50, 23);
const QRect LUNAR_RECT(80, 120, 50, 23);
const QRect LEAP_RECT(135, 120, 55, 23);
const QRect REPEAT_RECT(200, 120, 50, 23);
const QRect TYPE_RECT(90, 160, 90, 25);
const QRect COUNT_RECT(185, 160, 95, 25);
const QRect ALARM_RECT(20, 190, 60, 25);
const QRect ALARM_DATE_RECT(90, 190, 100, 25);
const QRect ALARM_TIME_RECT(200, 190, 80, 25);
const QRect ALARM_OFFSET_LABEL_RECT(90, 218, 105, 22);
const QRect ALARM_OFFSET_COMBO_RECT(200, 218, 80, 22);
const QRect MEMO_RECT(20, 243, 250, 50);
const QRect OK_RECT(20, 308, 60, 25);
const QRect CANCEL_RECT(90, 308, 60, 25);
const QRect DELETE_RECT(160, 308, 60, 25);

constexpr int DATE_FRAME_RIGHT = 280; // exclusive
constexpr int SUFFIX_WIDTH = 20;
constexpr int DATE_CHOICE_GAP = 2;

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

} // namespace

CDDayEditWnd::CDDayEditWnd(QWidget* parent)
    : QWidget(parent), font(CreateUiFont(-12)), bkBrush(QColor::fromRgb(BACK_COLOR))
{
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
    Layout();
    FillControls();
    titleEdit->setFocus();
}

void CDDayEditWnd::CreateControls()
{
    auto place = [this](QWidget* control, int id) {
        control->setObjectName(QString::number(id));
        SetControlFont(control, &font);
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
    countCombo->view()->setMinimumWidth(countCombo->view()->sizeHintForColumn(0) + 8);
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

    // The form's labels, each bound to its field: a screen reader names the field by it.
    const QFontMetrics metrics(font);
    const auto label = [this](const QString& text, QWidget* field, const QRect& cell,
                              Qt::Alignment alignment) {
        auto* shown = new QLabel(text, this);
        shown->setFont(font);
        QPalette black = shown->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        shown->setPalette(black);
        shown->setAlignment(alignment | Qt::AlignVCenter);
        shown->setBuddy(field);
        shown->setGeometry(cell);
    };
    const auto before = [&](const QString& text, QWidget* field, int top, int bottom) {
        label(text, field, QRect(20, top, metrics.horizontalAdvance(text), bottom - top),
              Qt::AlignHCenter);
    };
    before(tr("타이틀"), titleEdit, 50, 50 + metrics.height());
    before(tr("기념일종류"), typeCombo, 160, 185);
    before(tr("메모"), memoEdit, 220, 245);
    const auto after = [&](const QString& text, QWidget* field, const QRect& at) {
        label(text, field, QRect(at.x() + at.width() + 1, at.y(), SUFFIX_WIDTH, at.height()),
              Qt::AlignLeft);
    };
    after(tr("년", "after the year field"), yearEdit, YEAR_RECT);
    after(tr("월", "after the month field"), monthCombo, MONTH_RECT);
    after(tr("일", "after the day field"), dayCombo, DAY_RECT);
    // The boxes without a label of their own are named (and described, for the readers that
    // give a drop-down's text as its name).
    for (const auto& [field, name] : {std::pair<QWidget*, QString>(countCombo, tr("세는 방식")),
                                      {alarmDatePicker, tr("알림 날짜")},
                                      {alarmTimeCombo, tr("알림 시간")},
                                      {alarmOffsetCombo, tr("미리 알림")}}) {
        field->setAccessibleName(name);
        field->setAccessibleDescription(name);
    }

    // Only a lunar date can lie in a leap month.
    connect(lunarRadio, &QRadioButton::toggled, leapCheck, &QCheckBox::setEnabled);
    connect(yearEdit, &QLineEdit::textChanged, this, &CDDayEditWnd::OnYearChanged);
    connect(monthCombo->lineEdit(), &QLineEdit::textEdited, this, &CDDayEditWnd::OnMonthEdited);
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
    connect(alarmCheck, &QCheckBox::toggled, this, update);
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

void CDDayEditWnd::Layout()
{
    titleEdit->setGeometry(TITLE_RECT);
    yearEdit->setGeometry(YEAR_RECT);
    monthCombo->setGeometry(MONTH_RECT);
    dayCombo->setGeometry(DAY_RECT);
    // The date line's choices keep their places unless their texts (English ones) need more
    // room: then each is as wide as its text and moves right after the one before it.
    int right = 0;
    for (const auto& [control, place] :
         {std::pair<QWidget*, QRect>(solarRadio, SOLAR_RECT), {lunarRadio, LUNAR_RECT},
          {leapCheck, LEAP_RECT}, {repeatCheck, REPEAT_RECT}}) {
        QRect at = place;
        at.setWidth(std::max(place.width(), control->sizeHint().width()));
        at.moveLeft(std::max(place.x(), right + DATE_CHOICE_GAP));
        control->setGeometry(at);
        right = at.x() + at.width();
    }
    typeCombo->setGeometry(TYPE_RECT);
    countCombo->setGeometry(COUNT_RECT);
    alarmCheck->setGeometry(ALARM_RECT);
    alarmDatePicker->setGeometry(ALARM_DATE_RECT);
    alarmTimeCombo->setGeometry(ALARM_TIME_RECT);
    alarmOffsetLabel->setGeometry(ALARM_OFFSET_LABEL_RECT);
    alarmOffsetCombo->setGeometry(ALARM_OFFSET_COMBO_RECT);
    memoEdit->setGeometry(MEMO_RECT);
    okButton->setGeometry(OK_RECT);
    cancelButton->setGeometry(CANCEL_RECT);
    deleteButton->setGeometry(DELETE_RECT);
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
    if (!item)
        return;

    titleEdit->setText(item->title);
    ShowInCombo(typeCombo, item->type);
    if (item->lunar)
        lunarRadio->setChecked(true);
    leapCheck->setChecked(item->leap);
    countCombo->setCurrentIndex(int(item->count));
    if (!item->repeat)
        repeatCheck->setChecked(false);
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
    UpdateAlarmOffsetText();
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
    draft.repeat = repeatCheck->isChecked();
    draft.count = CountMode(std::clamp(countCombo->currentIndex(), 0, int(CountMode::Milestone)));
    draft.alarm = alarmCheck->isChecked();
    draft.alarmDate = AlarmDateValue(alarmDatePicker->date());
    return draft;
}

void CDDayEditWnd::UpdateAlarmOffsetText()
{
    if (!alarmOffsetLabel)
        return;
    const bool on = alarmCheck->isChecked();
    alarmOffsetCombo->setEnabled(on);
    alarmOffsetLabel->setText(on && store ? AlarmOffsetText(Draft(), store->Counter()) : QString());
}

void CDDayEditWnd::OnAlarmOffsetChosen(int index)
{
    // The first entry is the box's caption; it is shown again once a choice is made.
    const QSignalBlocker blocker(alarmOffsetCombo);
    alarmOffsetCombo->setCurrentIndex(0);
    if (index < 1 || index > int(ALARM_OFFSET_CHOICES.size()) || !store)
        return;
    const QDate date = AlarmDateForOffset(Draft(), store->Counter(), store->Today(),
                                          ALARM_OFFSET_CHOICES[size_t(index - 1)]);
    if (!date.isValid()) {
        alarmOffsetLabel->setText(tr("날짜를 먼저 넣어 주세요"));
        return;
    }
    alarmDatePicker->setDate(date);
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
    item.repeat = repeatCheck->isChecked();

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
    // first day needs its year, as a one-off date does.
    const bool yearly = item.repeat && item.count == CountMode::Down;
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

    item.lunar = !solarRadio->isChecked();
    item.leap = item.lunar && leapCheck->isChecked();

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
        if (const std::optional<DDayItem> stored = store->FindItem(editId))
            record.extraAttributes = stored->extraAttributes;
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
        monthCombo->setFocus();
    else
        yearEdit->clear();
}

void CDDayEditWnd::OnMonthEdited(const QString& text)
{
    if (text.size() < MONTH_ADVANCE_CHARS)
        return;
    const int month = LeadingInt(text, LeadingBlanks::Unicode);
    if (month >= 1 && month <= 12) {
        ShowInCombo(monthCombo, QString::number(month));
        dayCombo->setFocus();
    } else {
        monthCombo->clearEditText();
    }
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
        // Tab leaves the date box from any of its parts and the memo without typing a tab:
        // one step of the cycle from every control.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & Qt::ControlModifier)
            && CycleIndexOf(QApplication::focusWidget()) >= 0) {
            focusNextPrevChild(key->key() == Qt::Key_Tab
                               && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // As "취소"; an open drop-down or calendar takes its own Escape before this.
            QMetaObject::invokeMethod(
                this, [this] { OnCommand(CANCEL_BUTTON_ID); }, Qt::QueuedConnection);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QWidget* focus = QApplication::focusWidget();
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

    CRectBtn caption;
    caption.AddButton(CAPTION_BUTTON_ID, mode == ModeEdit ? tr("기념일 편집") : tr("기념일 추가"));
    caption.SetButtonRect(CAPTION_BUTTON_ID, QRect(0, 0, width(), CAPTION_HEIGHT));
    caption.DrawAll(painter);

    if (!yearEdit || !solarRadio || !repeatCheck)
        return;

    const QRect year = yearEdit->geometry();
    const QRect solar = solarRadio->geometry();
    const int left = year.x() - 10;
    const int top = year.y() - 10;
    const int bottom = solar.y() + solar.height() + 5;
    // Around the date line's choices also where longer texts took more room.
    const QRect repeat = repeatCheck->geometry();
    const int right = std::max(DATE_FRAME_RIGHT, repeat.x() + repeat.width() + 2);
    DrawFrameRect(painter, QRect(left, top, right - left, bottom - top), DATE_FRAME_COLOR);
}
