#include "DDayWnd.h"

#include "AppSettings.h"
#include "DDayWndAccessible.h"
#include "Drawing.h"
#include "MainFrame.h"
#include "MessageBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QSlider>
#include <QToolTip>

#include <algorithm>
#include <iterator>

namespace {

constexpr int BUTTON_TOP = 3;
constexpr int BUTTON_WIDTH = 20;
constexpr int BUTTON_HEIGHT = 16;
constexpr int MENU_FONT_HEIGHT = -12;
// The caption's filter name: the buttons' text face and colour, a gap before the "N" button.
constexpr QRgb CAPTION_TEXT_COLOR = 0xFFFFFFFF;
constexpr int CAPTION_TEXT_GAP = 5;

// Distance of each caption button's left edge from the client's right edge.
int CaptionButtonOffset(int id)
{
    switch (id) {
    case CDDayWnd::CLOSE_BUTTON_ID: return 25;
    case CDDayWnd::PIN_BUTTON_ID: return 50;
    case CDDayWnd::FILTER_BUTTON_ID: return 75;
    case CDDayWnd::SETTING_BUTTON_ID: return 100;
    case CDDayWnd::NEW_BUTTON_ID: return 125;
    default: return 0;
    }
}

constexpr int CAPTION_BUTTON_IDS[] = {CDDayWnd::CLOSE_BUTTON_ID, CDDayWnd::PIN_BUTTON_ID,
                                      CDDayWnd::FILTER_BUTTON_ID, CDDayWnd::SETTING_BUTTON_ID,
                                      CDDayWnd::NEW_BUTTON_ID};

} // namespace

CDDayWnd::CDDayWnd(CPlanKeeper& keeper)
    : QWidget(nullptr, CPanelWindow::Flags())
    , keeper(keeper)
    , settings(keeper.Settings())
    , store(keeper.Store())
    , list(this)
    , settingWnd(keeper, this)
    , panelWindow(*this, keeper)
{
    setObjectName(QStringLiteral("DDayWnd"));
    CDDayWndAccessible::Install();
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setMouseTracking(true);
    list.setObjectName(QStringLiteral("DDayList"));
    list.SetStore(&store, &keeper);
    ShowWhatIsTold(keeper, this);
    connect(&keeper, &CPlanKeeper::soonestChanged, this, &CDDayWnd::ShowSoonest);
    keeper.Notifier().SetWindow(this);
    connect(&list, &CDDayList::editorOpened, this, &CDDayWnd::OnEditorOpened);
    connect(&list, &CDDayList::editorClosed, this, &CDDayWnd::OnEditorClosed);
    connect(&keeper, &CPlanKeeper::loaded, this, [this] {
        list.SetLoading(false);
        update(); // the caption and the list; its paint starts the reminders
    });
    connect(&keeper, &CPlanKeeper::recordsChanged, this, &CDDayWnd::AfterRecordsChanged);
    connect(&keeper, &CPlanKeeper::recounted, &list, &CDDayList::RecordsChanged);
    connect(&keeper, &CPlanKeeper::reminderClicked, this, &CDDayWnd::OpenRemindedRecord);
    // The page exists only while opened; a child would otherwise appear with the panel.
    settingWnd.hide();
#if QT_CONFIG(sessionmanager)
    // A session that ends may not let the program close on its own: write what it holds.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] {
        panelWindow.SaveSettings();
        this->keeper.SaveBeforeTheEnd(true);
    });
#endif
}

CDDayWnd::~CDDayWnd()
{
    panelWindow.SaveSettings(CPanelWindow::SaveWhen::Always);
    // The keeper lives on: an editor that goes with this panel holds the recount no longer.
    keeper.SetEditing(false);
}

void CDDayWnd::Create()
{
    keeper.Start();
    list.SetLoading(keeper.Loading());
    panelWindow.ApplyZOrder();

    buttons.AddButton(CLOSE_BUTTON_ID, QStringLiteral("X"));
    buttons.AddButton(PIN_BUTTON_ID, settings.isTop ? PINNED_TEXT : UNPINNED_TEXT);
    buttons.AddButton(FILTER_BUTTON_ID, QStringLiteral("F"));
    buttons.SetButtonChecked(PIN_BUTTON_ID, settings.isTop);
    buttons.AddButton(SETTING_BUTTON_ID, QStringLiteral("S"));
    buttons.AddButton(NEW_BUTTON_ID, QStringLiteral("N"));
    // Every caption button has its key, the filter's menu opening below its button.
    for (const int id : CAPTION_BUTTON_IDS) {
        auto* key = new QAction(this);
        key->setShortcut(CaptionButtonKey(id));
        connect(key, &QAction::triggered, this, [this, id] {
            const QRect button = CaptionButtonRect(id, width());
            PressCaptionButton(id, mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
        });
        addAction(key);
    }

    OnTransparencyChanged(settings.transparency);
    ApplyLook();
    panelWindow.Place();
    LayoutChildren();
    ApplyTrayOption();
}

void CDDayWnd::OnEditorOpened()
{
    keeper.SetEditing(true);
    // The form has a fixed size; a folded or small panel would cut its buttons off.
    if (settings.isMini)
        panelWindow.ToggleMini();
    else
        panelWindow.FitForm();
}

void CDDayWnd::OnEditorClosed()
{
    keeper.SetEditing(false);
    panelWindow.RestoreAfterForm();
    TurnFilterOffWhenItsCategoryIsGone();
}

void CDDayWnd::OnTransparencyChanged(int value)
{
    value = std::clamp(value, 0, TRANSPARENCY_CEILING);
    settings.transparency = value;
    alpha = (100 - value) * 255 / 100;
    setWindowOpacity(alpha / 255.0);
    // Keys and clicks on the groove are final at once; a dragged handle when it is let go (the
    // page reports the final position again then, the handle no longer down).
    if (!settingWnd.Slider() || !settingWnd.Slider()->isSliderDown())
        panelWindow.SaveSettings();
}

void CDDayWnd::OnSettingClosed()
{
    settingWnd.hide();
    list.show();
    // A hidden control must not keep the keys (the window's focus child stays where it was
    // while the panel is not active): they go on to what is seen now.
    FocusTheBody();
    panelWindow.RestoreAfterForm();
    // "확인" may have changed the tray option; the page's other ways out leave it as it was.
    ApplyTrayOption();
    panelWindow.SaveSettings();
}

void CDDayWnd::FocusTheBody()
{
    QWidget* target = &list;
    if (CDDayEditWnd* editor = list.Editor()) {
        target = editor;
        QWidget* inside = editor->focusWidget();
        if (inside && inside != editor && editor->isAncestorOf(inside) && inside->isVisible()) {
            target = inside;
        } else {
            // The form's first control that takes the keys.
            for (QWidget* next = editor->nextInFocusChain(); next != editor && editor->isAncestorOf(next);
                 next = next->nextInFocusChain()) {
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                    target = next;
                    break;
                }
            }
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

void CDDayWnd::OnLookChanged(const PanelLook& look)
{
    settings.highContrast = look.highContrast;
    settings.textSize = look.textSize;
    ApplyLook();
    panelWindow.SaveSettings();
}

void CDDayWnd::ApplyLook()
{
    const PanelLook look = settings.Look();
    list.SetLook(look);
    settingWnd.SetLook(look);
    // An open form grew or shrank with the text: the panel fits it again.
    panelWindow.FitForm();
    update();
}

ButtonStyle CDDayWnd::CaptionStyle() const
{
    const PanelLook look = settings.Look();
    ButtonStyle style = look.highContrast ? ButtonStyle::HighContrast() : ButtonStyle::Usual();
    // The caption keeps its height (the fold, the drag and the window's place hang on it):
    // its letters grow as far as they stay inside their buttons.
    const int wanted = qRound(style.points * look.FontScale());
    for (int points = wanted; points > style.points; --points) {
        const QFontMetrics metrics(CenteredTextFont(points));
        bool fits = true;
        for (const auto& [id, entry] : buttons.Buttons()) {
            const QRect ink = metrics.tightBoundingRect(entry.text);
            fits = fits && ink.width() <= BUTTON_WIDTH - 4 && ink.height() <= BUTTON_HEIGHT - 4;
        }
        for (const QString& text : {PINNED_TEXT, UNPINNED_TEXT}) {
            const QRect ink = metrics.tightBoundingRect(text);
            fits = fits && ink.width() <= BUTTON_WIDTH - 4 && ink.height() <= BUTTON_HEIGHT - 4;
        }
        if (fits) {
            style.points = points;
            break;
        }
    }
    return style;
}

int CDDayWnd::CaptionTextPoints() const
{
    return CaptionStyle().points;
}

void CDDayWnd::BringForward()
{
    panelWindow.BringForward();
}

void CDDayWnd::OnTrayShow()
{
    BringForward();
}

void CDDayWnd::OnTrayNewRecord()
{
    BringForward();
    // The form is to be seen, not prepared behind the page.
    if (IsSettingOpen())
        OnSettingClosed();
    list.OpenEditor(-1);
}

void CDDayWnd::OnTraySettings()
{
    BringForward();
    if (!IsSettingOpen())
        OpenSettingPage();
}

void CDDayWnd::OnTrayStayOnTop(bool on)
{
    if (on != buttons.IsButtonChecked(PIN_BUTTON_ID))
        OnPinButton();
    else
        UpdateTray();
}

void CDDayWnd::OnTrayQuit()
{
    if (endProgram)
        endProgram();
    else
        close();
}

void CDDayWnd::ApplyTrayOption()
{
    CNotifier& notifier = keeper.Notifier();
    if (!settings.trayIcon) {
        notifier.SetTrayIcon(nullptr);
        tray.reset();
        return;
    }
    if (!tray) {
        tray = std::make_unique<CTrayIcon>(*this);
        tray->Show();
        // The keeper and its notifier outlive a panel and its icon.
        connect(tray.get(), &QObject::destroyed, &keeper,
                [&notifier] { notifier.SetTrayIcon(nullptr); });
        // A tray that comes later (or goes) is followed: reminders and the page's tip with it.
        connect(tray.get(), &CTrayIcon::shownChanged, this, [this](bool shown) {
            keeper.Notifier().SetTrayIcon(shown ? &tray->Icon() : nullptr);
            settingWnd.ShowTrayAvailable(shown);
        });
    }
    // Reminders shown as balloons come from the icon that is there anyway.
    notifier.SetTrayIcon(tray->IsShown() ? &tray->Icon() : nullptr);
    ShowSoonest();
    UpdateTray();
}

void CDDayWnd::ShowSoonest()
{
    // Until the records are taken the tooltip is the program's name, not an empty plan.
    if (tray && !keeper.Loading())
        tray->SetRecords(store.Soonest(CTrayIcon::TOOLTIP_RECORDS, &CTrayIcon::ComesRound));
}

void CDDayWnd::ShowWhatIsTold(CPlanKeeper& keeper, QWidget* window)
{
    QObject* const context = window ? static_cast<QObject*>(window) : &keeper;
    QObject::connect(&keeper, &CPlanKeeper::told, context, [window](const QString& text) {
        ShowReport(window, text, QGuiApplication::applicationDisplayName());
    });
    QObject::connect(&keeper, &CPlanKeeper::toldAtEnd, context, [window](const QString& text) {
        ShowMessageBox(window, text, QGuiApplication::applicationDisplayName(), QMessageBox::Ok,
                       QMessageBox::Warning);
    });
}

void CDDayWnd::UpdateTray()
{
    const bool keepsOnTop = panelWindow.Control().keepsOnTop;
    if (tray)
        tray->SetStayOnTop(settings.isTop && keepsOnTop, keepsOnTop);
}

std::unique_ptr<QMenu> CDDayWnd::BuildCategoryMenu()
{
    std::set<QString> types;
    store.GetTypes(types);
    const QString current = store.FilterText();

    auto menu = std::make_unique<QMenu>(this);
    menu->setFont(CreateUiFont(MENU_FONT_HEIGHT));
    const auto addCommand = [this, &menu](const QString& text, int command, bool checked) {
        // A category is plain text: "R&D" must not turn into a shortcut.
        QAction* action = menu->addAction(QString(text).replace(u'&', QStringLiteral("&&")));
        action->setData(command);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [this, command] { ApplyMenuCommand(command); });
    };
    // The stored "전체" means every category; it is shown in the user's language.
    addCommand(tr("전체", "the filter showing every category"), MENU_ALL_COMMAND,
               current == ALL_TYPES);
    int command = MENU_FIRST_TYPE_COMMAND;
    for (const QString& type : types)
        addCommand(type, command++, type == current);
    return menu;
}

void CDDayWnd::ApplyMenuCommand(int command)
{
    if (command == 0)
        return;
    if (command == MENU_ALL_COMMAND) {
        store.SetFilter(false, QString());
    } else {
        std::set<QString> types;
        store.GetTypes(types);
        const int n = command - MENU_FIRST_TYPE_COMMAND;
        if (n < 0 || n >= int(types.size()))
            return;
        store.SetFilter(true, *std::next(types.begin(), n));
    }
    store.SortByDays();
    list.ResetView();
    ShowFilter();
    panelWindow.SaveSettings();
}

void CDDayWnd::ShowFilter()
{
    update(QRect(0, 0, width(), CAPTION_HEIGHT));
    if (QAccessible::isActive()) {
        QAccessibleEvent told(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&told);
    }
}

QString CDDayWnd::AccessibleDescription() const
{
    const QString shown =
        store.FilterOn() ? store.FilterText() : tr("전체", "the filter showing every category");
    return tr("분류: %1").arg(shown);
}

void CDDayWnd::AfterRecordsChanged()
{
    list.RecordsChanged();
    TurnFilterOffWhenItsCategoryIsGone();
    update(QRect(0, 0, width(), CAPTION_HEIGHT));
}

void CDDayWnd::OpenRemindedRecord(const DDayItem& record)
{
    BringForward();
    if (list.Editor())
        return; // an edit in progress is not taken away
    // The ring's copy names the record by id; a reload since may have given it another.
    quint32 id = store.FindItem(record.id) ? record.id : 0;
    if (id == 0) {
        const std::vector<DDayItem> all = store.AllItems();
        const auto same = std::find_if(all.begin(), all.end(),
                                       [&record](const DDayItem& r) { return SameStored(r, record); });
        if (same == all.end())
            return;
        id = same->id;
    }
    if (store.IndexOf(id) < 0) { // in another category than the one shown
        store.SetFilter(false, QString());
        store.SortByDays();
        list.ResetView();
        ShowFilter();
    }
    list.OpenEditor(store.IndexOf(id));
}

void CDDayWnd::TurnFilterOffWhenItsCategoryIsGone()
{
    if (!store.FilterOn())
        return;
    std::set<QString> types;
    store.GetTypes(types);
    // The last record of the category was deleted or moved to another one: an empty panel
    // with nothing checked in the menu would look like lost data.
    if (types.count(store.FilterText()) == 0)
        ApplyMenuCommand(MENU_ALL_COMMAND);
}

QString CDDayWnd::CaptionFilterText() const
{
    if (!store.FilterOn())
        return QString();
    const QRect box = CaptionTextRect();
    if (box.width() <= 0)
        return QString();
    return QFontMetrics(CenteredTextFont(CaptionTextPoints()))
        .elidedText(store.FilterText(), Qt::ElideRight, box.width());
}

QRect CDDayWnd::CaptionTextRect() const
{
    const int right = CaptionButtonRect(NEW_BUTTON_ID, width()).x() - CAPTION_TEXT_GAP;
    return QRect(MARGIN, BUTTON_TOP, std::max(0, right - MARGIN), BUTTON_HEIGHT);
}

QRect CDDayWnd::CaptionButtonRect(int id, int clientWidth)
{
    const int offset = CaptionButtonOffset(id);
    if (offset == 0)
        return {};
    return QRect(clientWidth - offset, BUTTON_TOP, BUTTON_WIDTH, BUTTON_HEIGHT);
}

bool CDDayWnd::InResizeGrip(const QPoint& point) const
{
    return CRectBtn::RectContains(
        QRect(width() - GRIP_SIZE, height() - GRIP_SIZE, GRIP_SIZE, GRIP_SIZE), point);
}

bool CDDayWnd::event(QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        panelWindow.OnGeometryEvent(*event);
    if (event->type() == QEvent::ToolTip) {
        // Each caption button says what it does and its key; the pin explains itself where it
        // cannot work.
        const auto* help = static_cast<QHelpEvent*>(event);
        const int id = buttons.HitTest(help->pos());
        const QString tip = id == PIN_BUTTON_ID && !panelWindow.Control().keepsOnTop
                                ? tr(NO_TOP_TIP)
                                : CaptionButtonTip(id);
        if (!tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this, CaptionButtonRect(id, width()));
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        // A window manager that raises the panel for a click while a modal box of ours is
        // open (sway does) would bury the box under it, and the panel takes no click then:
        // the box comes back in front and takes the keyboard.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal != this && modal->isVisible()) {
            modal->raise();
            modal->activateWindow();
        }
        keeper.CheckDate();
        // Keys go to the list unless something inside it (the editor) had the focus.
        if (!focusWidget() && !list.isHidden())
            list.setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

void CDDayWnd::paintEvent(QPaintEvent*)
{
    // Looking through every record's alarms takes longer than the whole first paint of a
    // large plan: the reminders start right after it.
    if (!keeper.RemindersStarted())
        QMetaObject::invokeMethod(&keeper, &CPlanKeeper::StartReminders, Qt::QueuedConnection);
    GraphicsFromDC graphics(this);
    const QRect client = rect();
    const bool contrast = settings.highContrast;
    if (contrast)
        graphics.fillRect(client, QColor::fromRgba(CONTRAST_BACKGROUND));
    else
        FillGradientRect(graphics, client, BACKGROUND_TOP, BACKGROUND_BOTTOM);
    DrawFrameRect(graphics, client, contrast ? CONTRAST_LINE : FRAME_COLOR);

    graphics.setPen(QPen(QColor::fromRgba(contrast ? CONTRAST_LINE : GRIP_COLOR), 1));
    const int r = width();
    const int b = height();
    for (const int k : {0, 3})
        graphics.drawLine(r - k - 6, b - 1, r - 1, b - k - 6);

    const ButtonStyle style = CaptionStyle();
    buttons.DrawAll(graphics, style);

    // While a filter is on, the caption says which: a panel showing few rows must not look
    // as if the others were lost.
    const QString filterText = CaptionFilterText();
    if (!filterText.isEmpty()) {
        graphics.setFont(CenteredTextFont(style.points));
        graphics.setPen(QColor::fromRgba(CAPTION_TEXT_COLOR));
        graphics.drawText(CaptionTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          filterText);
    }
}

void CDDayWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
    update();
}

void CDDayWnd::LayoutChildren()
{
    const int cx = width();
    const int cy = height();
    listRect = QRect(MARGIN, CAPTION_HEIGHT, cx - 2 * MARGIN, cy - MARGIN - CAPTION_HEIGHT);
    list.setGeometry(listRect);
    if (IsSettingOpen())
        settingWnd.setGeometry(listRect);
    for (const int id : CAPTION_BUTTON_IDS)
        buttons.SetButtonRect(id, CaptionButtonRect(id, cx));
}

void CDDayWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    panelWindow.OnShow(*event);
    keeper.CheckDate();
}

void CDDayWnd::closeEvent(QCloseEvent* event)
{
    // Closing always writes, as it always has: the file then says where the panel was.
    panelWindow.SaveSettings(CPanelWindow::SaveWhen::Always);
    if (!panelWindow.IsClosed())
        keeper.End(property(CMainFrame::UNATTENDED_END).toBool());
    panelWindow.SetClosed();
    event->accept();
}

void CDDayWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || IsOnChild(point)) {
        event->ignore();
        return;
    }
    panelWindow.ApplyZOrder();
    if (!panelWindow.IsDragging() && PressCaptionButton(buttons.HitTest(point), QCursor::pos()))
        return;
    panelWindow.StartDrag(point, event->globalPosition().toPoint());
}

bool CDDayWnd::PressCaptionButton(int id, const QPoint& menuAt)
{
    switch (id) {
    case CLOSE_BUTTON_ID:
        OnCloseButton();
        return true;
    case PIN_BUTTON_ID:
        OnPinButton();
        return true;
    case SETTING_BUTTON_ID:
        // The page needs the list's room: a folded panel unfolds for it, as for the editor.
        if (settings.isMini)
            panelWindow.ToggleMini();
        else if (IsSettingOpen()) {
            OnSettingClosed(); // the button opens and closes the page
            return true;
        }
        if (!IsSettingOpen())
            OpenSettingPage();
        return false;
    case NEW_BUTTON_ID:
        list.OpenEditor(-1);
        return true;
    case FILTER_BUTTON_ID: {
        const std::unique_ptr<QMenu> menu = BuildCategoryMenu();
        menu->exec(menuAt);
        return true;
    }
    default:
        return false;
    }
}

QKeySequence CDDayWnd::CaptionButtonKey(int id)
{
    switch (id) {
    case NEW_BUTTON_ID:
        return QKeySequence::New;
    case SETTING_BUTTON_ID:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case FILTER_BUTTON_ID:
        return QKeySequence(Qt::CTRL | Qt::Key_F);
    case PIN_BUTTON_ID:
        return QKeySequence(Qt::CTRL | Qt::Key_T);
    case CLOSE_BUTTON_ID:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    default:
        return {};
    }
}

QString CDDayWnd::CaptionButtonName(int id) const
{
    switch (id) {
    case NEW_BUTTON_ID:
        return tr("새 기념일");
    case SETTING_BUTTON_ID:
        return tr("설정");
    case FILTER_BUTTON_ID:
        return tr("분류 필터");
    case PIN_BUTTON_ID:
        return tr("항상 위"); // its state is the button's checked state
    case CLOSE_BUTTON_ID:
        return tr("닫기");
    default:
        return {};
    }
}

QString CDDayWnd::CaptionButtonDescription(int id) const
{
    switch (id) {
    case NEW_BUTTON_ID:
        return tr("새 기념일을 입력하는 창을 엽니다");
    case SETTING_BUTTON_ID:
        return tr("설정 페이지를 열거나 닫습니다");
    case FILTER_BUTTON_ID:
        return tr("목록에 보일 분류를 고르는 메뉴를 엽니다");
    case PIN_BUTTON_ID:
        return panelWindow.Control().keepsOnTop ? tr("패널을 다른 창들 위에 둡니다")
                                                : tr(NO_TOP_TIP);
    case CLOSE_BUTTON_ID:
        return tr("열린 입력 창이나 설정 페이지를 닫고, 없으면 프로그램을 끝냅니다");
    default:
        return {};
    }
}

QString CDDayWnd::CaptionButtonTip(int id) const
{
    const QString name = CaptionButtonName(id);
    if (name.isEmpty())
        return {};
    return QStringLiteral("%1 (%2)").arg(name,
                                         CaptionButtonKey(id).toString(QKeySequence::NativeText));
}

void CDDayWnd::mouseReleaseEvent(QMouseEvent* event)
{
    panelWindow.EndDrag();
    update();
    event->accept();
}

void CDDayWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || IsOnChild(event->position().toPoint())) {
        event->ignore();
        return;
    }
    panelWindow.ToggleMini();
}

void CDDayWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!panelWindow.IsDragging())
        buttons.TrackHover(event->position().toPoint(), this);
    panelWindow.OnPointerMove(*event);
}

void CDDayWnd::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    keeper.CheckDate();
}

void CDDayWnd::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    buttons.TrackHover(QPoint(-1, -1), this);
    panelWindow.OnPointerLeave();
}

void CDDayWnd::OnCloseButton()
{
    if (list.Editor())
        list.OnEditClosed(EditResult::Cancelled);
    else if (IsSettingOpen())
        OnSettingClosed();
    else
        close();
}

void CDDayWnd::OnPinButton()
{
    // Not offered where the window system keeps no window on top: the saved choice stays
    // for the sessions that can.
    if (!panelWindow.Control().keepsOnTop)
        return;
    const bool pinned = !buttons.IsButtonChecked(PIN_BUTTON_ID);
    buttons.SetButtonChecked(PIN_BUTTON_ID, pinned);
    buttons.SetButtonText(PIN_BUTTON_ID, pinned ? PINNED_TEXT : UNPINNED_TEXT);
    settings.isTop = pinned;
    panelWindow.ApplyZOrder();
    update(CaptionButtonRect(PIN_BUTTON_ID, width()));
    // A screen reader says the new state of the toggle.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* part = CDDayWndAccessible::PartOf(this, PIN_BUTTON_ID)) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent told(part, changed);
            QAccessible::updateAccessibility(&told);
        }
    }
    panelWindow.SaveSettings();
    UpdateTray();
}

void CDDayWnd::OpenSettingPage()
{
    settingWnd.SetSink(this);
    settingWnd.SetInitialTransparency(settings.transparency);
    settingWnd.Create(listRect);
    // Qt's Wayland plugin cannot make a window translucent: the slider says so, as the pin.
    if (!panelWindow.Control().setsOpacity && settingWnd.Slider()) {
        settingWnd.Slider()->setEnabled(false);
        settingWnd.Slider()->setToolTip(tr("이 데스크톱에서는 투명도를 바꿀 수 없습니다"));
    }
    list.hide();
    // Large text asks for more room than the panel has: it grows, as for the editor.
    panelWindow.FitForm();
}

bool CDDayWnd::IsOnChild(const QPoint& point) const
{
    return childAt(point) != nullptr;
}
