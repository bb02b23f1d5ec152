// What assistive technology (a screen reader through AT-SPI) sees of a widget that draws
// parts of itself as controls, the list's rows or the panel's caption buttons: the widget
// with those parts as children ahead of its child widgets.
#pragma once

#include <QAccessibleWidget>

#include <vector>

class CDrawnPartsAccessible : public QAccessibleWidget
{
public:
    CDrawnPartsAccessible(QWidget* widget, QAccessible::Role role, QAccessible::Role partRole);
    ~CDrawnPartsAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The parts, in reading order; each is the child of the same index.
    virtual int PartCount() const = 0;
    virtual QString PartName(int part) const = 0;
    // In the widget's coordinates; an empty one is not shown.
    virtual QRect PartRect(int part) const = 0;
    virtual QAccessible::State PartState(int part) const;
    // What the part's press action does (a button's click, a row's edit).
    virtual void PressPart(int part) = 0;
    // What the part does, in a sentence; empty for none.
    virtual QString PartDescription(int) const { return {}; }
    // The keys that do what the part's actions do (as QKeySequence::NativeText); none: empty.
    virtual QStringList PartKeyBindings(int) const { return {}; }
    // The part's role: the one given at construction unless a part is of another kind.
    virtual QAccessible::Role PartRole(int) const { return partRole; }
    // The part's actions: press, and for a part that is a check box also toggle; each does
    // PressPart.
    QStringList PartActions(int part) const;
    QWidget* Widget() const { return widget(); }

private:
    QAccessible::Role partRole;
    // The parts' interfaces, made when first asked for and kept as long as this one, so that
    // a part keeps its identity while the reader holds it.
    mutable std::vector<QAccessible::Id> parts;
};

// Has the toolkit make an `Interface` for every `Widget` it is asked about; once a program.
template <typename Widget, typename Interface>
void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* widget = qobject_cast<Widget*>(object);
            return widget ? new Interface(widget) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}
