/*
 * Answers accessibility queries about one drawn part by passing its index on to the owning
 * widget's interface. It stores only the owner and the index, so each answer reflects the owner's
 * parts as they are now. Names, rectangles, states and actions are given only while isValid()
 * holds.
 */
#include "DrawnPartAccessible.h"

#include "DrawnPartsAccessible.h"

#include <QWidget>

CDrawnPartAccessible::CDrawnPartAccessible(CDrawnPartsAccessible* owner, int part)
    : owner(owner), part(part)
{
}

bool CDrawnPartAccessible::isValid() const
{
    // A row past the end of a list that got shorter is gone until the list grows again.
    return owner->isValid() && part < owner->PartCount();
}

QWindow* CDrawnPartAccessible::window() const
{
    return owner->window();
}

QAccessibleInterface* CDrawnPartAccessible::parent() const
{
    return owner;
}

QString CDrawnPartAccessible::text(QAccessible::Text type) const
{
    if (!isValid())
        return {};
    switch (type) {
    case QAccessible::Name:
        return owner->PartName(part);
    case QAccessible::Description:
        return owner->PartDescription(part);
    default:
        return {};
    }
}

QRect CDrawnPartAccessible::rect() const
{
    if (!isValid())
        return {};
    // The owner answers in widget coordinates, while assistive technology expects screen
    // coordinates.
    const QRect local = owner->PartRect(part);
    return QRect(owner->Widget()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role CDrawnPartAccessible::role() const
{
    // Not guarded by isValid(), so a PartRole override can be asked about an index past the end.
    return owner->PartRole(part);
}

QAccessible::State CDrawnPartAccessible::state() const
{
    return isValid() ? owner->PartState(part) : QAccessible::State();
}

void* CDrawnPartAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: with two base classes, the action interface's address differs from that of
    // the object's first base.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList CDrawnPartAccessible::actionNames() const
{
    return isValid() ? owner->PartActions(part) : QStringList();
}

void CDrawnPartAccessible::doAction(const QString& actionName)
{
    // Unknown action names are ignored; toggle and press both end in the same PressPart.
    if (isValid() && owner->PartActions(part).contains(actionName))
        owner->PressPart(part);
}

QStringList CDrawnPartAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (!isValid() || !owner->PartActions(part).contains(actionName))
        return {};
    return owner->PartKeyBindings(part);
}
