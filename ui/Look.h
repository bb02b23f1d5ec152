// How the panel is painted for the person reading it: the usual colours or a high-contrast
// set, and how large its text is. The panel, the list and the forms read one PanelLook.
#pragma once

#include <QRgb>
#include <QtGlobal>

enum class TextSize
{
    Default, // the sizes the panel was designed with
    System,  // grown as the desktop's own font is larger than the usual 9 points
    Large,   // a quarter larger
};

struct PanelLook
{
    bool highContrast = false;
    TextSize textSize = TextSize::Default;

    // What every pixel font size and row height of the panel is multiplied by, 1.0 for the
    // design's; never below 1 nor above 2.
    qreal FontScale() const;
    bool operator==(const PanelLook&) const = default;
};

// The list's colours in one look. The usual set is the design's; the high-contrast set keeps
// every text at 4.5:1 or more against what it is drawn on.
struct ListColours
{
    QRgb fill;          // background and idle slots
    QRgb border;
    QRgb text;          // year and headline
    QRgb date;
    QRgb titlePast;
    QRgb titleSoon;     // 0 to 4 days left
    QRgb title;         // 5 days or more
    QRgb highlightTop;
    QRgb highlightBottom;
    QRgb highlightFrame;
    QRgb newHint;
};
const ListColours& ListColoursFor(bool highContrast);

// WCAG's contrast ratio of two opaque colours, 1 to 21.
qreal ContrastRatio(QRgb a, QRgb b);
