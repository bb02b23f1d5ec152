#include "PanelWindow.h"

#include "AppSettings.h"
#include "DDayWnd.h"
#include "WindowManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A saved place is kept only if this much of the caption left of the buttons is reachable
// too: enough to grab the panel by.
constexpr int CAPTION_DRAG_MIN = 20;
// A window manager's move comes as a stream of steps; save once it has stood still this long.
constexpr int OUTSIDE_MOVE_SAVE_MS = 1000;
// How long a desktop may take to activate the panel before it is marked urgent instead.
constexpr int ACTIVATION_WAIT_MS = 500;
// How long after a size change of its own the panel is put back where it was, should the
// window manager move it (sway centres a window that changed its size).
constexpr int KEEP_PLACE_MS = 4000;
// When, after such a size change, the panel looks where it is and asks to be put back: a
// busy window manager may move it late, and tell the panel nothing of it.
constexpr std::array<int, 4> KEEP_PLACE_CHECKS_MS = {150, 500, 1500, 3500};
// How long a window manager is given to carry out a move of the panel's own before the
// place is read back.
constexpr int MOVE_CHECK_MS = 300;
// How long into a drag the panel has moved itself before it looks whether it did: long
// enough for a busy window manager that obeys (openbox on a loaded machine) to have done so.
constexpr int OWN_MOVE_SEEN_MS = 600;
// How often in a row a folded panel given another size asks for its strip again.
constexpr int STRIP_ASK_LIMIT = 3;

} // namespace

CPlatform::WindowControl CPanelWindow::ControlOfDesktop(const CWindowManager::Support& support)
{
    CPlatform::WindowControl control = CPlatform::Current();
    // An X window manager says what it does: one that does not list the "above" state keeps
    // no window on top (weston's, sway's), whatever the desktop is called.
    if (support.listed && !support.above)
        control.keepsOnTop = false;
    return control;
}

Qt::WindowFlags CPanelWindow::Flags()
{
    return (CPlatform::Current().toolWindow ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
}

CPanelWindow::CPanelWindow(CDDayWnd& panel, CPlanKeeper& keeper)
    : panel(panel)
    , keeper(keeper)
    , settings(keeper.Settings())
    , keptPosition(CDDayWnd::FIRST_RUN_RECT.topLeft())
    , keptSize(CDDayWnd::FIRST_RUN_RECT.size())
{
    // Never smaller than the collapsed strip: a panel resized past its top-left corner
    // must still be there to grab.
    panel.setMinimumSize(CDDayWnd::MINI_SIZE);
    panel.setGeometry(CDDayWnd::FIRST_RUN_RECT);

    keepPlaceEnd.setSingleShot(true);
    keepPlaceEnd.setInterval(KEEP_PLACE_MS);
    connect(&keepPlaceEnd, &QTimer::timeout, this, [this] { keepPlace.reset(); });
    keepPlaceCheck.setSingleShot(true);
    connect(&keepPlaceCheck, &QTimer::timeout, this, &CPanelWindow::CheckKeptPlace);
    moveCheck.setSingleShot(true);
    moveCheck.setInterval(MOVE_CHECK_MS);
    connect(&moveCheck, &QTimer::timeout, this, &CPanelWindow::CheckOwnMove);
    outsideMoveSave.setSingleShot(true);
    outsideMoveSave.setInterval(OUTSIDE_MOVE_SAVE_MS);
    connect(&outsideMoveSave, &QTimer::timeout, this, [this] { SaveSettings(); });
}

void CPanelWindow::Place()
{
    UpdateCursor();
    const QRect savedRect = keeper.SavedPlacement();
    const bool saved = savedRect.width() > 0 && savedRect.height() > 0;
    if (saved)
        keptPosition = savedRect.topLeft();
    if (IsPlaceable(settings.left, settings.top, qint64(settings.right) - settings.left,
                    qint64(settings.bottom) - settings.top)) {
        ApplySavedPlace(QRect(settings.left, settings.top, settings.right - settings.left,
                              settings.bottom - settings.top));
        if (windowControl.placesWindows)
            startPlace = panel.geometry().topLeft();
    }
    // Started folded: it unfolds to the size it had, not to the strip's.
    if (settings.isMini)
        savedPlacement = QRect(panel.geometry().topLeft(),
                               QSize(settings.unfoldedWidth, settings.unfoldedHeight));
    keptSize = settings.isMini ? savedPlacement.size() : panel.geometry().size();
    placed = true;
    // A place that is not used counts as the one the panel takes: starting and closing again
    // writes nothing.
    if (!saved)
        keeper.CountAsSaved(Placement());
}

void CPanelWindow::ApplySavedPlace(const QRect& rect)
{
    panel.setGeometry(rect);
}

bool CPanelWindow::IsPlaceable(qint64 left, qint64 top, qint64 width, qint64 height)
{
    const auto inRange = [](qint64 v) { return v >= -QWIDGETSIZE_MAX && v <= QWIDGETSIZE_MAX; };
    if (width <= 0 || height <= 0 || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX
        || !inRange(left) || !inRange(top))
        return false;
    // A monitor unplugged or a panel left hanging over an edge must not take the panel with
    // it: the caption's buttons and something to grab it by must be on one screen, inside
    // what panels and docks leave free.
    const int shownWidth = std::max(int(width), CDDayWnd::MINI_SIZE.width());
    const int grabLeft = std::max(
        0, CDDayWnd::CaptionButtonRect(CDDayWnd::NEW_BUTTON_ID, shownWidth).x() - CAPTION_DRAG_MIN);
    const QRect caption(int(left) + grabLeft, int(top), shownWidth - grabLeft,
                        CDDayWnd::CAPTION_HEIGHT);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&caption](const QScreen* s) {
        return s->availableGeometry().contains(caption);
    });
}

QRect CPanelWindow::Placement() const
{
    // Where the X server has the panel, not where Qt last heard it was: a window manager's
    // report can be off by its frame (weston's), and a place saved from it drifts at each
    // start.
    // (Once the window is gone, as the program ends, by how far Qt's idea was off last.)
    if (const std::optional<QPoint> real = CWindowManager::RootPosition(panel.windowHandle()))
        realOffset = *real - panel.pos();
    const QRect shown(panel.pos() + realOffset, panel.size());
    if (!grownFrom)
        return shown;
    return QRect(grownFrom->topLeft() + (shown.topLeft() - grownAt), grownFrom->size());
}

void CPanelWindow::SaveSettings(SaveWhen when)
{
    if (!placed || closed)
        return;
    outsideMoveSave.stop();
    QRect placement = Placement();
    // A position the window system does not tell (Wayland) is never written: the saved one
    // stays, and the size is the one the user chose, not the compositor's.
    if (!windowControl.placesWindows)
        placement = QRect(keptPosition, settings.isMini ? CDDayWnd::MINI_SIZE : keptSize);
    else if (startPlace)
        placement.moveTopLeft(*startPlace);
    else if (keepPlace)
        placement.moveTopLeft(*keepPlace);
    // Where the window manager does the moving, it may also impose a size (a tiling layout):
    // the size saved is the one the user chose.
    if (windowControl.placesWindows && !OwnMovesObeyed())
        placement.setSize(settings.isMini ? CDDayWnd::MINI_SIZE : keptSize);
    // Folded, the size it unfolds to is kept too: the strip's own is the Windows version's.
    keeper.SaveSettings(placement, settings.isMini ? savedPlacement.size() : QSize(0, 0), when);
}

void CPanelWindow::ToggleMini()
{
    settings.isMini = !settings.isMini;
    stripAsked = 0;
    if (settings.isMini) {
        // The panel's own rectangle, not the one grown for an open editor.
        savedPlacement = Placement();
        if (!windowControl.placesWindows || !OwnMovesObeyed())
            savedPlacement.setSize(keptSize);
        grownFrom.reset();
        UpdateMinimumSize();
        KeepPlaceThroughResize(savedPlacement.topLeft());
        panel.setGeometry(QRect(savedPlacement.topLeft(), CDDayWnd::MINI_SIZE));
    } else {
        KeepPlaceThroughResize(Placement().topLeft());
        panel.resize(savedPlacement.height() > CDDayWnd::CAPTION_HEIGHT ? savedPlacement.size()
                                                                        : CDDayWnd::EXPANDED_SIZE);
        FitForm();
    }
    ApplyZOrder();
    SaveSettings();
}

QSize CPanelWindow::FormPanelSize() const
{
    // A form lies over the whole list; its layout says how much of it the form needs, its
    // margins included. The editor stays under an open settings page: both must fit.
    QSize form(0, 0);
    if (const CDDayEditWnd* editor = panel.List().Editor())
        form = form.expandedTo(editor->minimumSizeHint());
    if (panel.IsSettingOpen() && panel.SettingWnd().Form())
        form = form.expandedTo(panel.SettingWnd().Form()->minimumSizeHint());
    if (form.isEmpty())
        return CDDayWnd::MINI_SIZE;
    return QSize(CDDayWnd::MARGIN + form.width() + CDDayWnd::MARGIN,
                 CDDayWnd::CAPTION_HEIGHT + form.height() + CDDayWnd::MARGIN)
        .expandedTo(CDDayWnd::MINI_SIZE);
}

bool CPanelWindow::FormOpen() const
{
    return panel.List().Editor() || panel.IsSettingOpen();
}

void CPanelWindow::FitForm()
{
    if (FormOpen() && !settings.isMini) {
        const QRect current = panel.geometry();
        QRect fitted(current.topLeft(), current.size().expandedTo(FormPanelSize()));
        if (fitted != current) {
            // Grown on the screen it is on: moved up or left by what would hang over the
            // edge, never past the screen's top or left.
            const QScreen* where =
                panel.screen() ? panel.screen() : QGuiApplication::primaryScreen();
            if (where) {
                const QRect free = where->availableGeometry();
                if (fitted.right() > free.right())
                    fitted.moveRight(std::max(free.right(), free.left() + fitted.width() - 1));
                if (fitted.bottom() > free.bottom())
                    fitted.moveBottom(std::max(free.bottom(), free.top() + fitted.height() - 1));
            }
            if (!grownFrom)
                grownFrom = Placement();
            KeepPlaceThroughResize(fitted.topLeft() + realOffset);
            panel.setGeometry(fitted);
            grownAt = fitted.topLeft();
        }
    }
    UpdateMinimumSize();
}

void CPanelWindow::RestoreAfterForm()
{
    if (FormOpen()) {
        UpdateMinimumSize(); // the one left open may need less
        return;
    }
    const QRect own = Placement();
    const bool wasGrown = grownFrom.has_value();
    grownFrom.reset();
    UpdateMinimumSize();
    if (wasGrown && !settings.isMini) {
        KeepPlaceThroughResize(own.topLeft());
        panel.setGeometry(own);
    }
}

void CPanelWindow::UpdateMinimumSize()
{
    panel.setMinimumSize(FormOpen() && !settings.isMini ? FormPanelSize() : CDDayWnd::MINI_SIZE);
}

void CPanelWindow::ApplyZOrder()
{
    SetTopmost(windowControl.keepsOnTop && (settings.isTop || settings.isMini));
}

bool CPanelWindow::IsTopmost() const
{
    return panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void CPanelWindow::SetTopmost(bool on)
{
    if (IsTopmost() == on)
        return;
    QWindow* window = panel.windowHandle();
    if (window && panel.testAttribute(Qt::WA_WState_Created)) {
        // setWindowFlag() would re-create and hide a visible panel; change the hint on the
        // native window and keep the widget's record of its flags in step.
        panel.overrideWindowFlags(panel.windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    } else {
        panel.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void CPanelWindow::BringForward()
{
    if (settings.isMini)
        ToggleMini();
    panel.show();
    panel.raise();
    // _NET_ACTIVE_WINDOW on X, xdg-activation on Wayland (with the launcher's token where
    // one came). A desktop that refuses (no token, focus stealing prevention) is at least
    // asked to mark the panel as wanting attention.
    if (support.listed && !support.activeWindow) {
        QApplication::alert(&panel);
        return;
    }
    panel.activateWindow();
    QTimer::singleShot(ACTIVATION_WAIT_MS, this, [this] {
        if (!panel.isActiveWindow())
            QApplication::alert(&panel);
    });
}

void CPanelWindow::StartDrag(const QPoint& point, const QPoint& globalPoint)
{
    const bool resize = panel.InResizeGrip(point);
    // A size the user picks while the editor is open is the panel's own size from then on.
    if (resize)
        grownFrom.reset();
    // Wherever the panel lands from here is the user's choice, read back as it comes.
    startPlace.reset();
    keepPlace.reset();
    systemResizing = false;
    // The grip is handed over at the press where the window system takes it. A caption drag
    // is handed over only where the program's own moves are not obeyed, and only once the
    // pointer has gone the drag distance with the button still held: a compositor that took
    // the pointer at the press would take the second click of a double-click (the fold) too,
    // and a release that came before it started its move (a quick tap) would leave it
    // moving the panel with no button held.
    if (resize && StartSystemDrag(resize)) {
        UpdateCursor();
        return;
    }
    systemMovePending = !resize && !OwnMovesObeyed();
    ownMoveAsked.invalidate();
    dragAnchor = globalPoint;
    dragStartRect = panel.geometry();
    dragging = true;
    mouseMode = resize ? MouseResize : MouseMove;
    UpdateCursor();
}

bool CPanelWindow::StartSystemDrag(bool resize)
{
    // A Wayland compositor or an X window manager (EWMH) moves and resizes the window itself
    // when asked, for the press in hand: it knows the screen edges, its other windows and its
    // own rules, and it tells where the panel ended up. Only bare X has nobody to ask.
    QWindow* window = panel.windowHandle();
    const bool started = window
                         && (resize ? window->startSystemResize(Qt::BottomEdge | Qt::RightEdge)
                                    : window->startSystemMove());
    if (started) {
        systemResizing = resize;
        systemMoving = !resize;
        dragging = false;
        mouseMode = MouseIdle;
    }
    return started;
}

void CPanelWindow::OnPointerMove(const QMouseEvent& event)
{
    // The pointer is ours again with no button held: a resize the window system drove is over.
    if (event.buttons() == Qt::NoButton) {
        systemResizing = false;
        // A move the window manager drove is over: where it left the panel is read back and
        // saved (weston's X window manager tells the panel nothing of it).
        if (std::exchange(systemMoving, false) && CWindowManager::RootPosition(panel.windowHandle()))
            moveCheck.start();
    }
    if (dragging) {
        // Measured from the press, in client geometry throughout (pos() would include a
        // frame the window manager may report), so the grip stays under the pointer after
        // the size stopped at its minimum and a frame margin never shifts the panel.
        const QPoint delta = event.globalPosition().toPoint() - dragAnchor;
        if (systemMovePending && event.buttons().testFlag(Qt::LeftButton)
            && delta.manhattanLength() >= QApplication::startDragDistance()) {
            systemMovePending = false;
            if (StartSystemDrag(false)) {
                UpdateCursor();
                return;
            }
        }
        if (mouseMode == MouseMove) {
            if (OwnMoveIgnored()) {
                // The manager takes the rest of this drag, and the next ones from the start.
                ownMovesObeyed = false;
                if (StartSystemDrag(false)) {
                    UpdateCursor();
                    return;
                }
            }
            // Waiting for the drag distance where the window system does the moving: the
            // panel stays where it is until then.
            if (!systemMovePending) {
                panel.setGeometry(dragStartRect.translated(delta));
                if (!ownMoveAsked.isValid())
                    ownMoveAsked.start();
            }
        } else if (mouseMode == MouseResize) {
            const QSize size = (dragStartRect.size() + QSize(delta.x(), delta.y()))
                                   .expandedTo(panel.minimumSize());
            panel.setGeometry(QRect(dragStartRect.topLeft(), size));
        }
    } else {
        mouseMode = panel.InResizeGrip(event.position().toPoint()) ? MouseResize : MouseIdle;
    }
    UpdateCursor();
}

void CPanelWindow::OnPointerLeave()
{
    if (!dragging) {
        mouseMode = MouseIdle;
        UpdateCursor();
    }
}

void CPanelWindow::EndDrag()
{
    systemMovePending = false;
    if (!dragging)
        return;
    dragging = false;
    const bool moved = mouseMode == MouseMove && panel.pos() != dragStartRect.topLeft();
    if (mouseMode == MouseResize)
        keptSize = panel.size();
    mouseMode = MouseIdle;
    UpdateCursor();
    if (moved && windowControl.placesWindows
        && CWindowManager::RootPosition(panel.windowHandle())) {
        // What is saved is where the window system has the panel, once it has had time to
        // carry the move out: a move it did not make is never saved.
        moveCheck.start();
        return;
    }
    // The place is written when the user lets go, so a logout or a kill keeps it.
    if (panel.geometry() != dragStartRect)
        SaveSettings();
}

void CPanelWindow::UpdateCursor()
{
    panel.setCursor(mouseMode == MouseResize ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
}

void CPanelWindow::OnGeometryEvent(const QEvent& event)
{
    // The window system's own moves and resizes (a window manager's keyboard move, a
    // screen that changed) are ours to keep as well.
    if (event.type() == QEvent::Resize)
        KeepStrip();
    if (event.spontaneous()) {
        if (event.type() == QEvent::Resize && systemResizing && !settings.isMini)
            keptSize = panel.size();
        // The window manager has put the panel where it was asked to start, or moves it
        // itself long after the start (a keyboard move): where it is now is the place.
        if (event.type() == QEvent::Move && startPlace
            && (panel.pos() == *startPlace
                || (exposedFor.isValid() && exposedFor.elapsed() >= OUTSIDE_MOVE_SAVE_MS)))
            startPlace.reset();
        if (event.type() == QEvent::Move && keepPlace && panel.pos() + realOffset != *keepPlace)
            CWindowManager::MoveBySway(*keepPlace);
        OnOutsideGeometryChange();
    } else if (event.type() == QEvent::Move && startPlace && panel.pos() != *startPlace) {
        // Moved by the program itself (a fold, the editor's room): a new place of its own.
        startPlace.reset();
    }
}

bool CPanelWindow::OwnMoveIgnored()
{
    // Asked only until the manager is seen to obey (or not), a while into the first drag: an X
    // window manager that takes a window's place when it maps it may still ignore its moves
    // afterwards (weston's). One that obeys has moved the panel by then.
    if (ownMoveSeen || !support.moveResize || !ownMoveAsked.isValid()
        || ownMoveAsked.elapsed() < OWN_MOVE_SEEN_MS)
        return false;
    const std::optional<QPoint> real = CWindowManager::RootPosition(panel.windowHandle());
    if (!real)
        return false;
    ownMoveSeen = true;
    if (*real != dragStartRect.topLeft())
        return false;
    panel.setGeometry(QRect(*real, panel.size())); // where it really is, for the manager's move
    return true;
}

void CPanelWindow::CheckOwnMove()
{
    const std::optional<QPoint> real = CWindowManager::RootPosition(panel.windowHandle());
    if (real && *real != panel.geometry().topLeft()) {
        startPlace.reset(); // where the panel really is now is the user's choice
        // Not where it was asked to go. A manager that did not move it at all takes the
        // caption drag itself from now on, where it can (weston's X window manager).
        if (*real == dragStartRect.topLeft() && support.moveResize)
            ownMovesObeyed = false;
        // The panel's idea of its place is the window system's again.
        panel.setGeometry(QRect(*real, panel.size()));
    }
    SaveSettings();
}

void CPanelWindow::KeepPlaceThroughResize(const QPoint& at)
{
    // Only where the window manager does the moving: elsewhere the panel's own geometry holds.
    if (!windowControl.placesWindows || OwnMovesObeyed())
        return;
    // A size change soon after another (a fold and the unfold after it) keeps the place the
    // first one kept: the window system may not have put the panel back there yet.
    if (!keepPlace)
        keepPlace = at;
    keepPlaceEnd.start();
    keepPlaceChecks = 0;
    keepPlaceCheck.start(KEEP_PLACE_CHECKS_MS[0]);
}

void CPanelWindow::CheckKeptPlace()
{
    if (!keepPlace)
        return;
    const std::optional<QPoint> real = CWindowManager::RootPosition(panel.windowHandle());
    if (real && *real != *keepPlace)
        CWindowManager::MoveBySway(*keepPlace);
    if (++keepPlaceChecks < int(KEEP_PLACE_CHECKS_MS.size()))
        keepPlaceCheck.start(KEEP_PLACE_CHECKS_MS[size_t(keepPlaceChecks)]
                             - KEEP_PLACE_CHECKS_MS[size_t(keepPlaceChecks) - 1]);
}

void CPanelWindow::KeepStrip()
{
    // A compositor may hand a folded panel the size it had before (sway does when the focus
    // moves): it is asked for the strip again. One that keeps refusing (a tiling layout) is
    // asked only a few times, until a strip is seen again or the panel folds anew.
    if (!settings.isMini || panel.size() == CDDayWnd::MINI_SIZE || FormOpen()) {
        stripAsked = 0;
        return;
    }
    if (stripAsked >= STRIP_ASK_LIMIT)
        return;
    ++stripAsked;
    QTimer::singleShot(0, this, [this] {
        if (settings.isMini && !FormOpen() && panel.size() != CDDayWnd::MINI_SIZE)
            panel.resize(CDDayWnd::MINI_SIZE);
    });
}

void CPanelWindow::OnOutsideGeometryChange()
{
    if (placed && !closed && !dragging && !shownAt && panel.isVisible())
        outsideMoveSave.start();
}

void CPanelWindow::OnShow(const QShowEvent& event)
{
    QWindow* window = panel.windowHandle();
    if (event.spontaneous() || !window)
        return;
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
    shownAt = panel.geometry();
    window->removeEventFilter(this);
    window->installEventFilter(this);
}

bool CPanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel.windowHandle() && event->type() == QEvent::Expose && shownAt
        && panel.windowHandle()->isExposed()) {
        const QRect intended = *std::exchange(shownAt, std::nullopt);
        exposedFor.start();
        if (panel.geometry() != intended)
            panel.setGeometry(intended);
    }
    return QObject::eventFilter(watched, event);
}
