/*
 * Presents the caption buttons that the panel draws itself to assistive technology as children of
 * its window. Each part is a position in one fixed table of button ids; names, rectangles, states
 * and keys are asked of the panel at every call, so nothing is cached here. Presses go back to the
 * panel, at once or through the event loop.
 */
#include "DDayWndAccessible.h"

#include "DDayWnd.h"

#include <QPointer>

#include <algorithm>

// The position here is the part number that the Part methods index without a bounds check, so
// `part` must stay within 0 to PartCount() - 1.
const std::array<int, 5> CDDayWndAccessible::BUTTONS = {
    CDDayWnd::NEW_BUTTON_ID, CDDayWnd::SETTING_BUTTON_ID, CDDayWnd::FILTER_BUTTON_ID,
    CDDayWnd::PIN_BUTTON_ID, CDDayWnd::CLOSE_BUTTON_ID};

CDDayWndAccessible::CDDayWndAccessible(CDDayWnd* panel)
    : CDrawnPartsAccessible(panel, QAccessible::Window, QAccessible::Button)
{
}

void CDDayWndAccessible::Install()
{
    InstallAccessibleFactory<CDDayWnd, CDDayWndAccessible>();
}

CDDayWnd* CDDayWndAccessible::Panel() const
{
    // The cast holds because the constructor accepts only a CDDayWnd.
    return static_cast<CDDayWnd*>(Widget());
}

QString CDDayWndAccessible::PartName(int part) const
{
    return Panel()->CaptionButtonName(BUTTONS[size_t(part)]);
}

QRect CDDayWndAccessible::PartRect(int part) const
{
    return CDDayWnd::CaptionButtonRect(BUTTONS[size_t(part)], Panel()->width());
}

QAccessible::State CDDayWndAccessible::PartState(int part) const
{
    QAccessible::State state = CDrawnPartsAccessible::PartState(part);
    if (BUTTONS[size_t(part)] == CDDayWnd::PIN_BUTTON_ID) {
        state.checkable = true;
        state.checked = Panel()->Buttons().IsButtonChecked(CDDayWnd::PIN_BUTTON_ID);
    }
    return state;
}

void CDDayWndAccessible::PressPart(int part)
{
    const int id = BUTTONS[size_t(part)];
    const QRect button = CDDayWnd::CaptionButtonRect(id, Panel()->width());
    if (id != CDDayWnd::FILTER_BUTTON_ID) {
        // QRect's bottom is its last row inside: a button with top 4 and height 20 has bottom 23,
        // so adding 1 gives 24, the row just under it.
        Panel()->PressCaptionButton(id, Panel()->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
        return;
    }
    // The category menu waits for its choice: it opens once the reader's call has returned,
    // or the reader would wait for its answer as long.
    QPointer<CDDayWnd> panel = Panel();
    QMetaObject::invokeMethod(
        panel,
        [panel, id] {
            if (!panel)
                return;
            // Measured again, since the panel's width may have changed while the call was queued.
            const QRect button = CDDayWnd::CaptionButtonRect(id, panel->width());
            panel->PressCaptionButton(id, panel->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
        },
        Qt::QueuedConnection);
}

QAccessibleInterface* CDDayWndAccessible::PartOf(CDDayWnd* panel, int id)
{
    const auto at = std::find(BUTTONS.begin(), BUTTONS.end(), id);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(panel);
    if (at == BUTTONS.end() || !window)
        return nullptr;
    // The table position doubles as the child index, which needs the caption buttons to come first
    // among the window's children.
    return window->child(int(at - BUTTONS.begin()));
}

QString CDDayWndAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Description)
        return Panel()->AccessibleDescription();
    return CDrawnPartsAccessible::text(type);
}

QString CDDayWndAccessible::PartDescription(int part) const
{
    return Panel()->CaptionButtonDescription(BUTTONS[size_t(part)]);
}

QStringList CDDayWndAccessible::PartKeyBindings(int part) const
{
    const QKeySequence key = CDDayWnd::CaptionButtonKey(BUTTONS[size_t(part)]);
    // A button without a key gives an empty list, not a list holding an empty string.
    return key.isEmpty() ? QStringList() : QStringList{key.toString(QKeySequence::NativeText)};
}

QAccessible::Role CDDayWndAccessible::PartRole(int part) const
{
    // Qt's bridge has no toggle button role: a toggle is told as a check box, as Qt tells its
    // own checkable buttons.
    return BUTTONS[size_t(part)] == CDDayWnd::PIN_BUTTON_ID ? QAccessible::CheckBox
                                                            : CDrawnPartsAccessible::PartRole(part);
}
