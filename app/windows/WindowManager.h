// CWindowManager: what the window manager the panel runs under says of itself and of the
// panel's window, asked directly where Qt does not tell (X: the root window's EWMH
// properties and the X server's own idea of where a window is; sway: its IPC socket).
#pragma once

#include <QPoint>

#include <optional>

class QWindow;

class CWindowManager
{
public:
    // The EWMH hints the X window manager lists in _NET_SUPPORTED. Where no manager runs (bare
    // X) or the platform is not X, `listed` is false and nothing is known to be supported.
    struct Support
    {
        bool listed = false;
        bool moveResize = false;   // _NET_WM_MOVERESIZE: it moves and resizes when asked
        bool above = false;        // _NET_WM_STATE_ABOVE: it keeps a window on top
        bool activeWindow = false; // _NET_ACTIVE_WINDOW: it activates a window when asked
    };
    static Support Read();

    // Where the X server has the top-left corner of `window`'s client area on the root;
    // nullopt off X or when the window has no native window yet.
    static std::optional<QPoint> RootPosition(const QWindow* window);

    // Asks sway (SWAYSOCK) to put this process's floating window at `at`, in sway's layout
    // coordinates, which its XWayland's are. False where no sway answers or it refused.
    static bool MoveBySway(const QPoint& at);
};
