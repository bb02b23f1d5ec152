// CMainFrame: the never-shown owner of the program's visible panel; when the panel is gone,
// the program ends.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>

class CMainFrame : public QObject
{
public:
    explicit CMainFrame(QObject* parent = nullptr);
    ~CMainFrame() override;

    // Creates and shows the panel window; false when there is no panel to show.
    bool Create();

    // Takes the panel. Its destruction, or PostClose(), ends the event loop.
    void SetPanel(std::unique_ptr<QWidget> panel);
    QWidget* Panel() const { return panel.get(); }

    // The panel has closed: quit once control is back in the event loop, so the panel's own
    // close handling (saving the settings) finishes first.
    void PostClose();

private:
    void OnPanelDestroyed();

    std::unique_ptr<QWidget> panel;
    QMetaObject::Connection panelDestroyed;
};
