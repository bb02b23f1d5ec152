// One drawn part of a widget (a row of the list, a caption button) as assistive technology
// sees it; the widget's interface answers for it.
#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>

class CDrawnPartsAccessible;

class CDrawnPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // `owner` keeps this interface and deletes it with itself.
    CDrawnPartAccessible(CDrawnPartsAccessible* owner, int part);

    const CDrawnPartsAccessible* Owner() const { return owner; }
    int Part() const { return part; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    CDrawnPartsAccessible* owner;
    int part;
};
