/*
 * Presents a widget's drawn parts as accessible children, numbered ahead of its real child
 * widgets. Subclasses describe the parts by index; child() makes their interfaces on demand and
 * the toolkit's registry holds them under the ids in `parts` until the destructor deletes them.
 */
#include "DrawnPartsAccessible.h"

#include "DrawnPartAccessible.h"

#include <QAccessibleActionInterface>
#include <QWidget>

CDrawnPartsAccessible::CDrawnPartsAccessible(QWidget* widget, QAccessible::Role role,
                                             QAccessible::Role partRole)
    : QAccessibleWidget(widget, role), partRole(partRole)
{
}

CDrawnPartsAccessible::~CDrawnPartsAccessible()
{
    for (const QAccessible::Id id : parts)
        QAccessible::deleteAccessibleInterface(id);
}

int CDrawnPartsAccessible::childCount() const
{
    return PartCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface* CDrawnPartsAccessible::child(int index) const
{
    const int count = PartCount();
    if (index < 0)
        return nullptr;
    // With 5 parts, index 6 is child widget 1; indexOfChild does the reverse.
    if (index >= count)
        return QAccessibleWidget::child(index - count);
    // Fills every gap up to the index, so that parts[i] is always part i: asking for child 2 first
    // registers 0, 1 and 2. Entries stay when the count shrinks and serve again when it grows.
    while (int(parts.size()) <= index) {
        auto* part = new CDrawnPartAccessible(const_cast<CDrawnPartsAccessible*>(this),
                                              int(parts.size()));
        parts.push_back(QAccessible::registerAccessibleInterface(part));
    }
    return QAccessible::accessibleInterface(parts[size_t(index)]);
}

int CDrawnPartsAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // A part of another widget, or one past the current end, is no child of this one.
    if (const auto* part = dynamic_cast<const CDrawnPartAccessible*>(child))
        return part->Owner() == this && part->Part() < PartCount() ? part->Part() : -1;
    const int index = QAccessibleWidget::indexOfChild(child);
    return index < 0 ? -1 : PartCount() + index;
}

QAccessibleInterface* CDrawnPartsAccessible::childAt(int x, int y) const
{
    // Only the parts need widget coordinates; the base class is handed the screen position
    // unchanged. Where parts overlap, the lowest index wins.
    const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
    for (int part = 0; part < PartCount(); ++part) {
        if (PartRect(part).contains(point))
            return child(part);
    }
    return QAccessibleWidget::childAt(x, y);
}

QAccessible::State CDrawnPartsAccessible::PartState(int part) const
{
    QAccessible::State state;
    state.invisible = PartRect(part).isEmpty() || !widget()->isVisible();
    return state;
}

QStringList CDrawnPartsAccessible::PartActions(int part) const
{
    if (PartRole(part) == QAccessible::CheckBox)
        return {QAccessibleActionInterface::toggleAction(),
                QAccessibleActionInterface::pressAction()};
    return {QAccessibleActionInterface::pressAction()};
}
