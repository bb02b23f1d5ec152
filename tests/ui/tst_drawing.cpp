// Drawing helpers: pixels of the gradient, the frame and the centred text.
#include "Drawing.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QFontDatabase>
#include <QtTest>

namespace {

// The pixels of a new QImage are uninitialised, so the fill gives every pixel a known start value.
// The default is an opaque colour that no test here draws with, so a pixel still holding
// 0xFF123456 was not painted.
QImage Canvas(int width, int height, QRgb fill = 0xFF123456)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// The tolerance applies to red, green and blue separately, while alpha must match exactly. With
// tolerance 2, 0xFF020202 is near 0xFF000000, but 0xFE000000 is not.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

} // namespace

// Qt Test calls the private slots one by one in declaration order, after initTestCase, and runs a
// slot with a matching _data function once per row. The drawing tests share no state: each paints
// into its own QImage and then reads the pixels back. The painter mostly lives in an inner block,
// so that it has ended before the image is examined.
class TestDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uiFont();
    void facesDrawHangul_data();
    void facesDrawHangul();
    void controlFont();
    void gradientFlat();
    void gradientGreyToBlack();
    void gradientOffsetRect();
    void frame_data();
    void frame();
    void frameOnDevicePixels_data();
    void frameOnDevicePixels();
    void textLinesFit();
    void textLinesElided();
    void textLinesWrapAndCut();
    void textLinesNewlines();
    void textPainted();
    void emojiRendersInColour();
};

void TestDrawing::initTestCase()
{
    // This must come before any test creates a font, since the font tests depend on how the face
    // name resolves.
    InstallKoreanFontSubstitution();
}

void TestDrawing::uiFont()
{
    // GDI heights: negative is the character height in pixels.
    const QFont font = CreateUiFont(-12);
    // The face named in the code where the system has it, else an installed face with Hangul.
    const QString face = font.families().value(0);
    // Which branch runs depends on the fonts of the machine, so the test holds both where
    // UI_FONT_FACE is installed and where another face replaces it.
    if (QFontDatabase::families().contains(UI_FONT_FACE))
        QCOMPARE(face, UI_FONT_FACE);
    else
        QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::Korean),
                 qPrintable(face));
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(font.weight(), QFont::Normal);
    QFont filled;
    // The overload that fills an existing QFont must follow the same height rule as the one that
    // returns a font.
    CreateUiFont(filled, -20);
    QCOMPARE(filled.pixelSize(), 20);
    // A positive height gives the same pixel size as its number too: 16 becomes 16, just as -12
    // becomes 12.
    QCOMPARE(CreateUiFont(16).pixelSize(), 16);
}

void TestDrawing::facesDrawHangul_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("rows and forms") << CreateUiFont(-12);
    QTest::newRow("drawn buttons") << CenteredTextFont(8);
}

void TestDrawing::facesDrawHangul()
{
    QFETCH(QFont, font);
    // The face named in the code is not installed here: it must resolve to an installed face
    // that has Hangul itself (a face without it costs a fallback search on every first paint).
    const QString resolved = QFontInfo(font).family();
    // QFontInfo reports the face really used for drawing, while QFont::family() would only repeat
    // the requested name.
    QVERIFY2(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Korean),
             qPrintable(resolved));
    // And Hangul is drawn, not a box: a syllable looks different from a character no face has.
    const auto draw = [&font](QChar c) {
        // Font, size, colours and position are the same on each call, so two results can differ
        // only through the character drawn.
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(c));
        return image;
    };
    // U+E000 lies in the private use area and stands for no assigned character, so it shows what a
    // missing glyph looks like.
    QVERIFY(draw(QChar(0xAC00)) != draw(QChar(0xE000)));
    // Two different syllables must also differ from each other, which rules out one placeholder
    // shape being used for all Hangul.
    QVERIFY(draw(QChar(0xAC00)) != draw(QChar(0xAE30)));
}

void TestDrawing::controlFont()
{
    QLabel label;
    const QFont font = CreateUiFont(-16);
    SetControlFont(&label, &font);
    QCOMPARE(label.font().pixelSize(), 16);
    // A null font puts the label back to the application font, undoing the 16 pixel font set just
    // before.
    SetControlFont(&label, nullptr);
    QCOMPARE(label.font(), QApplication::font());
    SetControlFont(nullptr, &font); // no control: nothing happens
}

void TestDrawing::gradientFlat()
{
    QImage image = Canvas(8, 6);
    {
        QPainter painter(&image);
        // With equal end colours there is nothing to interpolate, so every pixel must match
        // exactly, without a tolerance.
        FillGradientRect(painter, QRect(0, 0, 8, 6), 0xFF336699, 0xFF336699);
    }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(image.pixel(x, y), 0xFF336699u);
}

void TestDrawing::gradientGreyToBlack()
{
    const int height = 20;
    QImage image = Canvas(10, height);
    {
        // This takes the GraphicsFromDC overload of FillGradientRect; the other gradient tests
        // pass a QPainter.
        GraphicsFromDC graphics(&image);
        QVERIFY(graphics.IsOk());
        FillGradientRect(graphics, QRect(0, 0, 10, height), 0xFF808080, 0xFF000000);
    }
    QCOMPARE(image.pixel(0, 0), 0xFF808080u);
    QVERIFY(Near(image.pixel(0, height - 1), 0xFF000000, 2));
    // One above the highest channel value, so the first row also passes the strictly-darker check
    // below.
    int previous = 256;
    for (int y = 0; y < height; ++y) {
        const QRgb rowColour = image.pixel(0, y);
        QCOMPARE(qRed(rowColour), qGreen(rowColour));
        QCOMPARE(qRed(rowColour), qBlue(rowColour));
        QVERIFY2(qRed(rowColour) < previous, qPrintable(QString::number(y)));
        // Evenly: within rounding of the linear value.
        const double expected = 128.0 * (height - 1 - y) / (height - 1);
        // Row 0 expects 128, row 10 expects 128 * 9 / 19 = 60.6, and row 19 expects 0.
        // Neighbouring rows are about 6.7 apart, so a tolerance of 2 still leaves each row darker
        // than the one before.
        QVERIFY2(qAbs(qRed(rowColour) - expected) <= 2.0, qPrintable(QString::number(y)));
        previous = qRed(rowColour);
        // The gradient runs only from top to bottom, so all pixels of a row equal its first one.
        for (int x = 1; x < 10; ++x)
            QCOMPARE(image.pixel(x, y), rowColour);
    }
}

void TestDrawing::gradientOffsetRect()
{
    QImage image = Canvas(20, 20);
    {
        QPainter painter(&image);
        // The rectangle covers columns 5 to 10 and rows 4 to 13. The first row must have the start
        // colour exactly, and the last row may be off by rounding.
        FillGradientRect(painter, QRect(5, 4, 6, 10), 0xFF808080, 0xFFFF0000);
    }
    QCOMPARE(image.pixel(5, 4), 0xFF808080u);
    QCOMPARE(image.pixel(10, 4), 0xFF808080u);
    QVERIFY(Near(image.pixel(5, 13), 0xFFFF0000, 2));
    // Nothing outside the rectangle.
    QCOMPARE(image.pixel(4, 4), 0xFF123456u);
    // Column 11 (5 + 6) and row 14 (4 + 10) are the first ones past the rectangle, so a fill that
    // is one pixel too large fails here.
    QCOMPARE(image.pixel(11, 4), 0xFF123456u);
    QCOMPARE(image.pixel(5, 3), 0xFF123456u);
    QCOMPARE(image.pixel(5, 14), 0xFF123456u);
}

void TestDrawing::frame_data()
{
    QTest::addColumn<QRect>("rect"); // RECT (l, t, r, b) as QRect(l, t, r - l, b - t)
    QTest::newRow("RECT (0,0,10,5)") << QRect(0, 0, 10, 5);
    QTest::newRow("RECT (3,2,15,12)") << QRect(3, 2, 12, 10);
    // At 2 by 2 pixels all four belong to the outline and no interior is left.
    QTest::newRow("RECT (1,1,3,3)") << QRect(1, 1, 2, 2);
}

void TestDrawing::frame()
{
    QFETCH(QRect, rect);
    const QRgb background = 0xFF000000;
    QImage image = Canvas(20, 16, background);
    {
        QPainter painter(&image);
        DrawFrameRect(painter, rect, 0xFFC0C080);
    }
    const int left = rect.x(), top = rect.y();
    // Both values are exclusive, as in a RECT. For QRect(3, 2, 12, 10) they are 15 and 12, so the
    // last outline column is 14 and the last row is 11.
    const int right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            const bool outline = inside
                                 && (x == left || x == right - 1 || y == top || y == bottom - 1);
            // Every pixel of the image is compared, so the interior and the surroundings must keep
            // the background.
            QCOMPARE(image.pixel(x, y), outline ? 0xFFC0C080u : background);
        }
    }
}

void TestDrawing::frameOnDevicePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("offset"); // a painter translation, as for a list row
    QTest::addColumn<int>("thickness");

    // The expected thickness is a whole number of device pixels: 1.25 gives 1, while 1.5 and 1.75
    // give 2.
    QTest::newRow("100 %") << 1.0 << QPoint(0, 0) << 1;
    QTest::newRow("125 %") << 1.25 << QPoint(0, 0) << 1;
    // The offset becomes 6.25 by 8.75 device pixels, so the frame's origin is moved by a fraction
    // of a device pixel.
    QTest::newRow("125 %, moved by 5, 7") << 1.25 << QPoint(5, 7) << 1;
    QTest::newRow("150 %") << 1.5 << QPoint(0, 0) << 2;
    QTest::newRow("150 %, moved by 3, 1") << 1.5 << QPoint(3, 1) << 2;
    QTest::newRow("175 %, moved by 1, 2") << 1.75 << QPoint(1, 2) << 2;
    QTest::newRow("200 %") << 2.0 << QPoint(0, 0) << 2;
}

void TestDrawing::frameOnDevicePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, offset);
    QFETCH(int, thickness);
    const QRgb background = 0xFF000000;
    const QRgb colour = 0xFFC0C080;
    QImage image = Canvas(int(40 * ratio), int(32 * ratio), background);
    // From here on the painter works in logical coordinates, while pixel(), width() and height()
    // still count device pixels. At 1.25 the 40 by 32 logical area is 50 by 40 device pixels.
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        painter.translate(offset);
        DrawFrameRect(painter, QRect(3, 2, 21, 17), colour);
    }
    // Where the outline went, in device pixels.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The bounds start inside out, so right stays -1 if no pixel has the frame colour.
    QVERIFY(right >= 0);
    // Position and size may each be off by one device pixel, because scaled edges can fall between
    // pixels. At 1.25 with offset (5, 7) the left edge is expected at 10 and the top at 11.25, so
    // a top of 11 or 12 passes.
    QVERIFY(qAbs(left - (3 + offset.x()) * ratio) <= 1);
    QVERIFY(qAbs(top - (2 + offset.y()) * ratio) <= 1);
    QVERIFY(qAbs(right + 1 - left - 21 * ratio) <= 1);
    QVERIFY(qAbs(bottom + 1 - top - 17 * ratio) <= 1);
    // Every edge is equally thick along its whole length, with nothing inside or outside.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inBox = x >= left && x <= right && y >= top && y <= bottom;
            const bool onEdge = inBox
                                && (x < left + thickness || x > right - thickness
                                    || y < top + thickness || y > bottom - thickness);
            // The comparison is with the exact colour, so an edge pixel blended with the
            // background counts as missing. The edges are measured from the box that was found, so
            // the position tolerance above does not loosen this check.
            if ((image.pixel(x, y) == colour) != onEdge)
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2 is %3")
                                     .arg(x).arg(y).arg(onEdge ? "not outline" : "outline")));
        }
    }
}

void TestDrawing::textLinesFit()
{
    const QFont font = CenteredTextFont(8);
    QCOMPARE(CenteredTextLines(QStringLiteral("편집"), font, 50, 30),
             QStringList{QStringLiteral("편집")});
    // Empty text gives an empty list, not a list holding one empty line.
    QCOMPARE(CenteredTextLines(QString(), font, 50, 30), QStringList());
}

void TestDrawing::textLinesElided()
{
    const QFont font = CenteredTextFont(10);
    const int lineHeight = QFontMetrics(font).height();
    const QString text = QStringLiteral("기념일을 추가하려면 여기를 클릭하세요 아주 긴 문장입니다");
    // The height has room for one line only, and the text is far too long for 60 pixels.
    const QStringList lines = CenteredTextLines(text, font, 60, lineHeight + 2);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(QChar(0x2026)), qPrintable(lines.first()));
    // The measured width includes the ellipsis, so room for it must be taken from the text.
    QVERIFY(QFontMetrics(font).horizontalAdvance(lines.first()) <= 60);
    // chopped(1) removes the ellipsis; what remains must begin with the first characters of the
    // original text.
    QVERIFY(text.startsWith(lines.first().chopped(1).trimmed().left(2)));
}

void TestDrawing::textLinesWrapAndCut()
{
    const QFont font = CenteredTextFont(10);
    const int lineHeight = QFontMetrics(font).height();
    const QString text = QStringLiteral("one two three four five six seven eight nine ten");
    // Measured with the font itself, so that wrapping happens between words whatever face is in
    // use.
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("three four")) + 2;
    // Room for everything: wrapped, no ellipsis, all words kept.
    const QStringList all = CenteredTextLines(text, font, width, lineHeight * 20);
    QVERIFY(all.size() > 2);
    // Joining with single spaces restores the text only if lines break at spaces and keep no stray
    // blanks at their ends.
    QCOMPARE(all.join(QLatin1Char(' ')), text);
    // Two whole lines of room (and a bit): two lines, the second elided.
    const QStringList two = CenteredTextLines(text, font, width, lineHeight * 2 + lineHeight / 2);
    QCOMPARE(two.size(), 2);
    // Cutting the text short must not change where the earlier lines wrap.
    QCOMPARE(two.first(), all.first());
    QVERIFY(two.last().endsWith(QChar(0x2026)));
    // Lower than one line: the first line is still given.
    QCOMPARE(CenteredTextLines(QStringLiteral("X"), font, 20, 4), QStringList{QStringLiteral("X")});
}

void TestDrawing::textLinesNewlines()
{
    const QFont font = CenteredTextFont(8);
    const int lineHeight = QFontMetrics(font).height();
    // The pair \r\n must count as one break. There is room for three lines, so an extra empty line
    // would show up in the result.
    const QStringList lines =
        CenteredTextLines(QStringLiteral("Wendaly\r\nby someone"), font, 200, lineHeight * 3);
    // The parentheses keep the commas inside the braces from splitting the macro arguments.
    QCOMPARE(lines, (QStringList{QStringLiteral("Wendaly"), QStringLiteral("by someone")}));
}

void TestDrawing::textPainted()
{
    const QRgb background = 0xFF000000;
    QImage image = Canvas(60, 24, background);
    {
        QPainter painter(&image);
        DrawCenteredText(painter, QRect(0, 0, 60, 24),
                         QStringLiteral("아주 아주 긴 기념일 제목입니다"), 0xFFFFFFFF, 8);
    }
    int lit = 0;
    int minX = 60, maxX = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                ++lit;
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
            }
    QVERIFY(lit > 20);
    // Nothing painted outside the rectangle.
    QImage outside = Canvas(80, 40, background);
    {
        QPainter painter(&outside);
        // This rectangle covers columns 10 to 69 and rows 10 to 29, leaving a margin of 10 pixels
        // on each side to catch text that spills over.
        DrawCenteredText(painter, QRect(10, 10, 60, 20), QStringLiteral("가나다라 마바사 아자차카"),
                         0xFFFFFFFF, 8);
    }
    for (int y = 0; y < outside.height(); ++y)
        for (int x = 0; x < outside.width(); ++x)
            if (x < 10 || x >= 70 || y < 10 || y >= 30)
                QCOMPARE(outside.pixel(x, y), background);
    // Centred: a short text has about equal margins.
    QImage centred = Canvas(60, 20, background);
    {
        QPainter painter(&centred);
        DrawCenteredText(painter, QRect(0, 0, 60, 20), QStringLiteral("X"), 0xFFFFFFFF, 8);
    }
    // The bounds are set back to values outside the image, so that only the pixels of this drawing
    // count.
    minX = 60, maxX = -1;
    int minY = 20, maxY = -1;
    for (int y = 0; y < centred.height(); ++y)
        for (int x = 0; x < centred.width(); ++x)
            if (centred.pixel(x, y) != background) {
                minX = qMin(minX, x), maxX = qMax(maxX, x);
                minY = qMin(minY, y), maxY = qMax(maxY, y);
            }
    QVERIFY(maxX >= 0);
    // Column 59 is the last one, so 59 - maxX is the right margin. Ink from column 27 to 32 leaves
    // 27 on both sides.
    QVERIFY2(qAbs(minX - (59 - maxX)) <= 2, qPrintable(QStringLiteral("%1 %2").arg(minX).arg(maxX)));
    // The vertical tolerance is wider because a line also reserves room below the baseline, which
    // an X does not use.
    QVERIFY2(qAbs(minY - (19 - maxY)) <= 4, qPrintable(QStringLiteral("%1 %2").arg(minY).arg(maxY)));
}

void TestDrawing::emojiRendersInColour()
{
    // A birthday cake in a title: drawn from the colour emoji face, not as a box.
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(CreateUiFont(-16));
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("생일 🎂"));
    }
    // Black text on white with grey edges has saturation 0, so only coloured pixels are counted.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += image.pixelColor(x, y).hsvSaturation() > 80;
    QVERIFY2(coloured > 20, "no colour emoji drawn: is fonts-noto-color-emoji installed?");
}

// The tests need the QApplication that this macro creates, because they use fonts and a widget.
// The moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
