/*
 * Keeps a window's painted buttons in a map ordered by id and does their hit-testing, hover
 * tracking and painting. The owner adds a button before setting its rectangle, since the setters
 * refuse unknown ids. TrackHover stores the flags that DrawAll later turns into colours.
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
    // The pointer leads into the map itself; std::map keeps it valid while further buttons are
    // added.
    return it == buttons.end() ? nullptr : &it->second;
}

// QRect(10, 5, 20, 10) holds x 10 to 29 and y 5 to 14, so a neighbour starting at x 30 shares no
// pixel with it. With a width of 0 no x can pass both tests.
bool CRectBtn::RectContains(const QRect& rect, const QPoint& point)
{
    // Not QRect::contains, which normalises a negative width or height.
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width()
           && point.y() >= rect.y() && point.y() < rect.y() + rect.height();
}

int CRectBtn::HitTest(const QPoint& point) const
{
    // The map runs in ascending id order, so the smallest id wins where rectangles overlap.
    for (const auto& [id, entry] : buttons) {
        if (RectContains(entry.rect, point))
            return id;
    }
    return 0;
}

void CRectBtn::TrackHover(const QPoint& point, QWidget* owner)
{
    // Doesn't stop at the first hit: the button just left must also be visited to lose its flag.
    // Moving from one button straight to another requests two repaints.
    for (auto& [id, entry] : buttons) {
        const bool inside = RectContains(entry.rect, point);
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
    for (const auto& [id, entry] : buttons)
        DrawButton(painter, entry.rect, entry.text, entry.hover);
}

void CRectBtn::DrawButton(QPainter& painter, const QRect& rect, const QString& text, bool hover)
{
    // The gradient covers the whole rectangle, so it has to come before the frame and the text.
    FillGradientRect(painter, rect, BUTTON_TOP, hover ? BUTTON_BOTTOM_HOVER : BUTTON_BOTTOM);
    DrawFrameRect(painter, rect, BUTTON_FRAME);
    DrawCenteredText(painter, rect, text, BUTTON_TEXT, BUTTON_TEXT_POINTS);
}
