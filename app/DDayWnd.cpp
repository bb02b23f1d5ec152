#include "DDayWnd.h"

#include "AppSettings.h"
#include "Drawing.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace {

constexpr int BUTTON_TOP = 3;
constexpr int BUTTON_WIDTH = 20;
constexpr int BUTTON_HEIGHT = 16;
constexpr int MENU_FONT_HEIGHT = -12;
// Fire a little after midnight so the local date has surely turned.
constexpr qint64 MIDNIGHT_MARGIN_MS = 1000;
// While an edit is open the view must not be re-sorted under it; look again shortly.
constexpr int EDIT_RETRY_MS = 60 * 1000;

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

// A saved rectangle is usable when it is a real size and at least partly on a screen today;
// a monitor unplugged since the last run must not take the panel with it.
bool IsPlaceable(qint64 left, qint64 top, qint64 width, qint64 height)
{
    const auto inRange = [](qint64 v) { return v >= -QWIDGETSIZE_MAX && v <= QWIDGETSIZE_MAX; };
    if (width <= 0 || height <= 0 || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX
        || !inRange(left) || !inRange(top))
        return false;
    const QRect rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                     static_cast<int>(height));
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&rect](const QScreen* s) { return s->geometry().intersects(rect); });
}

} // namespace

CDDayWnd::CDDayWnd(AppSettings& settings, CDataMgr::Clock clock)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , settings(settings)
    , store(settings.LunarTablePath(), settings.PlanFilePath(), std::move(clock))
    , list(this)
    , settingWnd(this)
{
    setObjectName(QStringLiteral("DDayWnd"));
    setWindowTitle(QStringLiteral("Wendaly"));
    setMouseTracking(true);
    list.setObjectName(QStringLiteral("DDayList"));
    list.store = &store;
    list.sink = this;
    // The page exists only while opened; a child would otherwise appear with the panel.
    settingWnd.hide();
    setGeometry(FIRST_RUN_RECT);

    midnightTimer.setSingleShot(true);
    connect(&midnightTimer, &QTimer::timeout, this, &CDDayWnd::CheckDate);
    // A resumed system shows itself as the program becoming active again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    CheckDate();
            });
}

CDDayWnd::~CDDayWnd()
{
    SaveSettings();
}

void CDDayWnd::Create()
{
    settings.LoadPanelSettings();
    store.LoadPlan();
    if (settings.filter.isEmpty())
        store.SetFilter(false, QString());
    else
        store.SetFilter(true, settings.filter);
    store.SortByDays();
    countedDate = store.Today();
    UpdateCursor();

    ApplyZOrder();

    buttons.AddButton(CLOSE_BUTTON_ID, QStringLiteral("X"));
    buttons.AddButton(PIN_BUTTON_ID, settings.isTop ? PINNED_TEXT : UNPINNED_TEXT);
    buttons.AddButton(FILTER_BUTTON_ID, QStringLiteral("F"));
    buttons.SetButtonChecked(PIN_BUTTON_ID, settings.isTop);
    buttons.AddButton(SETTING_BUTTON_ID, QStringLiteral("S"));
    buttons.AddButton(NEW_BUTTON_ID, QStringLiteral("N"));

    OnTransparencyChanged(settings.transparency);

    if (IsPlaceable(settings.left, settings.top, qint64(settings.right) - settings.left,
                    qint64(settings.bottom) - settings.top)) {
        setGeometry(settings.left, settings.top, settings.right - settings.left,
                    settings.bottom - settings.top);
    }
    LayoutChildren();
    ArmMidnightTimer();
    created = true;
}

void CDDayWnd::OnListNotify(int)
{
}

void CDDayWnd::OnTransparencyChanged(int value)
{
    value = std::clamp(value, 0, TRANSPARENCY_CEILING);
    settings.transparency = value;
    alpha = (100 - value) * 255 / 100;
    setWindowOpacity(alpha / 255.0);
}

void CDDayWnd::OnSettingClosed()
{
    settingWnd.hide();
    list.show();
}

std::unique_ptr<QMenu> CDDayWnd::BuildCategoryMenu()
{
    std::set<QString> types;
    store.GetTypes(types);
    const QString current = store.filterText;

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
    addCommand(ALL_TYPES, MENU_ALL_COMMAND, current == ALL_TYPES);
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
}

void CDDayWnd::CheckDate()
{
    if (!created)
        return;
    const QDate today = store.Today();
    if (today != countedDate) {
        if (list.Editor()) {
            midnightTimer.start(EDIT_RETRY_MS);
            return;
        }
        store.RecountAll();
        countedDate = today;
        list.ResetView();
    }
    ArmMidnightTimer();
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
    if (event->type() == QEvent::WindowActivate) {
        CheckDate();
        // Keys go to the list unless something inside it (the editor) had the focus.
        if (!focusWidget() && !list.isHidden())
            list.setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

void CDDayWnd::paintEvent(QPaintEvent*)
{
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
    for (const int id : CAPTION_BUTTON_IDS)
        buttons.SetButtonRect(id, CaptionButtonRect(id, cx));
}

void CDDayWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CheckDate();
}

void CDDayWnd::closeEvent(QCloseEvent* event)
{
    midnightTimer.stop();
    SaveSettings();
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
    if (!dragging) {
        switch (buttons.HitTest(point)) {
        case CLOSE_BUTTON_ID:
            OnCloseButton();
            return;
        case PIN_BUTTON_ID:
            OnPinButton();
            return;
        case SETTING_BUTTON_ID:
            if (!IsSettingOpen())
                OpenSettingPage();
            break;
        case NEW_BUTTON_ID:
            list.OpenEditor(-1);
            return;
        case FILTER_BUTTON_ID: {
            const std::unique_ptr<QMenu> menu = BuildCategoryMenu();
            menu->exec(QCursor::pos());
            return;
        }
        default:
            break;
        }
    }
    StartDrag(point, event->globalPosition().toPoint());
}

void CDDayWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging) {
        dragging = false;
        mouseMode = MouseIdle;
        UpdateCursor();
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
    if (dragging) {
        const QPoint global = event->globalPosition().toPoint();
        const QPoint delta = global - dragAnchor;
        if (mouseMode == MouseMove) {
            move(pos() + delta);
            dragAnchor = global;
        } else if (mouseMode == MouseResize) {
            resize(width() + delta.x(), height() + delta.y());
            dragAnchor = global;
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
    CheckDate();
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
        list.OnEditClosed(EditCancelled);
    else if (IsSettingOpen())
        OnSettingClosed();
    else
        close();
}

void CDDayWnd::OnPinButton()
{
    const bool pinned = !buttons.IsButtonChecked(PIN_BUTTON_ID);
    buttons.SetButtonChecked(PIN_BUTTON_ID, pinned);
    buttons.SetButtonText(PIN_BUTTON_ID, pinned ? PINNED_TEXT : UNPINNED_TEXT);
    settings.isTop = pinned;
    ApplyZOrder();
    update(CaptionButtonRect(PIN_BUTTON_ID, width()));
}

void CDDayWnd::OpenSettingPage()
{
    settingWnd.SetSink(this);
    settingWnd.SetInitialTransparency(settings.transparency);
    settingWnd.Create(listRect);
    list.hide();
}

void CDDayWnd::StartDrag(const QPoint& point, const QPoint& globalPoint)
{
    dragAnchor = globalPoint;
    dragging = true;
    mouseMode = InResizeGrip(point) ? MouseResize : MouseMove;
    UpdateCursor();
}

void CDDayWnd::ToggleMini()
{
    settings.isMini = !settings.isMini;
    if (settings.isMini) {
        savedPlacement = geometry();
        resize(MINI_SIZE);
    } else {
        resize(savedPlacement.height() > CAPTION_HEIGHT ? savedPlacement.size() : EXPANDED_SIZE);
    }
    ApplyZOrder();
}

void CDDayWnd::ApplyZOrder()
{
    SetTopmost(settings.isTop || settings.isMini);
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

void CDDayWnd::ArmMidnightTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight = now.date().addDays(1).startOfDay();
    const qint64 ms = now.msecsTo(midnight) + MIDNIGHT_MARGIN_MS;
    // At least a second, at most a day and a bit: a clock set back must not stall the watch.
    midnightTimer.start(int(std::clamp<qint64>(ms, 1000, 25 * 3600 * 1000)));
}

void CDDayWnd::SaveSettings()
{
    if (!created || saved)
        return;
    saved = true;
    const QRect placement = geometry();
    settings.left = placement.x();
    settings.top = placement.y();
    settings.right = placement.x() + placement.width();
    settings.bottom = placement.y() + placement.height();
    settings.filter = store.filterOn ? store.filterText : QString();
    settings.SavePanelSettings();
}

bool CDDayWnd::IsOnChild(const QPoint& point) const
{
    return childAt(point) != nullptr;
}
