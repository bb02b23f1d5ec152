// CPlatform: which window system the program runs on, picked before the application object
// exists, and what that window system lets the program do with its own windows.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class CPlatform
{
public:
    // What the process was started with, as far as the choice goes.
    struct Environment
    {
        QString sessionType;    // XDG_SESSION_TYPE
        QString display;        // DISPLAY
        QString waylandDisplay; // WAYLAND_DISPLAY
        QString qpaPlatform;    // QT_QPA_PLATFORM
        QStringList arguments;  // argv, the program's name first
        QString desktop;        // XDG_CURRENT_DESKTOP
    };

    enum class Choice {
        Asked,   // the user named a platform (QT_QPA_PLATFORM or -platform): obeyed
        Xcb,     // a Wayland session that has X beside it: X, which can place and raise us
        Wayland, // Wayland and no X: native Wayland, Qt's own choice there
        Default, // no Wayland (an X11 session, or no session at all): Qt's own choice
    };

    // The choice for an environment; pure, so every case is a table row.
    static Choice Choose(const Environment& environment);
    // The QT_QPA_PLATFORM value the choice sets; empty when it leaves Qt to choose or obey.
    static QByteArray PlatformToSet(Choice choice);
    // This process's environment and arguments.
    static Environment FromProcess(int argc, char** argv);
    // Chooses for this process and sets QT_QPA_PLATFORM when the choice says so. Call before
    // the application object is made.
    static Choice Apply(int argc, char** argv);

    // What the window system lets a program do with its own top-level windows. A Wayland
    // compositor that offers layer-shell (KDE, wlroots) could place the panel after all:
    // support for it would say so here and anchor the panel where CPanelWindow applies its
    // saved place (ApplySavedPlace).
    struct WindowControl
    {
        bool placesWindows = true; // move(), a position it can read back and save
        bool keepsOnTop = true;    // Qt::WindowStaysOnTopHint is honoured
        // A Qt::Tool panel gets the keyboard and its message boxes. Not on XWayland: Qt makes
        // an unowned tool window transient for its hidden leader window, and weston's X window
        // manager then gives it no focus, maps it late and dies on its first message box.
        bool toolWindow = true;
        // The window manager obeys the program's own moves and reports them back (X, and the
        // X window managers of GNOME, KDE and weston). Sway ignores them on its XWayland; a
        // Wayland compositor takes none.
        bool ownMovesObeyed = true;
        bool setsOpacity = true; // setWindowOpacity() shows
    };
    // For a Qt platform name (QGuiApplication::platformName()), in a Wayland session or not,
    // on a desktop (XDG_CURRENT_DESKTOP).
    static WindowControl WindowControlOf(const QString& platformName, bool waylandSession = false,
                                         const QString& desktop = {});
    // For the platform this application runs on, or what a test set.
    static WindowControl Current();
    // Makes Current() answer `control` (a test's window system); nullopt ends it.
    static void SetCurrentForTest(std::optional<WindowControl> control);
};
