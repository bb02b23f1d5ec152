// CRectBtn: a window's painted rectangular buttons keyed by integer id. The
// owner places, paints and hit-tests them; a button is not a widget.
// Rectangles follow the convention of Drawing.h: QRect(x, y, width, height), the RECT
// (l, t, r, b) being QRect(l, t, r - l, b - t).
#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include <map>

class QPainter;
class QWidget;

struct ButtonEntry
{
    QRect rect = QRect(0, 0, 0, 0); // where it is painted, in the owner's coordinates
    bool hover = false;             // the mouse was last seen over it
    QString text;                   // painted centred
    int id = 0;                     // equal to its key
    bool checked = false;           // a toggle the owner keeps; painting ignores it
};

// How the buttons are painted: a vertical gradient from `top` to `bottom` (to `hoverBottom`
// under the mouse), a frame and centred text of `points` points.
struct ButtonStyle
{
    QRgb top;
    QRgb bottom;
    QRgb hoverTop;
    QRgb hoverBottom;
    QRgb frame;
    QRgb text;
    int points;

    // The design's: grey to black (red under the mouse), white frame and 8-point text.
    static ButtonStyle Usual();
    // Black (dark blue under the mouse) with white frame and text, which keep 4.5:1 or more
    // against every colour they are drawn on; the text `scale` times the usual size.
    static ButtonStyle HighContrast();
    ButtonStyle Scaled(qreal scale) const;
};

class CRectBtn
{
public:
    CRectBtn() = default;
    virtual ~CRectBtn() = default;

    // Adds a button; an id already present keeps its entry unchanged. Ids are never 0.
    void AddButton(int id, const QString& text);
    // The setters report whether the id was found; none of them repaints.
    bool SetButtonRect(int id, const QRect& rect);
    bool SetButtonText(int id, const QString& text);
    bool SetButtonChecked(int id, bool checked);
    bool IsButtonChecked(int id) const;

    // The smallest id whose rect contains the point (right and bottom edges excluded); 0 for
    // none.
    int HitTest(const QPoint& point) const;

    // Updates every hover flag for the point and asks owner to repaint (owner->update(rect))
    // exactly the buttons whose flag changed; owner may be null. A point outside every
    // button (e.g. QPoint(-1, -1) on leaveEvent) clears all hovers.
    void TrackHover(const QPoint& point, QWidget* owner);

    // Paints every button in ascending id order with its current hover flag.
    void DrawAll(QPainter& painter) const;
    void DrawAll(QPainter& painter, const ButtonStyle& style) const;
    // One button: gradient 0xFF808080 to black (red when hovered), white frame, white
    // 8-point text.
    static void DrawButton(QPainter& painter, const QRect& rect, const QString& text, bool hover);
    static void DrawButton(QPainter& painter, const QRect& rect, const QString& text, bool hover,
                           const ButtonStyle& style);

    // The entry of an id, or null.
    const ButtonEntry* FindButton(int id) const;
    const std::map<int, ButtonEntry>& Buttons() const { return buttons; }

    // RECT-style containment: left/top inclusive, right/bottom exclusive; empty rects
    // contain nothing.
    static bool RectContains(const QRect& rect, const QPoint& point);

private:
    std::map<int, ButtonEntry> buttons;
};
