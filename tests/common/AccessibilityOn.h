// Turns the toolkit's accessibility on where no screen reader is connected (the offscreen
// platform), so that what a widget tells a reader reaches the test's update handler. Qt's own
// tests do this through the platform's accessibility object, which has no public call; its
// exported functions are declared here as Qt 6 has them.
#pragma once

#include <QAccessible>

class QPlatformIntegration;

class QPlatformAccessibility
{
public:
    void setActive(bool active);
};

class QPlatformIntegration
{
public:
    // Not overridden by the offscreen platform: its accessibility is the base class's.
    QPlatformAccessibility* accessibility() const;
};

class QGuiApplicationPrivate
{
public:
    static QPlatformIntegration* platform_integration;
};

// While it lives, accessibility is on and every event goes to `handler`.
struct AccessibilityOn
{
    explicit AccessibilityOn(QAccessible::UpdateHandler handler)
    {
        if (QGuiApplicationPrivate::platform_integration)
            if (QPlatformAccessibility* platform =
                    QGuiApplicationPrivate::platform_integration->accessibility())
                platform->setActive(true);
        QAccessible::installUpdateHandler(handler);
    }
    ~AccessibilityOn()
    {
        QAccessible::installUpdateHandler(nullptr);
        if (QGuiApplicationPrivate::platform_integration)
            if (QPlatformAccessibility* platform =
                    QGuiApplicationPrivate::platform_integration->accessibility())
                platform->setActive(false);
    }
    AccessibilityOn(const AccessibilityOn&) = delete;
    AccessibilityOn& operator=(const AccessibilityOn&) = delete;
};
