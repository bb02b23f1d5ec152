#include "Look.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal LARGE_SCALE = 1.25;
constexpr qreal USUAL_POINTS = 9.0; // the desktop font the design's pixel sizes go with

qreal Channel(int value)
{
    const qreal c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

qreal Luminance(QRgb rgb)
{
    return 0.2126 * Channel(qRed(rgb)) + 0.7152 * Channel(qGreen(rgb)) +
           0.0722 * Channel(qBlue(rgb));
}

} // namespace

qreal PanelLook::FontScale() const
{
    switch (textSize) {
    case TextSize::Default:
        return 1.0;
    case TextSize::Large:
        return LARGE_SCALE;
    case TextSize::System: {
        const qreal points = QGuiApplication::font().pointSizeF();
        return points > 0 ? std::clamp(points / USUAL_POINTS, 1.0, 2.0) : 1.0;
    }
    }
    return 1.0;
}

const ListColours& ListColoursFor(bool highContrast)
{
    static constexpr ListColours usual{
        0xFF4C96C5, 0xFF6D7F75, 0xFFFFFFFF, 0xFFF8E54E, 0xFF4A5963, 0xFFF8E54E,
        0xFFFFFFFF, 0xFF0068A0, 0xFF000000, 0xFF4C96C5, 0xFFF8E54E,
    };
    // Black ground; white, yellow and light grey texts; the highlight a dark blue that keeps
    // all of them readable, framed in white.
    static constexpr ListColours contrast{
        0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFF00, 0xFFC8C8C8, 0xFFFFFF00,
        0xFFFFFFFF, 0xFF00306E, 0xFF00306E, 0xFFFFFFFF, 0xFFFFFF00,
    };
    return highContrast ? contrast : usual;
}

qreal ContrastRatio(QRgb a, QRgb b)
{
    const qreal la = Luminance(a);
    const qreal lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
