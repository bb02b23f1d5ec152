#include "DDayWndAccessible.h"

#include "DDayWnd.h"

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
    Panel()->PressCaptionButton(id, Panel()->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
}
