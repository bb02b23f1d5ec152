// CPanelWindow: the panel as the window system sees it — its place and size, saved and put
// back, the fold, staying on top, and how each desktop moves, resizes and raises it.
#pragma once

#include "PlanKeeper.h"
#include "Platform.h"
#include "WindowManager.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <optional>

class AppSettings;
class CDDayWnd;
class QMouseEvent;
class QShowEvent;

class CPanelWindow : public QObject
{
    Q_OBJECT

public:
    enum MouseMode { MouseMove = 0, MouseResize = 1, MouseIdle = 2 };
    using SaveWhen = CPlanKeeper::SaveWhen;

    // The panel's window type: a frameless tool window, a plain one where the window system
    // fails a tool window (XWayland).
    static Qt::WindowFlags Flags();

    // The window of `panel`, which shows what `keeper` holds; both must outlive it. The panel
    // is at the first-run place until Place().
    CPanelWindow(CDDayWnd& panel, CPlanKeeper& keeper);

    // Whether a saved rectangle can be used: its caption strip with the buttons and some of
    // its drag area lies on one screen's available area.
    static bool IsPlaceable(qint64 left, qint64 top, qint64 width, qint64 height);
    // Puts the panel at its saved place (the first-run place when none is saved or its caption
    // could not be reached on any screen), folded if it was. From then on what changes is
    // saved.
    void Place();
    // The rectangle that is saved as the panel's place: its geometry, less what it grew by
    // for the editor.
    QRect Placement() const;
    // Has the keeper write placement, options and filter when they changed since the last
    // write, or always. Nothing is written before Place() or after the panel has closed.
    void SaveSettings(SaveWhen when = SaveWhen::Changed);
    // The panel has closed: nothing is saved from then on.
    void SetClosed() { closed = true; }
    bool IsClosed() const { return closed; }

    // Folds the panel to its caption strip, or unfolds it to the size it had.
    void ToggleMini();
    // The smallest panel that shows every control of the open forms (the editor, the settings
    // page) whole.
    QSize FormPanelSize() const;
    // While a form is open the panel is at least FormPanelSize(), moved as little as needed
    // to stay on its screen; back to its own size once the last form has closed.
    void FitForm();
    void RestoreAfterForm();

    // Topmost while pinned, and while collapsed (a strip must not get lost behind windows).
    void ApplyZOrder();
    bool IsTopmost() const;
    // Shows the panel in front, unfolded: activated where the desktop lets it, else marked as
    // wanting attention.
    void BringForward();

    // A press at `point` on the panel: the panel is moved from there, or resized from its grip.
    void StartDrag(const QPoint& point, const QPoint& globalPoint);
    // The drag in hand follows the pointer; without one the cursor says whether it is over the
    // grip.
    void OnPointerMove(const QMouseEvent& event);
    void OnPointerLeave();
    void EndDrag();
    bool IsDragging() const { return dragging; }
    MouseMode Mode() const { return mouseMode; }

    // A Move or Resize event of the panel, and its showing: what the window system did to it.
    void OnGeometryEvent(const QEvent& event);
    void OnShow(const QShowEvent& event);
    // What the window system lets the panel do (Wayland: no placing, no stay-on-top).
    const CPlatform::WindowControl& Control() const { return windowControl; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The one place the saved rectangle is applied at start. Under Wayland's xdg-shell only
    // its size takes (the compositor places the window); a layer-shell surface, where a
    // compositor offers one, would be anchored at the saved place here.
    void ApplySavedPlace(const QRect& rect);
    // Whether the window system obeys the panel's own moves: as the platform says, until a
    // move of its own is seen not to have happened.
    bool OwnMovesObeyed() const { return ownMovesObeyed; }
    // Hands the drag in hand to the window system; false where it takes none (bare X).
    bool StartSystemDrag(bool resize);
    void UpdateMinimumSize();
    bool FormOpen() const;
    // A move or resize the panel did not make itself (the window manager's): saved once it
    // has settled.
    void OnOutsideGeometryChange();
    // After a drag the panel made itself: reads its place back from the window system.
    void CheckOwnMove();
    // During a drag the panel makes itself: whether the window manager has left it where it
    // was (then it is to take the drag).
    bool OwnMoveIgnored();
    static CPlatform::WindowControl ControlOfDesktop(const CWindowManager::Support& support);
    // A size change of the panel's own is about to happen where the window manager does the
    // moving: should it move the panel for it, the panel is put back at `at` (and saved there).
    void KeepPlaceThroughResize(const QPoint& at);
    void CheckKeptPlace();
    // Folded, the panel stays the strip whatever size the window system hands it.
    void KeepStrip();
    void SetTopmost(bool on);
    void UpdateCursor();

    CDDayWnd& panel;
    CPlanKeeper& keeper;
    AppSettings& settings;
    const CWindowManager::Support support = CWindowManager::Read();
    const CPlatform::WindowControl windowControl = ControlOfDesktop(support);
    bool ownMovesObeyed = windowControl.ownMovesObeyed;
    // Where the panel is saved to be when its position cannot be read back: the saved place.
    QPoint keptPosition;
    // Wayland: the size the user chose (the saved one, a grip resize). A size the compositor
    // imposes (a tiling layout, a maximised state) is never saved over it.
    QSize keptSize;
    // A grip resize the window system drives is under way: the sizes it reports are the user's.
    bool systemResizing = false;
    // A caption move the window system drives is under way (read back once it is over).
    bool systemMoving = false;
    QElapsedTimer ownMoveAsked; // since the drag in hand first moved the panel itself
    bool ownMoveSeen = false;   // whether the manager obeys own moves has been read back
    mutable QPoint realOffset;  // where the X server has the panel less where Qt has it
    int stripAsked = 0; // times in a row the strip was asked for again (KeepStrip)
    // X: the saved place the panel was asked to start at, while the window manager has not put
    // it there (sway centres a new window). It is saved in place of the manager's choice until
    // the panel is moved.
    std::optional<QPoint> startPlace;
    // Where the panel is kept through a size change of its own, for a while (KEEP_PLACE_MS);
    // where the X server has it, as Placement() gives it.
    std::optional<QPoint> keepPlace;
    QTimer keepPlaceEnd;
    QTimer keepPlaceCheck; // single shot: CheckKeptPlace(), a few times after a size change
    int keepPlaceChecks = 0;
    QTimer moveCheck; // single shot: CheckOwnMove()
    QElapsedTimer exposedFor; // since the window system first showed the panel
    QRect savedPlacement; // the expanded rectangle captured at the last collapse
    QPoint dragAnchor;    // global position of the press that started the drag
    QRect dragStartRect;  // the panel's geometry at that press
    bool dragging = false;
    bool systemMovePending = false; // the window manager is asked once the pointer has moved
    MouseMode mouseMode = MouseIdle;
    QTimer outsideMoveSave; // single shot: saves a window manager's move once it settles
    bool placed = false; // Place() has run: what changes is saved from then on
    bool closed = false;
    // The geometry the window was shown at, until the window system has exposed it.
    std::optional<QRect> shownAt;
    // While grown for the editor: the panel's own rectangle then, and where the grown panel
    // was put (a drag of the grown panel moves the own rectangle along).
    std::optional<QRect> grownFrom;
    QPoint grownAt;
};
