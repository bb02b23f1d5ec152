/*
 * Answers a screen reader from the list's live state, caching nothing: a part number is a view
 * index, passed unchanged to the store, to GetRowRect and to OpenEditor.
 */
#include "DDayListAccessible.h"

#include "DDayList.h"
#include "DataMgr.h"

CDDayListAccessible::CDDayListAccessible(CDDayList* list)
    : CDrawnPartsAccessible(list, QAccessible::List, QAccessible::ListItem)
{
}

void CDDayListAccessible::Install()
{
    InstallAccessibleFactory<CDDayList, CDDayListAccessible>();
}

CDDayList* CDDayListAccessible::List() const
{
    return static_cast<CDDayList*>(Widget());
}

int CDDayListAccessible::PartCount() const
{
    return List()->store ? int(List()->store->GetCount()) : 0;
}

QString CDDayListAccessible::PartName(int part) const
{
    const std::optional<DDayItem> item =
        List()->store ? List()->store->GetItem(part) : std::nullopt;
    return item ? CDDayList::AccessibleRowName(*item) : QString();
}

QRect CDDayListAccessible::PartRect(int part) const
{
    // A row scrolled above the top slot or below the list still counts as a part, but its
    // rectangle is empty.
    return List()->GetRowRect(part).value_or(QRect());
}

QAccessible::State CDDayListAccessible::PartState(int part) const
{
    QAccessible::State state = CDrawnPartsAccessible::PartState(part);
    state.selectable = true;
    state.focusable = true;
    // The highlight doubles as the selection, so moving the pointer over a row changes this too.
    state.selected = part == List()->hoverIndex;
    state.focused = state.selected && List()->hasFocus();
    return state;
}

void CDDayListAccessible::PressPart(int part)
{
    List()->OpenEditor(part);
}
