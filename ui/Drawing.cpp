#include "Drawing.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>

namespace {

const QChar ELLIPSIS(0x2026);

// The faces that stand for UI_FONT_FACE, best first.
const QStringList KOREAN_FACES = {
    UI_FONT_FACE,                      QStringLiteral("Malgun Gothic"),
    QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans KR"),
    QStringLiteral("Source Han Sans KR"), QStringLiteral("NanumGothic"),
    QStringLiteral("NanumBarunGothic"), QStringLiteral("UnDotum"),
    QStringLiteral("Baekmuk Gulim"),
};
// Titles carry emoji (🎂, ❤️): after the Korean face, a colour emoji face rather than whatever
// monochrome symbol font the system's fallback would pick.
const QString EMOJI_FACE = QStringLiteral("Noto Color Emoji");

// The installed faces the interface is drawn in. Looking them up sets up the toolkit's font
// database (fontconfig's, several milliseconds).
QStringList LookUpUiFamilies()
{
    const QStringList installed = QFontDatabase::families();
    const auto has = [&installed](const QString& face) {
        return installed.contains(face, Qt::CaseInsensitive);
    };
    QStringList families;
    const auto korean = std::find_if(KOREAN_FACES.begin(), KOREAN_FACES.end(), has);
    // None at all: the name as it stands, and whatever the system's fallback finds.
    families.append(korean != KOREAN_FACES.end() ? *korean : UI_FONT_FACE);
    if (has(EMOJI_FACE))
        families.append(EMOJI_FACE);
    return families;
}

// The families, once looked up; a look-up started ahead on a thread of its own.
struct UiFamilyLookUp
{
    std::mutex mutex;
    std::future<QStringList> ahead;
    std::optional<QStringList> families;
};

UiFamilyLookUp& FamilyLookUp()
{
    static UiFamilyLookUp lookUp;
    return lookUp;
}

QStringList UiFamilies()
{
    if (!qGuiApp)
        return {UI_FONT_FACE}; // no font database to ask
    UiFamilyLookUp& lookUp = FamilyLookUp();
    const std::lock_guard lock(lookUp.mutex);
    if (!lookUp.families)
        lookUp.families = lookUp.ahead.valid() ? lookUp.ahead.get() : LookUpUiFamilies();
    return *lookUp.families;
}

QFont UiFace()
{
    QFont font;
    // The installed faces by name: a face that is not installed would cost a search through
    // every face on the first paint.
    font.setFamilies(UiFamilies());
    // When no Korean face is installed, fall back to sans-serif.
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

void InstallKoreanFontSubstitution()
{
    UiFamilies();
}

void StartKoreanFontLookUp()
{
    if (!qGuiApp)
        return;
    UiFamilyLookUp& lookUp = FamilyLookUp();
    const std::lock_guard lock(lookUp.mutex);
    if (lookUp.families || lookUp.ahead.valid())
        return;
    // The font database answers from any thread.
    lookUp.ahead = std::async(std::launch::async, &LookUpUiFamilies);
    // Waited for before the application object takes the font database down.
    static const bool waitAtExit = (qAddPostRoutine([] { UiFamilies(); }), true);
    (void)waitAtExit;
}

QFont CreateUiFont(int height)
{
    QFont font = UiFace();
    // GDI height: negative = character height in pixels. A positive GDI height is the cell
    // height; Qt has no such size, so its magnitude is used.
    font.setPixelSize(height < 0 ? -height : (height > 0 ? height : 12));
    return font;
}

void CreateUiFont(QFont& font, int height)
{
    font = CreateUiFont(height);
}

void SetControlFont(QWidget* control, const QFont* font)
{
    if (!control)
        return;
    control->setFont(font ? *font : QFont());
    control->update();
}

void FillGradientRect(QPainter& painter, const QRect& rect, QRgb top, QRgb bottom)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    if (rect.height() == 1) {
        painter.fillRect(rect, QColor::fromRgba(top));
        return;
    }
    // Qt samples a gradient at pixel centres: put the stops on the centres of the first and
    // last rows so each row gets exactly its colour.
    QLinearGradient gradient(QPointF(rect.x(), rect.y() + 0.5),
                             QPointF(rect.x(), rect.y() + rect.height() - 0.5));
    gradient.setColorAt(0.0, QColor::fromRgba(top));
    gradient.setColorAt(1.0, QColor::fromRgba(bottom));
    painter.fillRect(rect, gradient);
}

void DrawFrameRect(QPainter& painter, const QRect& rect, QRgb color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        // Turned or sheared: no pixel grid to keep to.
        painter.save();
        painter.setPen(QPen(QColor::fromRgba(color), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
        return;
    }
    // On whole device pixels: at a fractional scale (125 %, 150 %) a 1-pixel pen falls
    // between device pixels and comes out one or two pixels thick from edge to edge. The
    // outline is as thick as one pixel of the rectangle's scale rounds to, at least one.
    const QRectF device = toDevice.mapRect(QRectF(rect));
    const int left = qRound(device.left());
    const int top = qRound(device.top());
    const int right = std::max(left + 1, qRound(device.right()));   // exclusive
    const int bottom = std::max(top + 1, qRound(device.bottom())); // exclusive
    const int across = std::clamp(qRound(std::abs(toDevice.m11())), 1, right - left);
    const int down = std::clamp(qRound(std::abs(toDevice.m22())), 1, bottom - top);
    const QColor colour = QColor::fromRgba(color);
    painter.save();
    // Painting in device pixels: the world transform that undoes the device's scale.
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.fillRect(QRect(left, top, right - left, down), colour);
    painter.fillRect(QRect(left, bottom - down, right - left, down), colour);
    painter.fillRect(QRect(left, top, across, bottom - top), colour);
    painter.fillRect(QRect(right - across, top, across, bottom - top), colour);
    painter.restore();
}

QFont CenteredTextFont(int points)
{
    QFont font = UiFace();
    font.setPointSize(points > 0 ? points : 1);
    return font;
}

QStringList CenteredTextLines(const QString& text, const QFont& font, int width, int height)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;

    QString laidOut = text;
    laidOut.remove(QLatin1Char('\r'));
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(laidOut, font);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Span { int start; int length; };
    QList<Span> spans;
    qreal y = 0;
    bool cut = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Whole lines only; the first line is always kept so a low rectangle is not blank.
        if (!spans.isEmpty() && y + line.height() > height) {
            cut = true;
            break;
        }
        y += line.height();
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const auto clean = [](QString s) {
        s.replace(QChar::LineSeparator, QLatin1Char(' '));
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s;
    };
    for (int i = 0; i < spans.size(); ++i)
        lines.append(clean(laidOut.mid(spans[i].start, spans[i].length)));
    if (cut && !lines.isEmpty()) {
        // The last shown line takes the rest of the text, elided to the width.
        const Span& last = spans.back();
        const QString rest = clean(laidOut.mid(last.start));
        const QFontMetricsF metrics(font);
        QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
        if (!elided.endsWith(ELLIPSIS)) {
            // The rest fitted once newlines became blanks: still mark the cut.
            elided = metrics.elidedText(rest + ELLIPSIS, Qt::ElideRight, width);
            if (!elided.endsWith(ELLIPSIS))
                elided += ELLIPSIS;
        }
        lines.back() = elided;
    }
    return lines;
}

void DrawCenteredText(QPainter& painter, const QRect& rect, const QString& text, QRgb color,
                      int points)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QFont font = CenteredTextFont(points);
    painter.save();
    painter.setFont(font);
    // Lay out with the painter's device metrics (its DPI decides the pixel size of points).
    const QFont deviceFont(font, painter.device());
    const QStringList lines = CenteredTextLines(text, deviceFont, rect.width(), rect.height());
    const QFontMetrics metrics(deviceFont);
    const int lineHeight = metrics.height();
    const int blockHeight = lineHeight * int(lines.size());
    int y = rect.y() + (rect.height() - blockHeight) / 2;
    painter.setPen(QColor::fromRgba(color));
    painter.setClipRect(rect, Qt::IntersectClip);
    for (const QString& line : lines) {
        painter.drawText(QRect(rect.x(), y, rect.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    painter.restore();
}
