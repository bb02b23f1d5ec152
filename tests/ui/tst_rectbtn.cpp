// Drawn buttons: the table, hit tests, hover repaints and the two looks.
#include "RectBtn.h"

#include "Drawing.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QtTest>

namespace {

// An owner that paints its buttons and records the region of every paint event.
class OwnerWidget : public QWidget
{
public:
    // The button table is borrowed, not owned, so it must outlive the widget. At 200 by 60 the
    // widget holds all the rectangles the repaint test places.
    explicit OwnerWidget(CRectBtn* buttons) : buttons(buttons) { resize(200, 60); }
    QList<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The exact region is kept, not its bounding rectangle: the bounds of two separate buttons
        // would also take in the one between them.
        painted.append(event->region());
        GraphicsFromDC graphics(this);
        graphics.fillRect(rect(), Qt::black);
        buttons->DrawAll(graphics);
    }

private:
    CRectBtn* buttons;
};

// Qt may deliver the areas made dirty by one call in a single paint event or in several. Joined,
// they compare the same either way; an empty list gives an empty region.
QRegion Union(const QList<QRegion>& regions)
{
    QRegion all;
    for (const QRegion& r : regions)
        all += r;
    return all;
}

} // namespace

class TestRectBtn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addButtonDefaults();
    void duplicateIdKeepsFirst();
    void settersOnMissingId();
    void hitTest_data();
    void hitTest();
    void trackHoverFlags();
    void trackHoverRepaintsOnlyChanged();
    void looks_data();
    void looks();
};

void TestRectBtn::initTestCase()
{
    InstallKoreanFontSubstitution();
}

void TestRectBtn::addButtonDefaults()
{
    CRectBtn buttons;
    buttons.AddButton(2, QStringLiteral("△"));
    const ButtonEntry* entry = buttons.FindButton(2);
    QVERIFY(entry);
    QCOMPARE(entry->id, 2);
    QCOMPARE(entry->text, QStringLiteral("△"));
    // An empty rectangle is what keeps a button that was never placed from being hit at the
    // origin.
    QCOMPARE(entry->rect, QRect(0, 0, 0, 0));
    QVERIFY(!entry->hover);
    QVERIFY(!entry->checked);
    QVERIFY(!buttons.IsButtonChecked(2));
    QVERIFY(buttons.SetButtonChecked(2, true));
    QVERIFY(buttons.IsButtonChecked(2));
    QVERIFY(buttons.SetButtonText(2, QStringLiteral("▽")));
    // Looked up again after the change, so the test does not depend on the earlier pointer staying
    // valid.
    QCOMPARE(buttons.FindButton(2)->text, QStringLiteral("▽"));
    QVERIFY(buttons.SetButtonRect(2, QRect(250, 3, 20, 16)));
    QCOMPARE(buttons.FindButton(2)->rect, QRect(250, 3, 20, 16));
}

void TestRectBtn::duplicateIdKeepsFirst()
{
    CRectBtn buttons;
    buttons.AddButton(5, QStringLiteral("편집"));
    // Checked before the second add, so that an add which replaced or reset the entry would show
    // in the state as well as in the text.
    buttons.SetButtonChecked(5, true);
    buttons.AddButton(5, QStringLiteral("other"));
    QCOMPARE(buttons.Buttons().size(), size_t(1));
    QCOMPARE(buttons.FindButton(5)->text, QStringLiteral("편집"));
    QVERIFY(buttons.IsButtonChecked(5));
}

void TestRectBtn::settersOnMissingId()
{
    CRectBtn buttons;
    buttons.AddButton(1, QStringLiteral("X"));
    QVERIFY(!buttons.SetButtonText(7, QStringLiteral("none")));
    QVERIFY(!buttons.SetButtonRect(7, QRect(0, 0, 5, 5)));
    QVERIFY(!buttons.SetButtonChecked(7, true));
    QVERIFY(!buttons.IsButtonChecked(7));
    // A setter that inserted the missing id while looking it up would make this two.
    QCOMPARE(buttons.Buttons().size(), size_t(1));
    QVERIFY(!buttons.FindButton(7));
}

void TestRectBtn::hitTest_data()
{
    QTest::addColumn<QPoint>("point");
    // 0 stands for no button. Left and top edges belong to a button, right and bottom do not: 3
    // covers 10 to 29 in both directions, so (30,25) falls to 7, which covers 20 to 39.
    QTest::addColumn<int>("id");
    // Buttons (RECT terms): 3 = (10,10,30,30), 7 = (20,20,40,40), 9 never placed,
    // 4 = (50,10,50,30) zero width, 6 = (80,10,70,30) negative width.
    QTest::newRow("inside 3 only") << QPoint(15, 15) << 3;
    QTest::newRow("left/top edge inclusive") << QPoint(10, 10) << 3;
    QTest::newRow("overlap gives smaller id") << QPoint(25, 25) << 3;
    QTest::newRow("right edge of 3 is 7's") << QPoint(30, 25) << 7;
    QTest::newRow("bottom edge of 3 is 7's") << QPoint(25, 30) << 7;
    QTest::newRow("right edge of 7") << QPoint(40, 25) << 0;
    QTest::newRow("bottom edge of 7") << QPoint(25, 40) << 0;
    QTest::newRow("last pixel of 7") << QPoint(39, 39) << 7;
    QTest::newRow("origin: never-set rect is not hit") << QPoint(0, 0) << 0;
    QTest::newRow("zero-width rect") << QPoint(50, 15) << 0;
    // 75 lies between 70 and 80, so swapping the edges of the negative-width rectangle into order
    // would wrongly give 6.
    QTest::newRow("negative-width rect") << QPoint(75, 15) << 0;
    QTest::newRow("outside") << QPoint(100, 100) << 0;
}

void TestRectBtn::hitTest()
{
    QFETCH(QPoint, point);
    QFETCH(int, id);
    CRectBtn buttons;
    // 7 goes in before 3, so the overlap row can only give 3 if the smaller id wins over the order
    // of adding.
    buttons.AddButton(7, QStringLiteral("B"));
    buttons.AddButton(3, QStringLiteral("A"));
    buttons.AddButton(9, QStringLiteral("C"));
    buttons.AddButton(4, QStringLiteral("D"));
    buttons.AddButton(6, QStringLiteral("E"));
    buttons.SetButtonRect(3, QRect(10, 10, 20, 20));
    buttons.SetButtonRect(7, QRect(20, 20, 20, 20));
    buttons.SetButtonRect(4, QRect(50, 10, 0, 20));
    buttons.SetButtonRect(6, QRect(80, 10, -10, 20));
    QCOMPARE(buttons.HitTest(point), id);
}

void TestRectBtn::trackHoverFlags()
{
    CRectBtn buttons;
    buttons.AddButton(1, QStringLiteral("X"));
    buttons.AddButton(2, QStringLiteral("Y"));
    buttons.SetButtonRect(1, QRect(0, 0, 10, 10));
    buttons.SetButtonRect(2, QRect(5, 5, 10, 10)); // overlaps 1: both hovered at once
    // Without an owner only the flags change and nothing is repainted. Unlike HitTest, hovering is
    // decided for each button on its own: (7,7) is inside both 0 to 9 and 5 to 14.
    buttons.TrackHover(QPoint(7, 7), nullptr);
    QVERIFY(buttons.FindButton(1)->hover);
    QVERIFY(buttons.FindButton(2)->hover);
    buttons.TrackHover(QPoint(12, 12), nullptr);
    QVERIFY(!buttons.FindButton(1)->hover);
    QVERIFY(buttons.FindButton(2)->hover);
    buttons.TrackHover(QPoint(-1, -1), nullptr);
    QVERIFY(!buttons.FindButton(1)->hover);
    QVERIFY(!buttons.FindButton(2)->hover);
}

void TestRectBtn::trackHoverRepaintsOnlyChanged()
{
    CRectBtn buttons;
    buttons.AddButton(1, QStringLiteral("X"));
    buttons.AddButton(2, QStringLiteral("△"));
    buttons.AddButton(3, QStringLiteral("S"));
    // The buttons lie 10 pixels apart (110 to 129, 140 to 159, 170 to 189), so a repaint that is
    // too wide shows up in the recorded region.
    const QRect r1(170, 3, 20, 16), r2(140, 3, 20, 16), r3(110, 3, 20, 16);
    buttons.SetButtonRect(1, r1);
    buttons.SetButtonRect(2, r2);
    buttons.SetButtonRect(3, r3);

    OwnerWidget owner(&buttons);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QTRY_VERIFY(!owner.painted.isEmpty());
    // Late paints from showing the window must arrive before the list is cleared, or they would
    // count as hover repaints.
    QTest::qWait(50);
    owner.painted.clear();

    buttons.TrackHover(QPoint(175, 10), &owner); // enter 1
    QTRY_VERIFY(!owner.painted.isEmpty());
    QCOMPARE(Union(owner.painted), QRegion(r1));
    owner.painted.clear();

    buttons.TrackHover(QPoint(115, 10), &owner); // from 1 to 3 in one call
    QTRY_VERIFY(!owner.painted.isEmpty());
    // The first paint event ends the wait above; this leaves time for a second one, should the two
    // buttons be painted separately.
    QTest::qWait(30);
    QCOMPARE(Union(owner.painted), QRegion(r1) + QRegion(r3));
    QVERIFY(!buttons.FindButton(1)->hover);
    QVERIFY(!buttons.FindButton(2)->hover);
    QVERIFY(buttons.FindButton(3)->hover);
    owner.painted.clear();

    buttons.TrackHover(QPoint(115, 10), &owner); // same point: nothing changes
    buttons.TrackHover(QPoint(116, 11), &owner); // still inside 3
    QTest::qWait(60);
    // An absent repaint can only be given time to appear. This comes before the grab below, which
    // paints the owner again and adds to the list.
    QVERIFY(owner.painted.isEmpty());

    // The repainted pixels show the new looks: 3 hovered (red bottom), 1 normal (black).
    const QImage image = owner.grab().toImage();
    // 3 + 16 - 2 is row 17; row 18 is the frame. The samples are taken 3 pixels in from the left,
    // clear of the side frame.
    const int lastRow = r3.y() + r3.height() - 2; // the row above the frame
    QVERIFY(qRed(image.pixel(r3.x() + 3, lastRow)) > 200);
    QVERIFY(qRed(image.pixel(r1.x() + 3, lastRow)) < 20);
}

void TestRectBtn::looks_data()
{
    QTest::addColumn<bool>("hover");
    // The two looks differ only in red at the bottom; green and blue end at zero in both, so
    // looks() takes just the red from this column.
    QTest::addColumn<QRgb>("bottomColour");
    QTest::newRow("normal") << false << QRgb(0xFF000000);
    QTest::newRow("hovered") << true << QRgb(0xFFFF0000);
}

void TestRectBtn::looks()
{
    QFETCH(bool, hover);
    QFETCH(QRgb, bottomColour);
    const int bottomRed = qRed(bottomColour);
    const QRect rect(2, 2, 50, 30); // the list's edit button size
    QImage image(60, 40, QImage::Format_ARGB32);
    // Opaque blue marks the pixels that drawing never touched.
    image.fill(0xFF0000FF);
    {
        // The inner block ends the painter before the image's pixels are read.
        GraphicsFromDC graphics(&image);
        CRectBtn::DrawButton(graphics, rect, QStringLiteral("편집"), hover);
    }
    const int left = rect.x(), top = rect.y();
    // For this rectangle the last pixels are 51 and 31, both still part of the button.
    const int right = left + rect.width() - 1, bottom = top + rect.height() - 1; // last pixels
    // White frame on the outermost pixels.
    for (int x = left; x <= right; ++x) {
        QCOMPARE(image.pixel(x, top), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(x, bottom), 0xFFFFFFFFu);
    }
    for (int y = top; y <= bottom; ++y) {
        QCOMPARE(image.pixel(left, y), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(right, y), 0xFFFFFFFFu);
    }
    // Gradient: grey near the top, the bottom colour on the last row inside the frame.
    const QRgb nearTop = image.pixel(left + 2, top + 1);
    // Green is measured because it falls from 0x80 to 0 in both looks, while red rises when
    // hovered. Over 30 rows that is about 4 a row, so one row down is still within 10.
    QVERIFY(qAbs(qGreen(nearTop) - 0x80) <= 10);
    const QRgb nearBottom = image.pixel(left + 2, bottom - 1);
    QVERIFY2(qAbs(qRed(nearBottom) - bottomRed) <= 12 && qGreen(nearBottom) <= 12
                 && qBlue(nearBottom) <= 12,
             qPrintable(QString::number(nearBottom, 16)));
    // The gradient reaches the bottom colour at the rectangle's last row (under the frame).
    QImage fillOnly(60, 40, QImage::Format_ARGB32);
    fillOnly.fill(0xFF0000FF);
    {
        QPainter painter(&fillOnly);
        // Drawn without the button's frame, which would hide the first and last rows, where the
        // gradient's end colours are.
        FillGradientRect(painter, rect, 0xFF808080, bottomColour);
    }
    QCOMPARE(fillOnly.pixel(left + 2, top), 0xFF808080u);
    QVERIFY(qAbs(qRed(fillOnly.pixel(left + 2, bottom)) - bottomRed) <= 2);
    // White text in the middle, nothing outside the button.
    int white = 0;
    // The loops stay inside the frame, whose own white would be counted. The gradient has no pure
    // white, so what is found is text; the low threshold allows for different fonts.
    for (int y = top + 1; y < bottom; ++y)
        for (int x = left + 1; x < right; ++x)
            if (image.pixel(x, y) == 0xFFFFFFFFu)
                ++white;
    QVERIFY(white > 5);
    QCOMPARE(image.pixel(0, 0), 0xFF0000FFu);
    // (52,32) is the first pixel diagonally past the button, so drawing one pixel too large at
    // that corner would be caught.
    QCOMPARE(image.pixel(right + 1, bottom + 1), 0xFF0000FFu);
}

QTEST_MAIN(TestRectBtn)
#include "tst_rectbtn.moc"
