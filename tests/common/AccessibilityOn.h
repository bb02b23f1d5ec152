// Turns the toolkit's accessibility on where no screen reader is connected (the offscreen
// platform), so that what a widget tells a reader reaches the test's update handler. There is
// no public call for it; Qt's own tests switch the platform's accessibility object, as here
// (the test links Qt6::GuiPrivate).
#pragma once

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

// While it lives, accessibility is on and every event goes to `handler`.
struct AccessibilityOn
{
    explicit AccessibilityOn(QAccessible::UpdateHandler handler)
    {
        SetActive(true);
        QAccessible::installUpdateHandler(handler);
    }
    ~AccessibilityOn()
    {
        QAccessible::installUpdateHandler(nullptr);
        SetActive(false);
    }
    AccessibilityOn(const AccessibilityOn&) = delete;
    AccessibilityOn& operator=(const AccessibilityOn&) = delete;

private:
    static void SetActive(bool on)
    {
        if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
            if (QPlatformAccessibility* accessibility = platform->accessibility())
                accessibility->setActive(on);
    }
};
