#include "DDayWnd.h"

#include "AppSettings.h"
#include "DDayWndAccessible.h"
#include "Drawing.h"
#include "MainFrame.h"
#include "MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QScreen>
#include <QSlider>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr int BUTTON_TOP = 3;
constexpr int BUTTON_WIDTH = 20;
constexpr int BUTTON_HEIGHT = 16;
constexpr int MENU_FONT_HEIGHT = -12;
// The caption's filter name: the buttons' text face and colour, a gap before the "N" button.
constexpr int CAPTION_TEXT_POINTS = 8;
constexpr QRgb CAPTION_TEXT_COLOR = 0xFFFFFFFF;
constexpr int CAPTION_TEXT_GAP = 5;
// A saved place is kept only if this much of the caption left of the buttons is reachable
// too: enough to grab the panel by.
constexpr int CAPTION_DRAG_MIN = 20;
// A window manager's move comes as a stream of steps; save once it has stood still this long.
constexpr int OUTSIDE_MOVE_SAVE_MS = 1000;
// How long a desktop may take to activate the panel before it is marked urgent instead.
constexpr int ACTIVATION_WAIT_MS = 500;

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
    : QWidget(nullptr,
              (CPlatform::Current().toolWindow ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint)
    , keeper(keeper)
    , settings(keeper.Settings())
    , store(keeper.Store())
    , list(this)
    , settingWnd(keeper, this)
{
    setObjectName(QStringLiteral("DDayWnd"));
    CDDayWndAccessible::Install();
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setMouseTracking(true);
    list.setObjectName(QStringLiteral("DDayList"));
    list.store = &store;
    list.edits = &keeper;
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
    connect(&keeper, &CPlanKeeper::recounted, &list, &CDDayList::ResetView);
    connect(&keeper, &CPlanKeeper::reminderClicked, this, &CDDayWnd::OpenRemindedRecord);
    // The page exists only while opened; a child would otherwise appear with the panel.
    settingWnd.hide();
    // Never smaller than the collapsed strip: a panel resized past its top-left corner
    // must still be there to grab.
    setMinimumSize(MINI_SIZE);
    setGeometry(FIRST_RUN_RECT);

    outsideMoveSave.setSingleShot(true);
    outsideMoveSave.setInterval(OUTSIDE_MOVE_SAVE_MS);
    connect(&outsideMoveSave, &QTimer::timeout, this, [this] { SaveSettings(); });
#if QT_CONFIG(sessionmanager)
    // A session that ends may not let the program close on its own: write what it holds.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] {
        SaveSettings();
        this->keeper.SaveBeforeTheEnd(true);
    });
#endif
}

CDDayWnd::~CDDayWnd()
{
    SaveSettings(SaveWhen::Always);
    // The keeper lives on: an editor that goes with this panel holds the recount no longer.
    keeper.SetEditing(false);
}

void CDDayWnd::Create()
{
    keeper.Start();
    list.SetLoading(keeper.Loading());
    const QRect savedRect = keeper.SavedPlacement();
    if (savedRect.width() > 0 && savedRect.height() > 0)
        keptPosition = savedRect.topLeft();
    UpdateCursor();

    ApplyZOrder();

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

    if (IsPlaceable(settings.left, settings.top, qint64(settings.right) - settings.left,
                    qint64(settings.bottom) - settings.top)) {
        ApplySavedPlace(QRect(settings.left, settings.top, settings.right - settings.left,
                              settings.bottom - settings.top));
        if (windowControl.placesWindows)
            startPlace = geometry().topLeft();
    }
    // Started folded: it unfolds to the size it had, not to the strip's.
    if (settings.isMini)
        savedPlacement = QRect(geometry().topLeft(),
                               QSize(settings.unfoldedWidth, settings.unfoldedHeight));
    keptSize = settings.isMini ? savedPlacement.size() : geometry().size();
    LayoutChildren();
    created = true;
    // A place that is not used counts as the one the panel takes: starting and closing again
    // writes nothing.
    if (savedRect.width() <= 0 || savedRect.height() <= 0)
        keeper.CountAsSaved(Placement());
    ApplyTrayOption();
}

void CDDayWnd::ApplySavedPlace(const QRect& rect)
{
    setGeometry(rect);
}

bool CDDayWnd::IsPlaceable(qint64 left, qint64 top, qint64 width, qint64 height)
{
    const auto inRange = [](qint64 v) { return v >= -QWIDGETSIZE_MAX && v <= QWIDGETSIZE_MAX; };
    if (width <= 0 || height <= 0 || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX
        || !inRange(left) || !inRange(top))
        return false;
    // A monitor unplugged or a panel left hanging over an edge must not take the panel with
    // it: the caption's buttons and something to grab it by must be on one screen, inside
    // what panels and docks leave free.
    const int shownWidth = std::max(int(width), MINI_SIZE.width());
    const int grabLeft =
        std::max(0, shownWidth - CaptionButtonOffset(NEW_BUTTON_ID) - CAPTION_DRAG_MIN);
    const QRect caption(int(left) + grabLeft, int(top), shownWidth - grabLeft, CAPTION_HEIGHT);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&caption](const QScreen* s) {
        return s->availableGeometry().contains(caption);
    });
}

void CDDayWnd::OnEditorOpened()
{
    keeper.SetEditing(true);
    // The form has a fixed size; a folded or small panel would cut its buttons off.
    if (settings.isMini)
        ToggleMini();
    else
        FitEditor();
}

void CDDayWnd::OnEditorClosed()
{
    keeper.SetEditing(false);
    RestoreAfterEditor();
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
        SaveSettings();
}

void CDDayWnd::OnSettingClosed()
{
    settingWnd.hide();
    list.show();
    // "확인" may have changed the tray option; the page's other ways out leave it as it was.
    ApplyTrayOption();
    SaveSettings();
}

void CDDayWnd::BringForward()
{
    if (settings.isMini)
        ToggleMini();
    show();
    raise();
    // _NET_ACTIVE_WINDOW on X, xdg-activation on Wayland (with the launcher's token where
    // one came). A desktop that refuses (no token, focus stealing prevention) is at least
    // asked to mark the panel as wanting attention.
    activateWindow();
    QTimer::singleShot(ACTIVATION_WAIT_MS, this, [this] {
        if (!isActiveWindow())
            QApplication::alert(this);
    });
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
    if (tray)
        tray->SetStayOnTop(settings.isTop && windowControl.keepsOnTop, windowControl.keepsOnTop);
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
    update(QRect(0, 0, width(), CAPTION_HEIGHT));
    SaveSettings();
}

void CDDayWnd::AfterRecordsChanged()
{
    list.ScrollBy(0); // within the records there are now
    list.update();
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
        update(QRect(0, 0, width(), CAPTION_HEIGHT));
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
    return QFontMetrics(CenteredTextFont(CAPTION_TEXT_POINTS))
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
    // The window system's own moves and resizes (a window manager's keyboard move, a
    // screen that changed) are ours to keep as well.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && event->spontaneous()) {
        if (event->type() == QEvent::Resize && systemResizing && !settings.isMini)
            keptSize = size();
        // The window manager has put the panel where it was asked to start, or moves it
        // itself long after the start (a keyboard move): where it is now is the place.
        if (event->type() == QEvent::Move && startPlace
            && (pos() == *startPlace
                || (exposedFor.isValid() && exposedFor.elapsed() >= OUTSIDE_MOVE_SAVE_MS)))
            startPlace.reset();
        OnOutsideGeometryChange();
    } else if (event->type() == QEvent::Move && startPlace && pos() != *startPlace) {
        // Moved by the program itself (a fold, the editor's room): a new place of its own.
        startPlace.reset();
    }
    if (event->type() == QEvent::ToolTip) {
        // Each caption button says what it does and its key; the pin explains itself where it
        // cannot work.
        const auto* help = static_cast<QHelpEvent*>(event);
        const int id = buttons.HitTest(help->pos());
        const QString tip = id == PIN_BUTTON_ID && !windowControl.keepsOnTop ? tr(NO_TOP_TIP)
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
    FillGradientRect(graphics, client, BACKGROUND_TOP, BACKGROUND_BOTTOM);
    DrawFrameRect(graphics, client, FRAME_COLOR);

    graphics.setPen(QPen(QColor::fromRgba(GRIP_COLOR), 1));
    const int r = width();
    const int b = height();
    for (const int k : {0, 3})
        graphics.drawLine(r - k - 6, b - 1, r - 1, b - k - 6);

    buttons.DrawAll(graphics);

    // While a filter is on, the caption says which: a panel showing few rows must not look
    // as if the others were lost.
    const QString filterText = CaptionFilterText();
    if (!filterText.isEmpty()) {
        graphics.setFont(CenteredTextFont(CAPTION_TEXT_POINTS));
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
    if (!event->spontaneous() && windowHandle()) {
        // Under openbox (and any window manager that reparents the same way) the position
        // Qt reports for a new window can be wrong: the xcb plugin takes the position of the
        // first ConfigureNotify from a coordinate query, and that query can be answered after
        // the window manager has put the window into its frame but before it has moved the
        // frame into place — the frame still at (0, 0). The manager then sends no synthetic
        // ConfigureNotify, since from its side the window never moved, so Qt keeps (0, 0) and
        // the first drag, resize or fold, every pop-up and message box placed against the
        // panel, and the saved place are all off by the panel's real position. Whether it
        // happens depends only on when the program reads its events (a panel that does more
        // at start-up hits the gap more often than a bare window). So: remember where the
        // window is being shown, and once it is exposed (managed and mapped), ask for that
        // place again if Qt's idea differs; a compliant manager answers a ConfigureRequest with
        // a real or synthetic ConfigureNotify in root coordinates, which Qt takes as it is.
        shownAt = geometry();
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
    }
    keeper.CheckDate();
}

bool CDDayWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && shownAt
        && windowHandle()->isExposed()) {
        const QRect intended = *std::exchange(shownAt, std::nullopt);
        exposedFor.start();
        if (geometry() != intended)
            setGeometry(intended);
    }
    return QWidget::eventFilter(watched, event);
}

void CDDayWnd::closeEvent(QCloseEvent* event)
{
    outsideMoveSave.stop();
    // Closing always writes, as it always has: the file then says where the panel was.
    SaveSettings(SaveWhen::Always);
    if (!closed)
        keeper.End(property(CMainFrame::UNATTENDED_END).toBool());
    closed = true;
    event->accept();
}

void CDDayWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || IsOnChild(point)) {
        event->ignore();
        return;
    }
    ApplyZOrder();
    if (!dragging && PressCaptionButton(buttons.HitTest(point), QCursor::pos()))
        return;
    StartDrag(point, event->globalPosition().toPoint());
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
            ToggleMini();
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
        return buttons.IsButtonChecked(PIN_BUTTON_ID) ? tr("항상 위 (켜짐)") : tr("항상 위 (꺼짐)");
    case CLOSE_BUTTON_ID:
        return tr("닫기");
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
    systemMovePending = false;
    if (dragging) {
        dragging = false;
        if (mouseMode == MouseResize)
            keptSize = size();
        mouseMode = MouseIdle;
        UpdateCursor();
        // The place is written when the user lets go, so a logout or a kill keeps it.
        if (geometry() != dragStartRect)
            SaveSettings();
    }
    update();
    event->accept();
}

void CDDayWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || IsOnChild(event->position().toPoint())) {
        event->ignore();
        return;
    }
    ToggleMini();
}

void CDDayWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The pointer is ours again with no button held: a resize the window system drove is over.
    if (event->buttons() == Qt::NoButton)
        systemResizing = false;
    if (dragging) {
        // Measured from the press, in client geometry throughout (pos() would include a
        // frame the window manager may report), so the grip stays under the pointer after
        // the size stopped at its minimum and a frame margin never shifts the panel.
        const QPoint delta = event->globalPosition().toPoint() - dragAnchor;
        if (systemMovePending && delta.manhattanLength() >= QApplication::startDragDistance()) {
            systemMovePending = false;
            if (StartSystemDrag(false)) {
                UpdateCursor();
                return;
            }
        }
        if (mouseMode == MouseMove) {
            setGeometry(dragStartRect.translated(delta));
        } else if (mouseMode == MouseResize) {
            const QSize size = (dragStartRect.size() + QSize(delta.x(), delta.y()))
                                   .expandedTo(minimumSize());
            setGeometry(QRect(dragStartRect.topLeft(), size));
        }
    } else {
        buttons.TrackHover(point, this);
        mouseMode = InResizeGrip(point) ? MouseResize : MouseIdle;
    }
    UpdateCursor();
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
    if (!dragging) {
        mouseMode = MouseIdle;
        UpdateCursor();
    }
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
    if (!windowControl.keepsOnTop)
        return;
    const bool pinned = !buttons.IsButtonChecked(PIN_BUTTON_ID);
    buttons.SetButtonChecked(PIN_BUTTON_ID, pinned);
    buttons.SetButtonText(PIN_BUTTON_ID, pinned ? PINNED_TEXT : UNPINNED_TEXT);
    settings.isTop = pinned;
    ApplyZOrder();
    update(CaptionButtonRect(PIN_BUTTON_ID, width()));
    SaveSettings();
    UpdateTray();
}

void CDDayWnd::OpenSettingPage()
{
    settingWnd.SetSink(this);
    settingWnd.SetInitialTransparency(settings.transparency);
    settingWnd.Create(listRect);
    // Qt's Wayland plugin cannot make a window translucent: the slider says so, as the pin.
    if (!windowControl.setsOpacity && settingWnd.Slider()) {
        settingWnd.Slider()->setEnabled(false);
        settingWnd.Slider()->setToolTip(tr("이 데스크톱에서는 투명도를 바꿀 수 없습니다"));
    }
    list.hide();
}

void CDDayWnd::StartDrag(const QPoint& point, const QPoint& globalPoint)
{
    const bool resize = InResizeGrip(point);
    // A size the user picks while the editor is open is the panel's own size from then on.
    if (resize)
        grownFrom.reset();
    // Wherever the panel lands from here is the user's choice, read back as it comes.
    startPlace.reset();
    systemResizing = false;
    // The grip is always handed over where the window system takes it, a caption drag only
    // where the program's own moves are not obeyed. An X window manager that took the
    // pointer at the press would take the second click of a double-click (the fold) too: on
    // sway's XWayland the drag is handed over once the pointer has gone a little way.
    if ((resize || !windowControl.placesWindows) && StartSystemDrag(resize)) {
        UpdateCursor();
        return;
    }
    systemMovePending = !resize && !windowControl.ownMovesObeyed;
    dragAnchor = globalPoint;
    dragStartRect = geometry();
    dragging = true;
    mouseMode = resize ? MouseResize : MouseMove;
    UpdateCursor();
}

bool CDDayWnd::StartSystemDrag(bool resize)
{
    // A Wayland compositor or an X window manager (EWMH) moves and resizes the window itself
    // when asked, for the press in hand: it knows the screen edges, its other windows and its
    // own rules, and it tells where the panel ended up. Only bare X has nobody to ask.
    QWindow* window = windowHandle();
    const bool started = window
                         && (resize ? window->startSystemResize(Qt::BottomEdge | Qt::RightEdge)
                                    : window->startSystemMove());
    if (started) {
        systemResizing = resize;
        dragging = false;
        mouseMode = MouseIdle;
    }
    return started;
}

void CDDayWnd::ToggleMini()
{
    settings.isMini = !settings.isMini;
    if (settings.isMini) {
        // The panel's own rectangle, not the one grown for an open editor.
        savedPlacement = Placement();
        if (!windowControl.placesWindows)
            savedPlacement.setSize(keptSize);
        grownFrom.reset();
        UpdateMinimumSize();
        setGeometry(QRect(savedPlacement.topLeft(), MINI_SIZE));
    } else {
        resize(savedPlacement.height() > CAPTION_HEIGHT ? savedPlacement.size() : EXPANDED_SIZE);
        FitEditor();
    }
    ApplyZOrder();
    SaveSettings();
}

QSize CDDayWnd::EditorPanelSize() const
{
    const CDDayEditWnd* editor = list.Editor();
    if (!editor)
        return MINI_SIZE;
    // The form lies over the whole list at fixed places; its controls and the list's own
    // margin around them must fit inside the list.
    const QRect form = editor->childrenRect();
    const int listWidth = form.x() + form.width() + CDDayList::MARGIN;
    const int listHeight = form.y() + form.height() + CDDayList::MARGIN;
    return QSize(MARGIN + listWidth + MARGIN, CAPTION_HEIGHT + listHeight + MARGIN)
        .expandedTo(MINI_SIZE);
}

QRect CDDayWnd::Placement() const
{
    if (!grownFrom)
        return geometry();
    return QRect(grownFrom->topLeft() + (geometry().topLeft() - grownAt), grownFrom->size());
}

void CDDayWnd::FitEditor()
{
    if (list.Editor() && !settings.isMini) {
        const QRect current = geometry();
        QRect fitted(current.topLeft(), current.size().expandedTo(EditorPanelSize()));
        if (fitted != current) {
            // Grown on the screen it is on: moved up or left by what would hang over the
            // edge, never past the screen's top or left.
            const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
            if (where) {
                const QRect free = where->availableGeometry();
                if (fitted.right() > free.right())
                    fitted.moveRight(std::max(free.right(), free.left() + fitted.width() - 1));
                if (fitted.bottom() > free.bottom())
                    fitted.moveBottom(std::max(free.bottom(), free.top() + fitted.height() - 1));
            }
            if (!grownFrom)
                grownFrom = Placement();
            setGeometry(fitted);
            grownAt = fitted.topLeft();
        }
    }
    UpdateMinimumSize();
}

void CDDayWnd::RestoreAfterEditor()
{
    const QRect own = Placement();
    const bool wasGrown = grownFrom.has_value();
    grownFrom.reset();
    UpdateMinimumSize();
    if (wasGrown && !settings.isMini)
        setGeometry(own);
}

void CDDayWnd::UpdateMinimumSize()
{
    setMinimumSize(list.Editor() && !settings.isMini ? EditorPanelSize() : MINI_SIZE);
}

void CDDayWnd::ApplyZOrder()
{
    SetTopmost(windowControl.keepsOnTop && (settings.isTop || settings.isMini));
}

void CDDayWnd::SetTopmost(bool on)
{
    if (IsTopmost() == on)
        return;
    QWindow* window = windowHandle();
    if (window && testAttribute(Qt::WA_WState_Created)) {
        // setWindowFlag() would re-create and hide a visible panel; change the hint on the
        // native window and keep the widget's record of its flags in step.
        overrideWindowFlags(windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void CDDayWnd::UpdateCursor()
{
    setCursor(mouseMode == MouseResize ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
}

void CDDayWnd::SaveSettings(SaveWhen when)
{
    if (!created || closed)
        return;
    outsideMoveSave.stop();
    QRect placement = Placement();
    // A position the window system does not tell (Wayland) is never written: the saved one
    // stays, and the size is the one the user chose, not the compositor's.
    if (!windowControl.placesWindows)
        placement = QRect(keptPosition, settings.isMini ? MINI_SIZE : keptSize);
    else if (startPlace)
        placement.moveTopLeft(*startPlace);
    // Folded, the size it unfolds to is kept too: the strip's own is the Windows version's.
    keeper.SaveSettings(placement, settings.isMini ? savedPlacement.size() : QSize(0, 0), when);
}

void CDDayWnd::OnOutsideGeometryChange()
{
    if (created && !closed && !dragging && !shownAt && isVisible())
        outsideMoveSave.start();
}

bool CDDayWnd::IsOnChild(const QPoint& point) const
{
    return childAt(point) != nullptr;
}
