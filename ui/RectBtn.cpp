/*
 * Keeps a window's buttons as plain entries in a map ordered by id, and paints and hit-tests them
 * on the owner's behalf. The owner adds an id first, since the setters refuse unknown ones, then
 * gives it a rectangle; until then it is empty and cannot be hit. Mouse moves go through
 * TrackHover, which stores the hover flags that DrawAll later reads to pick each button's colours.
 * Clicks go through HitTest, which uses the same containment rule but neither reads nor changes
 * those flags.
 */
#include "RectBtn.h"

#include "Drawing.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr QRgb BUTTON_TOP = 0xFF808080;
constexpr QRgb BUTTON_BOTTOM = 0xFF000000;
constexpr QRgb BUTTON_BOTTOM_HOVER = 0xFFFF0000;
constexpr QRgb BUTTON_FRAME = 0xFFFFFFFF;
constexpr QRgb BUTTON_TEXT = 0xFFFFFFFF;
constexpr int BUTTON_TEXT_POINTS = 8;

} // namespace

ButtonStyle ButtonStyle::Usual()
{
    return {BUTTON_TOP,   BUTTON_BOTTOM, BUTTON_TOP, BUTTON_BOTTOM_HOVER,
            BUTTON_FRAME, BUTTON_TEXT,   BUTTON_TEXT_POINTS};
}

ButtonStyle ButtonStyle::HighContrast()
{
    // Top and bottom are equal in each pair, so the gradient comes out as one flat colour.
    return {0xFF000000, 0xFF000000, 0xFF00306E, 0xFF00306E, 0xFFFFFFFF, 0xFFFFFFFF,
            BUTTON_TEXT_POINTS};
}

ButtonStyle ButtonStyle::Scaled(qreal scale) const
{
    ButtonStyle scaled = *this;
    // Rounded to whole points: 8 at scale 1.25 gives 10, at 1.1 (8.8) gives 9.
    scaled.points = qRound(points * scale);
    return scaled;
}

void CRectBtn::AddButton(int id, const QString& text)
{
    ButtonEntry entry;
    entry.text = text;
    entry.id = id;
    buttons.emplace(id, entry); // leaves an existing entry unchanged
}

bool CRectBtn::SetButtonRect(int id, const QRect& rect)
{
    const auto it = buttons.find(id);
    if (it == buttons.end())
        return false;
    // The hover flag keeps its old value until the next TrackHover, which asks to repaint only the
    // new rectangle; the owner must refresh the old area itself.
    it->second.rect = rect;
    return true;
}

bool CRectBtn::SetButtonText(int id, const QString& text)
{
    const auto it = buttons.find(id);
    if (it == buttons.end())
        return false;
    it->second.text = text;
    return true;
}

bool CRectBtn::SetButtonChecked(int id, bool checked)
{
    const auto it = buttons.find(id);
    if (it == buttons.end())
        return false;
    it->second.checked = checked;
    return true;
}

bool CRectBtn::IsButtonChecked(int id) const
{
    const ButtonEntry* entry = FindButton(id);
    return entry && entry->checked;
}

const ButtonEntry* CRectBtn::FindButton(int id) const
{
    const auto it = buttons.find(id);
    return it == buttons.end() ? nullptr : &it->second;
}

// QRect(10, 5, 20, 8) holds x 10 to 29 and y 5 to 12, so buttons sharing an edge never both claim
// a point.
bool CRectBtn::RectContains(const QRect& rect, const QPoint& point)
{
    // Not QRect::contains, which normalises a negative width or height.
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width()
           && point.y() >= rect.y() && point.y() < rect.y() + rect.height();
}

int CRectBtn::HitTest(const QPoint& point) const
{
    for (const auto& [id, entry] : buttons) {
        if (RectContains(entry.rect, point))
            return id;
    }
    return 0;
}

void CRectBtn::TrackHover(const QPoint& point, QWidget* owner)
{
    for (auto& [id, entry] : buttons) {
        const bool inside = RectContains(entry.rect, point);
        // Moving within one button repaints nothing; crossing straight to a neighbour changes two
        // flags and requests two areas.
        if (inside == entry.hover)
            continue;
        entry.hover = inside;
        // Qt paints only in paintEvent: ask for this button's area, which DrawAll repaints.
        if (owner)
            owner->update(entry.rect);
    }
}

void CRectBtn::DrawAll(QPainter& painter) const
{
    DrawAll(painter, ButtonStyle::Usual());
}

void CRectBtn::DrawAll(QPainter& painter, const ButtonStyle& style) const
{
    for (const auto& [id, entry] : buttons)
        DrawButton(painter, entry.rect, entry.text, entry.hover, style);
}

void CRectBtn::DrawButton(QPainter& painter, const QRect& rect, const QString& text, bool hover)
{
    DrawButton(painter, rect, text, hover, ButtonStyle::Usual());
}

void CRectBtn::DrawButton(QPainter& painter, const QRect& rect, const QString& text, bool hover,
                          const ButtonStyle& style)
{
    // The fill goes first, as it would cover the frame and text.
    FillGradientRect(painter, rect, hover ? style.hoverTop : style.top,
                     hover ? style.hoverBottom : style.bottom);
    DrawFrameRect(painter, rect, style.frame);
    DrawCenteredText(painter, rect, text, style.text, style.points);
}
