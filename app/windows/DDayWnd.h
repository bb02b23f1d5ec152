// CDDayWnd: the program's visible window — a frameless, semi-transparent tool panel with a
// caption of five drawn buttons, the anniversary list in its body and the settings page. It
// shows what its CPlanKeeper holds and tells it what the user did; its CPanelWindow places,
// folds, pins and raises it.
#pragma once

#include "DDayList.h"
#include "PanelWindow.h"
#include "PlanKeeper.h"
#include "RectBtn.h"
#include "SettingWnd.h"
#include "TrayIcon.h"

#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class AppSettings;
class QMenu;

class CDDayWnd : public QWidget, public ISettingSink, public ITraySink
{
    Q_OBJECT

public:
    // Shows the panel in front, unfolded: a second start and the tray's click ask for this.
    Q_INVOKABLE void BringForward();

    static constexpr int CLOSE_BUTTON_ID = 1;
    static constexpr int PIN_BUTTON_ID = 2;
    static constexpr int SETTING_BUTTON_ID = 3;
    static constexpr int NEW_BUTTON_ID = 4;
    static constexpr int FILTER_BUTTON_ID = 6;

    static constexpr int CAPTION_HEIGHT = 22;
    static constexpr int MARGIN = 5;
    static constexpr int GRIP_SIZE = 5;
    static constexpr QRect FIRST_RUN_RECT = QRect(300, 50, 300, 340);
    static constexpr QSize MINI_SIZE = QSize(200, 22);
    static constexpr QSize EXPANDED_SIZE = QSize(300, 340);
    static constexpr int TRANSPARENCY_CEILING = 95;

    static constexpr int MENU_ALL_COMMAND = 100;
    static constexpr int MENU_FIRST_TYPE_COMMAND = 101;

    static constexpr QRgb BACKGROUND_TOP = 0xFF808080;
    static constexpr QRgb BACKGROUND_BOTTOM = 0xFF000000;
    static constexpr QRgb FRAME_COLOR = 0xFFC0C080;
    static constexpr QRgb GRIP_COLOR = 0xFFF5F5F5;
    // High contrast: a black panel, white frame, grip and caption text.
    static constexpr QRgb CONTRAST_BACKGROUND = 0xFF000000;
    static constexpr QRgb CONTRAST_LINE = 0xFFFFFFFF;

    static inline const QString PINNED_TEXT = QStringLiteral("△");
    static inline const QString UNPINNED_TEXT = QStringLiteral("▽");
    // The pin's tip where the window system keeps no window on top (Wayland).
    static inline const char* const NO_TOP_TIP =
        QT_TRANSLATE_NOOP("CDDayWnd", "이 데스크톱에서는 항상 위에 둘 수 없습니다");

    // Shows the records `keeper` holds; the keeper must outlive the panel. Nothing is read
    // before Create().
    explicit CDDayWnd(CPlanKeeper& keeper);
    ~CDDayWnd() override;

    // Starts the keeper (the settings and the plan read), applies z-order, pin, transparency
    // and the saved placement (CPanelWindow::Place()). Does not show the panel.
    void Create();

    // The editor opened over the list, or closed.
    void OnEditorOpened();
    void OnEditorClosed();
    // Shows what `keeper` tells in message boxes over `window` (on their own while it is
    // null): the panel does this for its keeper, a test of a keeper without a panel too.
    static void ShowWhatIsTold(CPlanKeeper& keeper, QWidget* window);
    // Applies a transparency percent, capped at the ceiling; below 0 counts as 0.
    void OnTransparencyChanged(int value) override;
    void OnSettingClosed() override;
    // Keeps the look in the settings and paints the panel in it: list, caption and page.
    void OnLookChanged(const PanelLook& look) override;

    void OnTrayShow() override;
    void OnTrayNewRecord() override;
    void OnTraySettings() override;
    void OnTrayStayOnTop(bool on) override;
    void OnTrayQuit() override;
    // How "종료" in the tray ends the program (the frame's way, which also ends open menus
    // and message boxes); without one the panel closes.
    void SetEndProgram(std::function<void()> end) { endProgram = std::move(end); }
    // The tray icon while the option is on, else null.
    CTrayIcon* Tray() const { return tray.get(); }

    // The category menu as the filter button shows it; each action applies its command when
    // triggered.
    std::unique_ptr<QMenu> BuildCategoryMenu();
    // 0 = dismissed, MENU_ALL_COMMAND = no filter, MENU_FIRST_TYPE_COMMAND + n = the n-th
    // category in sorted order.
    void ApplyMenuCommand(int command);

    // What the caption would show: the rectangle of each button for a client width.
    static QRect CaptionButtonRect(int id, int clientWidth);
    // The key of caption button `id` (Ctrl+N, Ctrl+, Ctrl+F, Ctrl+T, Ctrl+Q), what the button
    // is called, for its tip and a screen reader, and what it does, for a screen reader.
    static QKeySequence CaptionButtonKey(int id);
    QString CaptionButtonName(int id) const;
    QString CaptionButtonDescription(int id) const;
    // What a screen reader says of the panel itself: the category shown.
    QString AccessibleDescription() const;
    // How the caption buttons are painted in the look in force, and the caption text's size.
    ButtonStyle CaptionStyle() const;
    int CaptionTextPoints() const;
    // What a press on caption button `id` does (its key's, a screen reader's), a menu opening
    // at `menuAt`; false when the press may go on to drag the panel (or hit no button).
    bool PressCaptionButton(int id, const QPoint& menuAt);
    bool InResizeGrip(const QPoint& point) const;

    bool IsSettingOpen() const { return !settingWnd.isHidden(); }
    // The applied alpha, 0..255.
    int Alpha() const { return alpha; }

    CDDayList& List() { return list; }
    CSettingWnd& SettingWnd() { return settingWnd; }
    CPanelWindow& PanelWindow() { return panelWindow; }
    const CRectBtn& Buttons() const { return buttons; }
    // The category name the caption shows while a filter is on, elided to the room left of
    // the buttons; empty when no filter is on.
    QString CaptionFilterText() const;
    QRect CaptionTextRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void LayoutChildren();
    void ApplyLook();
    // The filter changed: the caption says it, and a screen reader is told.
    void ShowFilter();
    // Keys go on to what is seen: the open editor, else the list.
    void FocusTheBody();
    // "새 기념일 (Ctrl+N)"; empty for no button.
    QString CaptionButtonTip(int id) const;
    void OnCloseButton();
    void OnPinButton();
    void OpenSettingPage();
    void TurnFilterOffWhenItsCategoryIsGone();
    // The records changed under the list (outside change, merge): show what is there now.
    void AfterRecordsChanged();
    // A reminder was clicked: the panel comes forward with its record in the editor.
    void OpenRemindedRecord(const DDayItem& record);
    // The tray icon made or dropped as the option says, then brought up to date.
    void ApplyTrayOption();
    // The tray's "항상 위" as the pin is now.
    void UpdateTray();
    // The tray tooltip names the soonest records.
    void ShowSoonest();
    // A press that a child (list, settings page) let through is not a press on the panel.
    bool IsOnChild(const QPoint& point) const;

    CPlanKeeper& keeper;
    AppSettings& settings;
    CDataMgr& store; // the keeper's: what the list shows
    QRect listRect;
    CDDayList list;
    CSettingWnd settingWnd;
    CRectBtn buttons;
    int alpha = 255;
    CPanelWindow panelWindow;
    std::unique_ptr<CTrayIcon> tray;
    std::function<void()> endProgram;
};
