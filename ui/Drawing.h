// Shared drawing helpers of every window: the UI font, the font of standard
// controls, and the gradient, frame and centred-text painters.
//
// Rectangle convention: every helper here takes a QRect as Qt defines it (x, y, width,
// height). A Win32 RECT (left, top, right, bottom; right and bottom exclusive) is
// QRect(left, top, right - left, bottom - top); the area painted is x .. x+width-1 by
// y .. y+height-1. Never build these rectangles from QRect::right()/bottom(), which are
// inclusive (x+width-1): use x() + width() for an exclusive right edge.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QWidget;

// The one typeface of the whole interface.
inline const QString UI_FONT_FACE = QStringLiteral("맑은 고딕");
// The background of the forms laid over the list: the editor and the settings page.
inline constexpr QRgb FORM_BACK_COLOR = 0xFFFCE384; // RGB(252, 227, 132)

// Maps UI_FONT_FACE to the faces installed: the face itself where the system has it, else
// the first installed Korean face (Noto Sans CJK KR, NanumGothic, ...), then a colour emoji
// face; every interface font names them, so Hangul renders everywhere. Done by the first
// font made at the latest; this does it now. Needs the QGuiApplication.
void InstallKoreanFontSubstitution();
// The same on a thread of its own (setting up the font database takes several milliseconds),
// so that the program's start goes on meanwhile; the first font made waits for it.
void StartKoreanFontLookUp();

// The interface font in pixels: height is the GDI height (negative = character height in
// pixels, so -12 gives a 12-pixel font), normal weight, in the faces that stand for
// UI_FONT_FACE.
QFont CreateUiFont(int height);
void CreateUiFont(QFont& font, int height);

// The control font assignment: gives the control the font (none = back to the inherited
// default font) and repaints it.
void SetControlFont(QWidget* control, const QFont* font);

// A painter made on a paint device for one paint step; it ends when
// it goes out of scope. Render hints stay at Qt's defaults (no antialiasing).
class GraphicsFromDC : public QPainter
{
public:
    explicit GraphicsFromDC(QPaintDevice* device) : QPainter(device) {}
    bool IsOk() const { return isActive(); }
};

// Fills rect with a vertical gradient: top colour on the first row, bottom colour on the last.
void FillGradientRect(QPainter& painter, const QRect& rect, QRgb top, QRgb bottom);

// A 1-pixel outline on the first and last rows and columns of rect (inside its edges), on
// whole device pixels at any scale: as thick as one pixel rounds to (125 %: 1, 150 %: 2).
void DrawFrameRect(QPainter& painter, const QRect& rect, QRgb color);

// Draws text centred both ways in rect in the interface's faces at the given point size
// (sans-serif when no Korean face is installed): word wrap, whole lines only, the last shown line ends in "…"
// when the text is cut.
void DrawCenteredText(QPainter& painter, const QRect& rect, const QString& text, QRgb color,
                      int points);

// The font DrawCenteredText uses for a point size.
QFont CenteredTextFont(int points);

// The lines DrawCenteredText draws for text in a rectangle of that width and height with
// that font, top to bottom, after wrapping and eliding (pure layout, no painting). At least
// the first line is always given, even when the rectangle is lower than one line.
QStringList CenteredTextLines(const QString& text, const QFont& font, int width, int height);
