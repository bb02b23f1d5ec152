// CDDayEditWnd: the form laid over the list in which one anniversary is added, changed or
// deleted; it hands each edit to whoever holds the records (IPlanEdits) and says how it ended
// (closed()).
#pragma once

#include "Drawing.h"
#include "Look.h"

#include <QBrush>
#include <QFont>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class CDataMgr;
class QCheckBox;
class QDate;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
struct DDayItem;

class IPlanEdits;

// How an edit ended.
enum class EditResult { Cancelled, Updated, Added, Deleted };
enum EditMode : int { ModeEdit = 0, ModeAdd = 1 };

class CDDayEditWnd : public QWidget
{
    Q_OBJECT

public:
    // Control ids. Every control's objectName is its id in decimal ("200" to "214").
    static constexpr int TITLE_EDIT_ID = 200;
    static constexpr int YEAR_EDIT_ID = 201;
    static constexpr int MONTH_COMBO_ID = 202;
    static constexpr int DAY_COMBO_ID = 203;
    static constexpr int SOLAR_RADIO_ID = 204;
    static constexpr int LUNAR_RADIO_ID = 205;
    static constexpr int TYPE_COMBO_ID = 206;
    static constexpr int MEMO_EDIT_ID = 207;
    static constexpr int REPEAT_CHECK_ID = 208;
    static constexpr int ALARM_CHECK_ID = 209;
    static constexpr int ALARM_DATE_PICKER_ID = 210;
    static constexpr int ALARM_TIME_COMBO_ID = 211;
    static constexpr int OK_BUTTON_ID = 212;
    static constexpr int CANCEL_BUTTON_ID = 213;
    static constexpr int DELETE_BUTTON_ID = 214;
    static constexpr int LEAP_CHECK_ID = 215;
    static constexpr int COUNT_COMBO_ID = 216;
    static constexpr int ALARM_OFFSET_LABEL_ID = 217;
    static constexpr int ALARM_OFFSET_COMBO_ID = 218;
    // The quick choices of the alarm offset box after its caption: days before the date.
    static constexpr std::array<int, 4> ALARM_OFFSET_CHOICES = {0, 1, 3, 7};

    // The caption band's height at text scale 1; it grows with the text.
    static constexpr int CAPTION_HEIGHT = 30;
    static constexpr QRgb BACK_COLOR = FORM_BACK_COLOR;
    static constexpr QRgb DATE_FRAME_COLOR = 0xFF4682B4;
    // High contrast: black on white throughout, disabled texts a dark grey that still reads.
    static constexpr QRgb CONTRAST_BACK_COLOR = 0xFFFFFFFF;
    static constexpr QRgb CONTRAST_TEXT_COLOR = 0xFF000000;
    static constexpr QRgb CONTRAST_DISABLED_TEXT_COLOR = 0xFF595959;
    static constexpr QRgb CONTRAST_HIGHLIGHT_COLOR = 0xFF00306E;
    static constexpr int CAPTION_BUTTON_ID = 8;

    // Makes the font and the background brush; the controls are made by Create().
    explicit CDDayEditWnd(QWidget* parent = nullptr);
    ~CDDayEditWnd() override;

    CDDayEditWnd(const CDDayEditWnd&) = delete;
    CDDayEditWnd& operator=(const CDDayEditWnd&) = delete;

    // The four inputs, set before Create(): the store it reads, who takes its edits, the
    // mode and the record. Without either it does nothing.
    void SetStore(const CDataMgr* shown, IPlanEdits* taker)
    {
        store = shown;
        edits = taker;
    }
    const CDataMgr* Store() const { return store; }
    IPlanEdits* Edits() const { return edits; }
    int mode = ModeAdd;
    // The record being edited (CDataMgr record id), held whatever re-sorts the view meanwhile.
    void SetEditId(quint32 id) { editId = id; }
    quint32 EditId() const { return editId; }

    // Builds the controls and the layout that places them, fills them and puts the focus in
    // the title box. Once per object.
    void Create();

    // Colours and text size: the fonts grow by look.FontScale() and the form with them; high
    // contrast paints black on white. Before or after Create(). The form's least size is
    // minimumSizeHint().
    void SetLook(const PanelLook& look);
    const PanelLook& Look() const { return look; }

    // The category, month, day and time lists, the defaults of a new record, then the record
    // editId names when the store still holds it.
    void FillControls();
    // Reads the form into `record`; false, with the focus on the first offending control and
    // what is wrong with it in `problem` (the text to tell the user), when the input is
    // rejected.
    bool ReadInput(DDayItem& record, QString* problem = nullptr);
    // The push buttons' commands: OK_BUTTON_ID, CANCEL_BUTTON_ID, DELETE_BUTTON_ID.
    void OnCommand(int id);

    QFont font;
    QBrush bkBrush;

signals:
    // The edit ended (the record handed over, or not): said last, so that a receiver may
    // dispose of the editor (later, not inside the call).
    void closed(EditResult result);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // The grid the controls are placed in; its sizes come from ApplyLook().
    void BuildLayout();
    // Fonts, colours and the form's sizes for `look`.
    void ApplyLook();
    void OnYearChanged(const QString& text);
    // The record as the form stands, read leniently (nothing rejected): for what its alarm
    // date means.
    DDayItem Draft() const;
    void UpdateAlarmOffsetText();
    void OnAlarmOffsetChosen(int index);
    // A number typed into the month or day box is whole at two digits, or at one that no
    // second digit could keep within `longest` (a day of 4, a month of 2): then a number of
    // the box's list is shown as its entry and the focus moves on to `next`, any other is
    // cleared. `complete` takes the text as whole as it stands (a separator was typed).
    void AdvanceTypedNumber(QComboBox* box, const QString& text, int longest, QWidget* next,
                            bool complete = false);
    // The longest day the day box may hold for the month shown (any year's, a lunar 30th).
    int LongestDay() const;
    // Moves the focus on after a box was typed full: a Tab, Enter or separator pressed next,
    // before anything else is typed there, only confirms that and moves no further.
    void AdvanceTo(QWidget* next);
    // A separator typed into the year, month or day box ends that number.
    bool CompleteDateBox(QWidget* box);
    // 반복 for a lunar date: ticked and fixed, as such a date comes every year; back to what
    // it held for a solar date when 양력 is chosen again.
    void ShowRepeatFor(bool lunar);
    // The record's repeat as the form holds it: the box, or for a lunar date what the box held.
    bool RepeatValue() const;
    // The alarm's date, time and reminder choice take input only while 알림 is ticked.
    void UpdateAlarmControls();
    // A syllable still being composed by the input method goes into its box before the key
    // that leaves the box does anything (some input methods hand the form Enter first).
    void FinishComposing();
    // The controls that Tab, Shift+Tab and Enter walk through, in both modes.
    std::array<QWidget*, 18> FocusCycle() const;
    // The cycle member that is or holds the focus widget, or -1.
    int CycleIndexOf(const QWidget* focus) const;
    void ConfirmInput();
    void AskDelete();

    QLineEdit* titleEdit = nullptr;
    QLineEdit* yearEdit = nullptr;
    QComboBox* monthCombo = nullptr;
    QComboBox* dayCombo = nullptr;
    QRadioButton* solarRadio = nullptr;
    QRadioButton* lunarRadio = nullptr;
    QCheckBox* repeatCheck = nullptr;
    QCheckBox* leapCheck = nullptr;
    QComboBox* countCombo = nullptr;
    QComboBox* typeCombo = nullptr;
    QPlainTextEdit* memoEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QCheckBox* alarmCheck = nullptr;
    QDateEdit* alarmDatePicker = nullptr;
    QComboBox* alarmTimeCombo = nullptr;
    QLabel* alarmOffsetLabel = nullptr;
    QComboBox* alarmOffsetCombo = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* typeLabel = nullptr;
    QLabel* memoLabel = nullptr;
    std::array<QLabel*, 3> dateSuffixes{};
    QGridLayout* form = nullptr;
    QBoxLayout* dateBlock = nullptr;
    QBoxLayout* choiceLine = nullptr;
    QBoxLayout* buttonLine = nullptr;
    // The box the focus was moved to after the one before was typed full.
    QPointer<QWidget> advancedTo;
    // What the input method is composing, and in which control.
    QString composing;
    QPointer<QObject> composingIn;
    // What 반복 held for a solar date while a lunar one shows it ticked.
    bool solarRepeat = true;
    PanelLook look;
    const CDataMgr* store = nullptr;
    IPlanEdits* edits = nullptr;
    quint32 editId = 0;
};
