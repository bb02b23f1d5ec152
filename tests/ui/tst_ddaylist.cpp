// The anniversary list: slot geometry and hit tests, painting (pixels and the texts drawn),
// scrolling, hover repaints, clicks and the editor round trip against a real store.
#include "DDayList.h"
#include "AccessibilityOn.h"
#include "StoreEdits.h"
#include "StoreTitles.h"

#include "DDayEditWnd.h"
#include "DataMgr.h"
#include "Drawing.h"
#include "MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextItem>
#include <QAccessible>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

// Handed to each store as its clock, so the day counts in the expectations are constants that
// don't drift with the real date. Records on 3/2, 3/12 and 3/22 are 1, 11 and 21 days away.
const QDate TODAY(2026, 3, 1);
// The slot tops follow from a 42-pixel row plus a 2-pixel gap, starting at 2: 2, 46, 90, then 134.
// innerRect covers y 5 to 114, so the slot at 90 is cut and one at 134 would start below it.
// Changing this size moves the bounds that the geometry, hit and paging tables rely on.
const QSize LIST_SIZE(200, 120); // innerRect (5, 5, 190, 110): slots k0, k1 whole, k2 cut

// One drawText call as the paint engine received it.
struct DrawnText
{
    QString text;
    QRgb color;
    // Taken from QFont::pixelSize(), which is -1 for a font set in points, so the size checks also
    // require that the list sets its fonts in pixels.
    int pixelSize;
    QPointF origin; // the baseline's start
    qreal end = 0;  // where the baseline ends
};

// A paint engine that keeps the texts it is given and draws nothing.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating missing ones, which could turn a drawing
    // call into different ones before it gets here.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<DrawnText> texts;

    // Must return true: QPainter::begin fails on a false result, and nothing drawn afterwards
    // would be recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The text call carries no colour. The pen arrives earlier as a state change, so the last one
    // is kept here and read in drawTextItem. The flag is tested because a state update may be
    // about something other than the pen.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            pen = state.pen();
    }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        // One drawText call arrives in runs of one script each (Hangul, then "D+28)"):
        // a run that goes on where the last ended on the same line is the same text.
        if (!texts.isEmpty() && texts.back().origin.y() == origin.y()
            && qAbs(texts.back().end - origin.x()) < 0.5) {
            // With a run starting at x = 10 and 24 wide, the end is 34: a run at 34.2 on the same
            // baseline is appended, one at 40 starts a new entry. The colour and size stay those
            // of the first run. Two separate texts that meet within half a pixel on one baseline
            // would also become one entry.
            texts.back().text += item.text();
            texts.back().end = origin.x() + item.width();
            return;
        }
        texts.append({item.text(), pen.color().rgba(), item.font().pixelSize(), origin,
                      origin.x() + item.width()});
    }
    // Shapes and images are swallowed by these empty bodies. Several of the base versions would
    // translate the call into another primitive, such as a rectangle into a polygon, so each is
    // overridden rather than inherited.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawEllipse(const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QPen pen;
};

// A paint device that has no pixels: painting a widget or a single row onto it leaves the texts in
// the engine, in drawing order. Use a new one for each rendering, since the recorded texts are not
// cleared in between.
class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // Keeps the order and the count of engine.texts, so an index found in this list can be used
    // there to reach the colour or the font size of the same text.
    QStringList Texts() const
    {
        QStringList all;
        for (const DrawnText& t : engine.texts)
            all << t.text;
        return all;
    }
    // Mutable because paintEngine() is const in QPaintDevice but has to hand out a pointer through
    // which the painter changes the engine.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The numbers have to agree with one another: 400 pixels at 96 dots per inch are about 106
        // mm, 300 pixels about 79 mm. The area is larger than the 200 by 120 list.
        switch (metric) {
        case PdmWidth: return 400;
        case PdmHeight: return 300;
        case PdmWidthMM: return 106;
        case PdmHeightMM: return 79;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same scale to get the fractional ratio, so returning the
        // scale itself means a ratio of exactly 1, matching the case above.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

// The list with every paint event's region kept.
class ProbeList : public CDDayList
{
public:
    using CDDayList::CDDayList;
    // The union of the regions since the last reset, in the list's own coordinates. It shows where
    // was painted, while paintEvents shows whether anything was; Show() and hover() clear both
    // together.
    QRegion painted;
    int paintEvents = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted += event->region();
        ++paintEvents;
        CDDayList::paintEvent(event);
    }
};

// Fills in only the title, category, month and day; the rest, including the year, the lunar flag
// and the way of counting, keeps the defaults of DDayItem. Tests that need more set it on the
// returned copy.
DDayItem Solar(const QString& title, int month, int day, const QString& type = "기념일")
{
    DDayItem item;
    item.title = title;
    item.type = type;
    item.month = quint16(month);
    item.day = quint16(day);
    return item;
}

// A store on TODAY in its own folder (empty lunar table: no lunar date is found), and the
// list on it inside a host, so the mouse can leave the list and stay in the window.
struct Fixture
{
    // The records go into the store only and nothing is saved, so the plan file does not exist
    // until the list writes it. cancelWritesNothing and the "No" case of deleteKeyAsks depend on
    // that.
    explicit Fixture(int records = 0, const QString& planName = QStringLiteral("wendal.xml"))
    {
        QFile table(dir.filePath(QStringLiteral("lunartosolar.txt")));
        // A QVERIFY here would merely return from the constructor and let the test run on a
        // half-built fixture, so a missing folder ends the whole run instead.
        if (!dir.isValid() || !table.open(QIODevice::WriteOnly))
            qFatal("cannot make the test folder");
        table.close();
        planPath = dir.filePath(planName);
        store = std::make_unique<CDataMgr>(table.fileName(), planPath, [] { return TODAY; });
        for (int i = 0; i < records; ++i) {
            // For i = 0, 1, 2 the days are 2, 12 and 22, which is 1, 11 and 21 days after TODAY.
            // The dates rise with i, so the number in the title is also the record's place in the
            // view until a test changes something.
            DDayItem item = Solar(QStringLiteral("기념 %1").arg(i), 3, 2 + 10 * i);
            store->AddItem(item);
        }
        // The list sits at (10, 10) in a host 20 pixels wider and taller, which leaves a border of
        // 10 pixels. A point such as (3, 3) is therefore on the host and off the list.
        host.resize(LIST_SIZE + QSize(20, 20));
        // The host owns the list as its child widget, so there is no delete for it.
        list = new ProbeList(&host);
        edits.store = store.get();
        list->SetStore(store.get(), &edits);
        list->setGeometry(QRect(QPoint(10, 10), LIST_SIZE));
    }

    bool Show()
    {
        // The constructor filled the store after which a test may have changed it further, all
        // without telling the list. This call has to come before the window is shown and measured.
        list->RecordsChanged(); // the records the test put in the store
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
            return false;
        Settle();
        // Painting caused by showing the window is forgotten here, after Settle() has let it
        // happen. What the counters hold later was caused by the test's own steps.
        list->painted = QRegion();
        list->paintEvents = 0;
        return true;
    }

    // Handling one event can post another, for instance a move that asks for an update which then
    // becomes a paint event. Several passes let such chains run out before a test looks at the
    // result.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A slot that is out of view gives a null rectangle. InSlot() would then yield (10, 10), which
    // lies in whatever row is on top, so pass it only an index that is in view.
    QRect Slot(int index) const { return list->GetRowRect(index).value_or(QRect()); }
    QPoint InSlot(int index) const { return Slot(index).topLeft() + QPoint(10, 10); }

    // The titles of the plan file on disk, in file order.
    QStringList StoredTitles() const;

    // Members are destroyed from the last to the first: the host takes the list with it, then the
    // edits go, then the store they point to, and the folder with the plan file last. Moving the
    // host above the store would let the list outlive what it points to.
    QTemporaryDir dir;
    QString planPath;
    std::unique_ptr<CDataMgr> store;
    StoreEdits edits;
    QWidget host;
    ProbeList* list = nullptr;
};

QStringList Fixture::StoredTitles() const
{
    // A second store reads the file afresh, so a change that was made in memory but never saved
    // does not show up. With no plan file yet the result is an empty list.
    CDataMgr reread(dir.filePath(QStringLiteral("lunartosolar.txt")), planPath,
                    [] { return TODAY; });
    reread.LoadPlan();
    return Titles(reread);
}

// Every message box asked from now on is answered `answer`, its text added to `asked`.
void AnswerEveryQuestion(QMessageBox::StandardButton answer, QStringList& asked)
{
    // The list of texts is captured by reference and has to live for as long as a question can
    // come up. cleanup() drops this handler after each test.
    SetMessageAnswererForTest([answer, &asked](const QString& text, const QString&) {
        asked << text;
        return answer;
    });
}

// Highlights the record's row and clicks its edit button.
CDDayEditWnd* OpenWithEditButton(Fixture& f, int index)
{
    // For the top slot this gives (153, 22), inside the button that spans x 123 to 172 and y 7 to
    // 36. The move comes first because the button only has a place on the highlighted row. The
    // index must be in view, and the result is null if no editor opened, which callers check.
    const QRect slot = f.Slot(index);
    QTest::mouseMove(f.list->viewport(), slot.topLeft() + QPoint(10, 10));
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(slot.x() + slot.width() - 40, slot.y() + 20));
    return f.list->Editor();
}

void Wheel(QWidget* widget, int delta)
{
    // The event is delivered directly and handled before sendEvent returns, so the new scroll
    // position can be read at once. Only the angle is filled in, 120 for one notch and negative
    // for down; the pixel delta stays empty.
    const QPointF pos(20, 20);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// Compares channel by channel and ignores alpha, so each of red, green and blue may be off by the
// tolerance on its own.
bool Near(QRgb actual, QRgb expected, int tolerance)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance
           && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
           && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

int CountColor(const QImage& image, const QRect& box, QRgb color)
{
    int n = 0;
    // Both ends of the box are included, and it must lie within the image. Alpha is forced to
    // opaque on both sides, so a colour constant written without alpha still matches a grabbed
    // pixel.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += (image.pixel(x, y) | 0xFF000000) == (color | 0xFF000000);
    return n;
}

// An editor control by its id (its objectName).
template <typename T>
T* Control(QWidget* editor, int id)
{
    // The search goes through all descendants and also checks the type, so a control that exists
    // under this id but is of another class counts as missing. Ending the run here lets callers
    // use the result without a null check.
    T* control = editor->findChild<T*>(QString::number(id));
    if (!control)
        qFatal("editor control %d missing", id);
    return control;
}

QString Hex(QRgb color)
{
    // Drops alpha and pads to six digits, so 0xFF0068A0 becomes "#0068a0". Comparing these strings
    // rather than numbers makes a failed check print readable colours.
    return QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// Needed for the DDayItem column in rowTexts_data(), and it must stand outside any namespace.
Q_DECLARE_METATYPE(DDayItem)

class TestDDayList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: the first once before all tests, the other two around
    // each test and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // ending, which then runs once per row. Renaming one without the other cuts that link.
    void rowGeometry_data();
    void rowGeometry();
    void hitTest_data();
    void hitTest();

    void idlePixels();
    void highlightPixels_data();
    void highlightPixels();
    void lastSlotCutAtInnerBottom();
    void emptyListShowsHint_data();
    void emptyListShowsHint();
    void titleColour_data();
    void titleColour();
    void rowTexts_data();
    void rowTexts();
    void slotsBelowBottomNotDrawn();

    void scrolling_data();
    void scrolling();
    void scrollReevaluatesHoverAtCursor();

    void hover_data();
    void hover();

    void clicks_data();
    void clicks();
    void doubleClickAddsNothing();
    void enterOpensHighlighted_data();
    void enterOpensHighlighted();

    void addThroughEditor();
    void editThroughEditor();
    void typingInTheEditorLeavesTheListUnpainted();
    void cancelWritesNothing();
    void deleteAsked_data();
    void deleteAsked();
    void editorKeepsItsRecord_data();
    void editorKeepsItsRecord();

    void keySelection_data();
    void keySelection();
    void deleteKeyAsks_data();
    void deleteKeyAsks();
    void screenReaderReadsTheRows();

    void selectionStaysInSight_data();
    void selectionStaysInSight();
    void selectionOutlivesTheMouseAndTheEditor_data();
    void selectionOutlivesTheMouseAndTheEditor();
    void rowChangesAreAnnounced();
    void alarmedRowsCarryABell();
    void look_data();
    void look();
    void highContrastIsReadable();
};

void TestDDayList::initTestCase()
{
    // Points the standard locations at separate test folders, so anything stored through them
    // stays out of the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    InstallKoreanFontSubstitution();
}

void TestDDayList::init()
{
    // Moves are made by placing the cursor: start each test away from every window.
    QCursor::setPos(QPoint(3000, 3000));
}

void TestDDayList::cleanup()
{
    // Runs after a failed test as well. The handlers capture local variables of the test that set
    // them, so none may stay installed into the next test.
    SetMessageAnswererForTest({});
}

// The top of a slot is 2 + (index - firstVisible) * 44. Index 2 from 0 gives 90, and so does index
// 7 from 5; index 3 gives 134, below innerRect, and has no slot.
void TestDDayList::rowGeometry_data()
{
    QTest::addColumn<int>("firstVisible");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("slot"); // null: no slot

    // Rows start at x = 2 (inside the margin) and end 7 pixels short of the right edge.
    QTest::newRow("first slot") << 0 << 0 << QRect(2, 2, 191, 42);
    QTest::newRow("second slot after a 2-pixel gap") << 0 << 1 << QRect(2, 46, 191, 42);
    QTest::newRow("third slot, cut by the bottom") << 0 << 2 << QRect(2, 90, 191, 42);
    QTest::newRow("fourth slot starts below innerRect") << 0 << 3 << QRect();
    QTest::newRow("above the top") << 1 << 0 << QRect();
    QTest::newRow("scrolled: first visible in the top slot") << 1 << 1 << QRect(2, 2, 191, 42);
    QTest::newRow("scrolled: empty slot far down") << 5 << 7 << QRect(2, 90, 191, 42);
}

void TestDDayList::rowGeometry()
{
    QFETCH(int, firstVisible);
    QFETCH(int, index);
    QFETCH(QRect, slot);

    Fixture f;
    QVERIFY(f.Show());
    // Set directly, past the limits that scrolling keeps. The store is empty here, so the table
    // also shows that slots depend on position alone and not on how many records there are.
    f.list->firstVisible = firstVisible;
    const std::optional<QRect> got = f.list->GetRowRect(index);
    QCOMPARE(got.has_value(), !slot.isNull());
    // Comparing only when there is a value keeps the case without a slot from reading an empty
    // optional.
    if (got)
        QCOMPARE(*got, slot);
}

// The edges are tested on both sides: x 192 is the last pixel of a row and 193 is outside, y 43
// ends the first slot, 44 and 45 are the gap, and 46 begins the second.
void TestDDayList::hitTest_data()
{
    QTest::addColumn<int>("firstVisible");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("index");

    QTest::newRow("first slot, top-left pixel") << 0 << QPoint(2, 2) << 0;
    QTest::newRow("first slot, bottom-right pixel") << 0 << QPoint(192, 43) << 0;
    QTest::newRow("right edge excluded") << 0 << QPoint(193, 20) << -1;
    QTest::newRow("left margin") << 0 << QPoint(1, 20) << -1;
    QTest::newRow("top margin") << 0 << QPoint(20, 1) << -1;
    QTest::newRow("gap, first row") << 0 << QPoint(20, 44) << -1;
    QTest::newRow("gap, second row") << 0 << QPoint(20, 45) << -1;
    QTest::newRow("second slot") << 0 << QPoint(20, 46) << 1;
    QTest::newRow("cut slot, visible part") << 0 << QPoint(20, 110) << 2;
    // The hit area is the whole slot of y 90 to 131, not the part that is painted, so a point
    // below innerRect's bottom still belongs to it.
    QTest::newRow("cut slot, in the bottom margin") << 0 << QPoint(20, 117) << 2;
    QTest::newRow("scrolled: top slot") << 4 << QPoint(20, 20) << 4;
    // Index 5 is returned although the store holds no records. Callers of the hit test have to
    // tell an empty slot from a record themselves.
    QTest::newRow("scrolled: empty slot below") << 4 << QPoint(20, 60) << 5;
}

void TestDDayList::hitTest()
{
    QFETCH(int, firstVisible);
    QFETCH(QPoint, point);
    QFETCH(int, index);

    Fixture f;
    QVERIFY(f.Show());
    f.list->firstVisible = firstVisible;
    QCOMPARE(f.list->HitTestRow(point), index);
}

void TestDDayList::idlePixels()
{
    Fixture f(1);
    QVERIFY(f.Show());
    const QImage image = f.list->grab().toImage();
    // Equal sizes mean one image pixel per list pixel, so the coordinates below can be read
    // straight as list coordinates.
    QCOMPARE(image.size(), LIST_SIZE);

    const QRgb fill = CDDayList::FILL_COLOR;
    const QRgb border = CDDayList::BORDER_COLOR;
    QCOMPARE(Hex(image.pixel(0, 0)), Hex(border));
    QCOMPARE(Hex(image.pixel(199, 60)), Hex(border));
    QCOMPARE(Hex(image.pixel(100, 119)), Hex(border));
    QCOMPARE(Hex(image.pixel(0, 60)), Hex(border));
    QCOMPARE(Hex(image.pixel(1, 1)), Hex(fill));     // margin
    QCOMPARE(Hex(image.pixel(150, 44)), Hex(fill));  // gap
    QCOMPARE(Hex(image.pixel(150, 60)), Hex(fill));  // idle empty slot
    QCOMPARE(Hex(image.pixel(195, 20)), Hex(fill));  // right of the rows
    // No highlight and no edit button anywhere while the mouse is away.
    QCOMPARE(CountColor(image, QRect(0, 0, 200, 120), 0xFF000000), 0);
}

void TestDDayList::highlightPixels_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("empty slot") << 0;
    QTest::newRow("anniversary") << 1;
}

void TestDDayList::highlightPixels()
{
    QFETCH(int, records);

    Fixture f(records);
    QVERIFY(f.Show());
    QTest::mouseMove(f.list->viewport(), f.InSlot(0));
    // An empty slot can be highlighted just like a record, so the index may be one that has no
    // record behind it.
    QCOMPARE(f.list->hoverIndex, 0);
    QTRY_VERIFY(f.list->paintEvents > 0);
    const QImage image = f.list->grab().toImage();
    const QRect slot = f.Slot(0);
    // Three pixels in from the left keeps clear of the frame's own column, so the samples down
    // this line meet the frame only at the top and bottom rows.
    const int x = slot.x() + 3;

    QCOMPARE(Hex(image.pixel(x, slot.y())), Hex(CDDayList::HIGHLIGHT_FRAME));
    QCOMPARE(Hex(image.pixel(slot.x(), slot.y() + 20)), Hex(CDDayList::HIGHLIGHT_FRAME));
    QCOMPARE(Hex(image.pixel(x, slot.y() + 41)), Hex(CDDayList::HIGHLIGHT_FRAME));
    // The gradient runs from 0x0068A0 under the frame's top row to black above its bottom row.
    QVERIFY2(Near(image.pixel(x, slot.y() + 1), CDDayList::HIGHLIGHT_TOP, 6),
             qPrintable(Hex(image.pixel(x, slot.y() + 1))));
    // The 42 rows of a slot are one of frame, 40 of gradient and one of frame. Blue falls by 160
    // over those 40 rows, about 4 a row, so a tolerance of 6 allows the sample to be one step away
    // from the end colour.
    QVERIFY2(Near(image.pixel(x, slot.y() + 40), CDDayList::HIGHLIGHT_BOTTOM, 6),
             qPrintable(Hex(image.pixel(x, slot.y() + 40))));
    // The next slot stays idle.
    QCOMPARE(Hex(image.pixel(x, f.Slot(1).y() + 1)), Hex(CDDayList::FILL_COLOR));

    // The edit button: its white frame 20 pixels in from the right, 5 below the top.
    const QRect button(slot.x() + slot.width() - 70, slot.y() + 5, 50, 30);
    // The button belongs to records. On an empty slot it still exists in the button list, so
    // FindButton gives a result, but its rectangle is empty and leaves nothing to click.
    const bool anniversary = records > 0;
    QCOMPARE(image.pixel(button.x(), button.y() + 15) == 0xFFFFFFFF, anniversary);
    QCOMPARE(image.pixel(button.x() + 49, button.y() + 15) == 0xFFFFFFFF, anniversary);
    QCOMPARE(f.list->Buttons().FindButton(CDDayList::EDIT_BUTTON_ID)->rect,
             anniversary ? button : QRect(0, 0, 0, 0));
    // Only a highlighted empty slot shows the hint, in yellow.
    RecordingDevice device;
    // The pointer has not moved since, so the recorded pass draws the same highlight as the
    // grabbed image.
    f.list->render(&device);
    const QString hint = QStringLiteral("(클릭시 신규 추가)");
    QCOMPARE(device.Texts().contains(hint), !anniversary);
    if (!anniversary) {
        // The text list and the engine's list run in parallel, so the position of the hint in one
        // finds its colour in the other.
        const DrawnText& drawn = device.engine.texts[device.Texts().indexOf(hint)];
        QCOMPARE(drawn.color, CDDayList::NEW_HINT_COLOR);
        QVERIFY(CountColor(image, slot, CDDayList::NEW_HINT_COLOR) > 0);
    }
}

void TestDDayList::emptyListShowsHint_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("hintedSlots"); // top of each slot the hint is drawn in

    QTest::newRow("empty list: first slot, no pointer needed") << 0 << QList<int>{2};
    QTest::newRow("a record: no hint until an empty slot is hovered") << 1 << QList<int>{};
}

void TestDDayList::emptyListShowsHint()
{
    QFETCH(int, records);
    QFETCH(QList<int>, hintedSlots);

    Fixture f(records);
    QVERIFY(f.Show());
    // Confirms that no slot is highlighted, so a hint found below is there because the list is
    // empty and not because of the pointer.
    QCOMPARE(f.list->hoverIndex, -1);
    RecordingDevice device;
    f.list->render(&device);
    QList<int> hinted;
    for (const DrawnText& drawn : std::as_const(device.engine.texts)) {
        if (drawn.text == QStringLiteral("(클릭시 신규 추가)")) {
            QCOMPARE(drawn.color, CDDayList::NEW_HINT_COLOR);
            // Turns the baseline's y into the slot it lies in, so the check does not depend on
            // where exactly the font puts the text within the row.
            hinted << f.list->HitTestRow(QPoint(20, int(drawn.origin.y())));
        }
    }
    // The expected tops go through the same hit test: a top of 2 becomes y 22, which is slot 0.
    QList<int> expected;
    for (int top : std::as_const(hintedSlots))
        expected << f.list->HitTestRow(QPoint(20, top + 20));
    QCOMPARE(hinted, expected);
}

void TestDDayList::lastSlotCutAtInnerBottom()
{
    Fixture f;
    QVERIFY(f.Show());
    QTest::mouseMove(f.list->viewport(), QPoint(20, 100));
    QCOMPARE(f.list->hoverIndex, 2);
    QTRY_VERIFY(f.list->paintEvents > 0);
    // The pixel read at y 114 is 24 rows into the slot. A gradient spread over the full slot has
    // come about 0.6 of the way there, leaving blue near 66 of its 160, which is why the tolerance
    // from black is as wide as 0x50, or 80.
    const QImage image = f.list->grab().toImage();
    // Slot 90..131 is highlighted down to innerRect's bottom (115) and no further.
    QVERIFY(Near(image.pixel(20, 114), 0xFF000000, 0x50));
    QCOMPARE(Hex(image.pixel(20, 115)), Hex(CDDayList::FILL_COLOR));
    QCOMPARE(Hex(image.pixel(20, 118)), Hex(CDDayList::FILL_COLOR));
    QCOMPARE(Hex(image.pixel(20, 119)), Hex(CDDayList::BORDER_COLOR));
}

// The rows sit on both sides of each limit: below 0 is past, 0 to 4 is soon, 5 and more is the
// usual colour. A date that cannot be counted takes the usual colour too.
void TestDDayList::titleColour_data()
{
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("past") << -3 << CDDayList::TITLE_PAST_COLOR;
    QTest::newRow("today") << 0 << CDDayList::TITLE_SOON_COLOR;
    QTest::newRow("four days") << 4 << CDDayList::TITLE_SOON_COLOR;
    QTest::newRow("five days") << 5 << CDDayList::TITLE_COLOR;
    QTest::newRow("not countable") << DDAY_UNKNOWN << CDDayList::TITLE_COLOR;
}

void TestDDayList::titleColour()
{
    QFETCH(int, daysLeft);
    QFETCH(QRgb, colour);

    Fixture f(1);
    DDayItem item = *f.store->GetItem(0);
    // The exact colour only appears in pixels a glyph covers completely, as smoothed edges are
    // blends. The straight stems of the H give the count a good chance of finding such pixels.
    item.title = QStringLiteral("HHHH 제목");
    item.daysLeft = daysLeft;
    // Puts the record in with this day count as it stands. It comes before Show(), which makes the
    // list take up the store's records.
    f.store->SetItemForTest(0, item);
    QVERIFY(f.Show());
    const QImage image = f.list->grab().toImage();

    const QRect slot = f.Slot(0);
    // For the top slot this is x 72 to 190 and y 16 to 43. It leaves out the left part and the top
    // of the row, where the other texts could bring in a colour that is being counted.
    const QRect titleBox(slot.x() + 70, slot.y() + 14, slot.width() - 72, 28);
    const QList<QRgb> all = {CDDayList::TITLE_PAST_COLOR, CDDayList::TITLE_SOON_COLOR,
                             CDDayList::TITLE_COLOR};
    for (QRgb c : all) {
        const int n = CountColor(image, titleBox, c);
        // The expected colour must be present and the other two absent, so a title drawn twice in
        // different colours fails as well.
        QVERIFY2(c == colour ? n > 0 : n == 0, qPrintable(Hex(c) + ": " + QString::number(n)));
    }
}

void TestDDayList::rowTexts_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<bool>("counted"); // keep the store's own count instead of the fields below
    QTest::addColumn<QStringList>("texts"); // year, headline, date, title
    QTest::addColumn<QRgb>("titleColour");

    DDayItem lunar = Solar(QStringLiteral("어머니"), 3, 15, QStringLiteral("생일"));
    lunar.lunar = true;
    lunar.daysLeft = 12;
    lunar.nextYear = 2026;
    lunar.nextMonth = 5;
    lunar.nextDay = 1;
    // The copies build on one another from here on: each case changes only the fields it names, so
    // an edit to an earlier item carries over to the ones made from it.
    DDayItem solar = lunar;
    solar.lunar = false;

    QTest::newRow("lunar birthday shows its lunar date")
        << lunar << false
        << QStringList{"2026년", "생일 (12 일) (음 3/15)", "5/1", "어머니"}
        << CDDayList::TITLE_COLOR;
    QTest::newRow("solar birthday") << solar << false
                                    << QStringList{"2026년", "생일 (12 일)", "5/1", "어머니"}
                                    << CDDayList::TITLE_COLOR;
    DDayItem uncategorised = solar;
    uncategorised.type.clear();
    QTest::newRow("without a category the headline begins with the count")
        << uncategorised << false << QStringList{"2026년", "(12 일)", "5/1", "어머니"}
        << CDDayList::TITLE_COLOR;
    // The same item as in the first row, but counted by the store. The fixture's lunar table is
    // empty, so the 12 days and 5/1 set above are replaced by what the store gives for a date it
    // cannot find.
    QTest::newRow("lunar date not in the table")
        << lunar << true
        << QStringList{"2029년", "생일 (9999 일) (음 3/15)", "12/30", "어머니"}
        << CDDayList::TITLE_COLOR;

    // Counted by the store on TODAY (2026-03-01).
    DDayItem together = Solar(QStringLiteral("우리"), 2, 1, QStringLiteral("연애"));
    together.year = 2026;
    together.count = CountMode::Up;
    // From 2/1 to 3/1 is 28 days, and the first day itself counts as 1, which makes D+29. The date
    // shown is the start, not a coming one, and the title has the past colour.
    QTest::newRow("counting up: D+N and the first day's date")
        << together << true << QStringList{"2026년", "연애 (D+29)", "2/1", "우리"}
        << CDDayList::TITLE_PAST_COLOR;
    DDayItem firstDay = together;
    firstDay.month = 3;
    firstDay.day = 1;
    QTest::newRow("counting up: the first day is day 1")
        << firstDay << true << QStringList{"2026년", "연애 (D+1)", "3/1", "우리"}
        << CDDayList::TITLE_SOON_COLOR;
    // The first day is 3/11, ten days ahead, and is itself the milestone to wait for, hence day 1
    // with D-10.
    DDayItem soon = firstDay;
    soon.count = CountMode::Milestone;
    soon.day = 11;
    QTest::newRow("milestone: a first day to come is day 1")
        << soon << true << QStringList{"2026년", "연애 (1일 D-10)", "3/11", "우리"}
        << CDDayList::TITLE_COLOR;
    // 2026 has no February 29, so the day moves to 3/1. That is TODAY, which gives 0 days and the
    // soon colour.
    DDayItem leapDay = Solar(QStringLiteral("우리"), 2, 29, QStringLiteral("생일"));
    QTest::newRow("Feb 29 in a common year: the day it is counted on")
        << leapDay << true << QStringList{"2026년", "생일 (0 일)", "3/1", "우리"}
        << CDDayList::TITLE_SOON_COLOR;
    DDayItem hundred = together;
    hundred.count = CountMode::Milestone;
    // Day 1 is 1/20, so day 100 is 99 days later. From 3/1 to 4/29 there are 30 + 29 = 59 days,
    // the D-59 expected here.
    hundred.month = 1;
    hundred.day = 20; // day 100 is 2026-04-29
    QTest::newRow("milestone: 100 days")
        << hundred << true << QStringList{"2026년", "연애 (100일 D-59)", "4/29", "우리"}
        << CDDayList::TITLE_COLOR;
    // Starting on 2023-03-04, the third anniversary is 2026-03-04. It is 3 days away and so within
    // the 0 to 4 days of the soon colour, unlike the 59 days before.
    DDayItem years = hundred;
    years.year = 2023;
    years.month = 3;
    years.day = 4;
    QTest::newRow("milestone: years")
        << years << true << QStringList{"2026년", "연애 (3주년 D-3)", "3/4", "우리"}
        << CDDayList::TITLE_SOON_COLOR;
    DDayItem onTheDay = hundred;
    onTheDay.year = 2025;
    onTheDay.month = 11;
    onTheDay.day = 22; // day 100 is 2026-03-01
    QTest::newRow("milestone: on the day")
        << onTheDay << true << QStringList{"2026년", "연애 (100일 D-day)", "3/1", "우리"}
        << CDDayList::TITLE_SOON_COLOR;
    // The same start and the same day as the milestone above, so both ways of counting must agree
    // on 100. The row shows the start date in 2025 here, where the milestone row shows the day it
    // is reached.
    DDayItem hundredUp = onTheDay;
    hundredUp.count = CountMode::Up;
    QTest::newRow("counting up: D+100 on the day of 100일")
        << hundredUp << true << QStringList{"2025년", "연애 (D+100)", "11/22", "우리"}
        << CDDayList::TITLE_PAST_COLOR;
    DDayItem leapMonth = lunar;
    leapMonth.leap = true;
    leapMonth.nextInLeap = true;
    leapMonth.month = 6;
    leapMonth.day = 10;
    QTest::newRow("lunar date in a leap month")
        << leapMonth << false
        << QStringList{"2026년", "생일 (12 일) (음 윤6/10)", "5/1", "어머니"}
        << CDDayList::TITLE_COLOR;

    // The category contains a placeholder of QString::arg and must come out untouched, which would
    // fail if it were inserted first and then taken for a place to fill. The year 987 is padded
    // with a space to four characters.
    DDayItem oddType = solar;
    oddType.type = QStringLiteral("%1 모임");
    oddType.daysLeft = -2;
    oddType.nextYear = 987;
    QTest::newRow("category with a percent sign, short year, past")
        << oddType << false << QStringList{" 987년", "%1 모임 (-2 일)", "5/1", "어머니"}
        << CDDayList::TITLE_PAST_COLOR;
}

void TestDDayList::rowTexts()
{
    QFETCH(DDayItem, item);
    QFETCH(bool, counted);
    QFETCH(QStringList, texts);
    QFETCH(QRgb, titleColour);

    Fixture f;
    // AddItem writes its count into the object it gets. Passing a copy leaves the fetched item
    // with the fields set in the table, which SetItemForTest then puts back when the row is not to
    // be counted.
    DDayItem added = item;
    f.store->AddItem(added); // counts what it is given
    if (!counted)
        f.store->SetItemForTest(0, item);
    QVERIFY(f.Show());

    RecordingDevice device;
    {
        // The row is drawn directly, without the rest of the list, so neither a highlight nor
        // another row adds texts. The block ends the painter before the recording is read.
        QPainter painter(&device);
        f.list->DrawRow(painter, f.Slot(0), 0);
    }
    QCOMPARE(device.Texts(), texts);
    // The texts were compared just before, and a mismatch returns from the test, so there are
    // surely four entries to index: year, headline, date, title.
    const QList<DrawnText>& drawn = device.engine.texts;
    QCOMPARE(drawn[0].color, CDDayList::TEXT_COLOR);
    QCOMPARE(drawn[1].color, CDDayList::TEXT_COLOR);
    QCOMPARE(drawn[2].color, CDDayList::DATE_COLOR);
    QCOMPARE(drawn[3].color, titleColour);
    QCOMPARE(drawn[0].pixelSize, 12);
    QCOMPARE(drawn[1].pixelSize, 12);
    QCOMPARE(drawn[2].pixelSize, 20);
    QCOMPARE(drawn[3].pixelSize, 16);
}

void TestDDayList::slotsBelowBottomNotDrawn()
{
    Fixture f(5);
    QVERIFY(f.Show());
    RecordingDevice device;
    f.list->render(&device);
    // Three slots fit (the third cut); the fourth starts below innerRect and is not drawn.
    const QStringList drawn = device.Texts();
    QVERIFY2(drawn.contains(QStringLiteral("기념 2")), qPrintable(drawn.join('|')));
    QVERIFY(!drawn.contains(QStringLiteral("기념 3")));
    // Four texts for each of the three rows and nothing else, so an extra text such as the hint
    // for adding would fail here too.
    QCOMPARE(drawn.size(), 3 * 4);
}

void TestDDayList::scrolling_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("steps"); // wheel deltas or key names
    QTest::addColumn<int>("firstVisible");

    QTest::newRow("three notches down") << 3 << QStringList{"-120", "-120", "-120"} << 2;
    // The view may go on until the last record is in the top slot, so with 3 records the largest
    // position is 2, not the position that fills the page.
    QTest::newRow("a fourth notch stops at the last")
        << 3 << QStringList{"-120", "-120", "-120", "-120"} << 2;
    QTest::newRow("notch up at the top") << 3 << QStringList{"120"} << 0;
    QTest::newRow("down and up again") << 3 << QStringList{"-120", "-120", "120"} << 1;
    QTest::newRow("240 scrolls two rows") << 3 << QStringList{"-240"} << 2;
    QTest::newRow("half a notch waits") << 3 << QStringList{"-60"} << 0;
    QTest::newRow("two halves make a row") << 3 << QStringList{"-60", "-60"} << 1;
    // The first five steps add up to -120 and scroll one row, the last two add another -120 and
    // scroll the second. No single step is a whole notch, so what is left over has to be carried
    // between events.
    QTest::newRow("touchpad steps add up")
        << 5 << QStringList{"-15", "-15", "-30", "-40", "-20", "-100", "-20"} << 2;
    // The running total goes -90, -30, -90 and never reaches a whole notch.
    QTest::newRow("back before a whole row") << 3 << QStringList{"-90", "60", "-60"} << 0;
    QTest::newRow("up by 240 from the second") << 3 << QStringList{"-120", "240"} << 0;
    QTest::newRow("PageDown scrolls the two whole slots") << 5 << QStringList{"PgDown"} << 2;
    QTest::newRow("PageDown stops at the last")
        << 5 << QStringList{"PgDown", "PgDown", "PgDown"} << 4;
    QTest::newRow("PageUp from the end") << 5 << QStringList{"End", "PgUp"} << 2;
    QTest::newRow("End from the top") << 3 << QStringList{"End"} << 2;
    QTest::newRow("Home after End") << 3 << QStringList{"End", "Home"} << 0;
    // Up and Down move the selection; the view follows it (two whole slots here).
    QTest::newRow("Down, Down, Up") << 3 << QStringList{"Down", "Down", "Up"} << 0;
    // The selection stops at record 2. With two whole slots that record fits into the second one
    // when the view starts at 1, so the view goes no further.
    QTest::newRow("Down past the end") << 3 << QStringList{"Down", "Down", "Down", "Down"} << 1;
    QTest::newRow("Up at the top") << 3 << QStringList{"Up"} << 0;
    QTest::newRow("other keys do nothing") << 3 << QStringList{"Space", "Left"} << 0;
    QTest::newRow("empty view stays at 0")
        << 0 << QStringList{"-120", "End", "Down", "120", "Home", "Up"} << 0;
}

void TestDDayList::scrolling()
{
    QFETCH(int, records);
    QFETCH(QStringList, steps);
    QFETCH(int, firstVisible);

    Fixture f(records);
    QVERIFY(f.Show());
    // A step that is not in this map is read as a wheel delta, and a word that is no number
    // becomes 0. A new key name has to be added here, or its row would test nothing.
    const QMap<QString, Qt::Key> keys = {{"End", Qt::Key_End},   {"Home", Qt::Key_Home},
                                         {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down},
                                         {"PgDown", Qt::Key_PageDown}, {"PgUp", Qt::Key_PageUp},
                                         {"Space", Qt::Key_Space}, {"Left", Qt::Key_Left}};
    for (const QString& step : steps) {
        if (keys.contains(step))
            QTest::keyClick(f.list, keys[step]);
        else
            Wheel(f.list->viewport(), step.toInt());
    }
    QCOMPARE(f.list->firstVisible, firstVisible);
    // None of the keys and wheel steps in the table may open the editor.
    QVERIFY(!f.list->Editor());
}

void TestDDayList::scrollReevaluatesHoverAtCursor()
{
    Fixture f(3);
    QVERIFY(f.Show());
    const QPoint point = f.InSlot(0);
    // The cursor itself has to be there, not just a mouse event: after the wheel no further move
    // arrives, and the list has to look up what is now under it.
    QCursor::setPos(f.list->mapToGlobal(point));
    QTest::mouseMove(f.list->viewport(), point);
    QCOMPARE(f.list->hoverIndex, 0);
    Wheel(f.list->viewport(), -120);
    // One notch puts record 1 into the top slot, where record 0 was, with the pointer unmoved.
    QCOMPARE(f.list->firstVisible, 1);
    QCOMPARE(f.list->hoverIndex, 1); // the record now under the cursor
    // The button follows the highlighted record into the top slot.
    QCOMPARE(f.list->Buttons().FindButton(CDDayList::EDIT_BUTTON_ID)->rect.y(), f.Slot(1).y() + 5);
}

void TestDDayList::hover_data()
{
    QTest::addColumn<QList<QPoint>>("moves"); // list coordinates; (-1, -1): onto the host
    QTest::addColumn<int>("hoverIndex");
    QTest::addColumn<QList<int>>("repainted"); // slots repainted by the last move

    // The points follow the slot geometry: y 45 is between the rows that end at 43 and start at
    // 46, and x 196 is right of the rows, which end at 192. The one at y 100 is in slot 2, empty
    // with two records.
    const QPoint row0(20, 20), row1(20, 60), gap(20, 45), margin(196, 20), empty(20, 100);
    const QPoint away(-1, -1);
    QTest::newRow("onto a row") << QList<QPoint>{row0} << 0 << QList<int>{0};
    QTest::newRow("row to row") << QList<QPoint>{row0, row1} << 1 << QList<int>{0, 1};
    // The highlight stays while the pointer crosses a gap, so going from row to row causes no
    // flicker and nothing is repainted here.
    QTest::newRow("row to gap keeps the row") << QList<QPoint>{row0, gap} << 0 << QList<int>{};
    QTest::newRow("row to margin keeps the row")
        << QList<QPoint>{row0, margin} << 0 << QList<int>{};
    QTest::newRow("row to empty slot") << QList<QPoint>{row0, empty} << 2 << QList<int>{0, 2};
    QTest::newRow("within the same row") << QList<QPoint>{row0, row0 + QPoint(50, 5)} << 0
                                         << QList<int>{};
    QTest::newRow("leaving clears") << QList<QPoint>{row1, away} << -1 << QList<int>{1};
    QTest::newRow("leaving from the gap clears")
        << QList<QPoint>{row1, gap, away} << -1 << QList<int>{1};
    QTest::newRow("leaving without highlight") << QList<QPoint>{gap, away} << -1 << QList<int>{};
}

void TestDDayList::hover()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(int, hoverIndex);
    QFETCH(QList<int>, repainted);

    Fixture f(2);
    QVERIFY(f.Show());
    for (const QPoint& move : moves) {
        // What is still pending from the move before is painted first and then forgotten, so the
        // region at the end belongs to the last move alone.
        f.Settle();
        f.list->painted = QRegion();
        f.list->paintEvents = 0;
        if (move == QPoint(-1, -1))
            QTest::mouseMove(&f.host, QPoint(3, 3));
        else
            QTest::mouseMove(f.list->viewport(), move);
    }
    QCOMPARE(f.list->hoverIndex, hoverIndex);

    QRegion expected;
    // Cut to the widget because a paint region never reaches outside it: slot 2 would run to y
    // 131, the list ends at 119.
    for (int index : repainted)
        expected += f.Slot(index).intersected(f.list->rect());
    // Waiting makes sense only where a repaint is expected. In the other rows Settle() gives an
    // unwanted one the time to show up.
    if (!repainted.isEmpty())
        QTRY_VERIFY(f.list->paintEvents > 0);
    f.Settle();
    // An exact match, so repainting the whole list fails as surely as leaving the old row
    // highlighted.
    QCOMPARE(f.list->painted, expected);
}

void TestDDayList::clicks_data()
{
    QTest::addColumn<int>("firstVisible");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("withSink");
    QTest::addColumn<int>("mode"); // -1: no editor
    QTest::addColumn<int>("editIndex");

    // Two records: slots 0 and 1 hold them, slot 2 is empty.
    const QPoint button(192 - 40, 2 + 20); // inside the edit button of slot 0
    QTest::newRow("edit button opens that record") << 0 << button << true << int(ModeEdit) << 0;
    QTest::newRow("edit button, scrolled") << 1 << button << true << int(ModeEdit) << 1;
    QTest::newRow("rest of a row does nothing") << 0 << QPoint(20, 20) << true << -1 << -1;
    // A place that belongs to no slot adds a record as an empty slot does. The index -1 stands for
    // no slot and 2 for one past the two records; the editor's id is compared with what IdAt gives
    // for either.
    QTest::newRow("gap adds") << 0 << QPoint(20, 45) << true << int(ModeAdd) << -1;
    QTest::newRow("margin adds") << 0 << QPoint(196, 20) << true << int(ModeAdd) << -1;
    QTest::newRow("empty slot adds") << 0 << QPoint(20, 100) << true << int(ModeAdd) << 2;
    QTest::newRow("no sink: empty slot does nothing") << 0 << QPoint(20, 100) << false << -1 << -1;
    QTest::newRow("no sink: edit button does nothing") << 0 << button << false << -1 << -1;
}

void TestDDayList::clicks()
{
    QFETCH(int, firstVisible);
    QFETCH(QPoint, point);
    QFETCH(bool, withSink);
    QFETCH(int, mode);
    QFETCH(int, editIndex);

    Fixture f(2);
    // A list that has a store but nowhere to send edits only shows its records, so neither the
    // button nor an empty slot may open the editor.
    if (!withSink)
        f.list->SetStore(f.store.get(), nullptr);
    QVERIFY(f.Show());
    f.list->ScrollBy(firstVisible);
    // The move has to come before the click, since the edit button is only placed on the row that
    // is highlighted.
    QTest::mouseMove(f.list->viewport(), point);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, point);

    CDDayEditWnd* editor = f.list->Editor();
    QCOMPARE(editor != nullptr, mode >= 0);
    if (!editor)
        return;
    QCOMPARE(editor->mode, mode);
    QCOMPARE(editor->EditId(), f.store->IdAt(editIndex));
    QCOMPARE(editor->Store(), f.store.get());
    QCOMPARE(editor->Edits(), &f.edits);

    // Laid over the list, beside it, where a screen reader finds it as a dialog of its own.
    QCOMPARE(editor->parentWidget(), &f.host);
    QCOMPARE(editor->geometry(), f.list->geometry());
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&f.host);
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(editor);
    QVERIFY(host->indexOfChild(form) >= 0);
    QCOMPARE(form->role(), QAccessible::Dialog);
    // It follows the list's place, and hides and shows with it.
    f.list->setGeometry(f.list->geometry().adjusted(5, 5, 0, 0));
    QCOMPARE(editor->geometry(), f.list->geometry());
    f.list->hide();
    QVERIFY(!editor->isVisible());
    f.list->show();
    QVERIFY(editor->isVisible());
    QVERIFY(editor->isVisible());

    // A second open while editing only re-shows: same editor, same record and mode.
    f.list->OpenEditor(-1);
    QCOMPARE(f.list->Editor(), editor);
    QCOMPARE(editor->mode, mode);
    QCOMPARE(editor->EditId(), f.store->IdAt(editIndex));
}

void TestDDayList::doubleClickAddsNothing()
{
    Fixture f(1);
    QVERIFY(f.Show());
    const QPointF point(20, 100); // an empty slot: a press there would add
    // Sent by itself, without the press that a real double click or QTest::mouseDClick has in
    // front. That press would open the editor and hide what the second event does.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, point, f.list->mapToGlobal(point),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.list, &dbl);
    QVERIFY(!f.list->Editor());
    QTest::mouseClick(f.list->viewport(), Qt::RightButton, Qt::NoModifier, point.toPoint());
    QVERIFY(!f.list->Editor());
}

void TestDDayList::enterOpensHighlighted_data()
{
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("editIndex");

    QTest::newRow("no highlight adds") << QList<QPoint>{} << int(ModeAdd) << -1;
    QTest::newRow("empty slot highlighted adds")
        << QList<QPoint>{QPoint(20, 100)} << int(ModeAdd) << 2;
    QTest::newRow("record highlighted opens it")
        << QList<QPoint>{QPoint(20, 60)} << int(ModeEdit) << 1;
}

void TestDDayList::enterOpensHighlighted()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(int, mode);
    QFETCH(int, editIndex);

    Fixture f(2);
    QVERIFY(f.Show());
    for (const QPoint& move : moves)
        QTest::mouseMove(f.list->viewport(), move);
    // Enter goes by the highlight the pointer left behind, so moves without any click decide what
    // is opened.
    QTest::keyClick(f.list, Qt::Key_Return);
    QVERIFY(f.list->Editor());
    QCOMPARE(f.list->Editor()->mode, mode);
    QCOMPARE(f.list->Editor()->EditId(), f.store->IdAt(editIndex));
}

void TestDDayList::addThroughEditor()
{
    Fixture f(2); // "기념 0" in 1 day, "기념 1" in 11 days
    QVERIFY(f.Show());
    // Starting one row down makes the check for position 0 at the end mean something: adding has
    // to bring the view back to the top.
    f.list->ScrollBy(1);
    const QPoint emptySlot = f.InSlot(2);
    QTest::mouseMove(f.list->viewport(), emptySlot);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, emptySlot);
    QPointer<CDDayEditWnd> editor = f.list->Editor();
    QVERIFY(editor);
    QCOMPARE(editor->mode, int(ModeAdd));

    auto* title = Control<QLineEdit>(editor, CDDayEditWnd::TITLE_EDIT_ID);
    title->insert(QStringLiteral("새 기념일"));
    Control<QComboBox>(editor, CDDayEditWnd::MONTH_COMBO_ID)->setEditText(QStringLiteral("3"));
    // 3/5 is 4 days away, between the 1 and the 11 days of the other two, so the new record must
    // land in the middle both in the store and in the file.
    Control<QComboBox>(editor, CDDayEditWnd::DAY_COMBO_ID)->setEditText(QStringLiteral("5"));
    Control<QComboBox>(editor, CDDayEditWnd::TYPE_COMBO_ID)->setEditText(QStringLiteral("가족"));
    Control<QPushButton>(editor, CDDayEditWnd::OK_BUTTON_ID)->click();

    QVERIFY(!f.list->Editor());
    // The editor is detached from the list at once but deleted later through the event queue.
    // Sending the deferred deletions by hand lets the QPointer show that it really goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    const QStringList sorted = {"기념 0", "새 기념일", "기념 1"};
    QCOMPARE(Titles(*f.store), sorted);
    QCOMPARE(f.StoredTitles(), sorted);
    QCOMPARE(f.list->firstVisible, 0);
    QCOMPARE(f.host.focusWidget(), f.list);
}

void TestDDayList::editThroughEditor()
{
    Fixture f(3); // in 1, 11 and 21 days
    QVERIFY(f.Show());
    QPointer<CDDayEditWnd> editor = OpenWithEditButton(f, 0);
    QVERIFY(editor);
    QCOMPARE(editor->mode, int(ModeEdit));
    QCOMPARE(editor->EditId(), f.store->IdAt(0));
    Control<QComboBox>(editor, CDDayEditWnd::DAY_COMBO_ID)->setEditText(QStringLiteral("25"));
    Control<QPushButton>(editor, CDDayEditWnd::OK_BUTTON_ID)->click();

    QVERIFY(!f.list->Editor());
    const QStringList sorted = {"기념 1", "기념 2", "기념 0"}; // 3/25 is now 24 days away
    QCOMPARE(Titles(*f.store), sorted);
    QCOMPARE(f.StoredTitles(), sorted);
}

namespace {

// Counts the paint events a widget gets.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        // False passes the event on, so the widget still paints as usual while being counted.
        return false;
    }
    int paints = 0;
};

} // namespace

void TestDDayList::typingInTheEditorLeavesTheListUnpainted()
{
    // The form covers the list: what is typed or pressed in it repaints the form alone, not
    // every row under it as well.
    Fixture f(3);
    QVERIFY(f.Show());
    CDDayEditWnd* editor = OpenWithEditButton(f, 0);
    QVERIFY(editor);
    auto* title = Control<QLineEdit>(editor, CDDayEditWnd::TITLE_EDIT_ID);
    auto* ok = Control<QPushButton>(editor, CDDayEditWnd::OK_BUTTON_ID);
    QTRY_VERIFY(editor->isVisible());
    // Paint events from opening the form are let through before the counters are attached,
    // otherwise they would be counted as caused by typing.
    QCoreApplication::processEvents();
    const PaintCounter list(f.list);
    const PaintCounter typed(title);
    QTest::keyClicks(title, QStringLiteral("abc"));
    // Shows that painting does happen in this stretch, so the zero for the list is not just a sign
    // that no paint event was handled yet.
    QTRY_VERIFY(typed.paints > 0);
    QTest::mousePress(ok, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Read before the release: that confirms and closes the form, after which the list comes into
    // view and has every reason to paint.
    const int listPaints = list.paints;
    QTest::mouseRelease(ok, Qt::LeftButton); // the click confirms the form
    QCOMPARE(listPaints, 0);
}

void TestDDayList::cancelWritesNothing()
{
    Fixture f(3);
    QVERIFY(f.Show());
    // Cancelling has to leave the view where it is, unlike adding or deleting, which return it to
    // the top.
    f.list->ScrollBy(1);
    QPointer<CDDayEditWnd> editor = OpenWithEditButton(f, 1);
    QVERIFY(editor);
    Control<QLineEdit>(editor, CDDayEditWnd::TITLE_EDIT_ID)->insert(QStringLiteral(" 바뀜"));
    Control<QPushButton>(editor, CDDayEditWnd::CANCEL_BUTTON_ID)->click();

    QVERIFY(!f.list->Editor());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pointer turns null only once the editor object is gone, so this rules out a form that is
    // merely hidden.
    QVERIFY(!editor);
    QVERIFY(!QFile::exists(f.planPath));
    QCOMPARE(f.list->firstVisible, 1);
    QCOMPARE(Titles(*f.store), QStringList({"기념 0", "기념 1", "기념 2"}));
    QCOMPARE(f.host.focusWidget(), f.list);
}

// The answer travels as an int because the table's columns hold plain types, and is turned back
// into a button where it is used.
void TestDDayList::deleteAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("answered No: the editor stays, nothing removed")
        << int(QMessageBox::No) << QStringList{"기념 0", "기념 1", "기념 2"};
    QTest::newRow("answered Yes: removed and saved")
        << int(QMessageBox::Yes) << QStringList{"기념 0", "기념 2"};
}

void TestDDayList::deleteAsked()
{
    QFETCH(int, answer);
    QFETCH(QStringList, titles);

    Fixture f(3);
    QVERIFY(f.Show());
    QStringList asked;
    AnswerEveryQuestion(QMessageBox::StandardButton(answer), asked);
    QPointer<CDDayEditWnd> editor = OpenWithEditButton(f, 1);
    QVERIFY(editor);
    f.list->ScrollBy(1); // the reset after the edit must bring the view back to the top
    Control<QPushButton>(editor, CDDayEditWnd::DELETE_BUTTON_ID)->click();

    QCOMPARE(asked.size(), 1); // the question only: no save report
    QCOMPARE(Titles(*f.store), titles);
    if (answer == QMessageBox::No) {
        // Back to the form, as it was.
        QCOMPARE(f.list->Editor(), editor.data());
        return;
    }
    QVERIFY(!f.list->Editor());
    QVERIFY(QFile::exists(f.planPath));
    QCOMPARE(f.StoredTitles(), titles);
    QCOMPARE(f.list->firstVisible, 0);
}

void TestDDayList::editorKeepsItsRecord_data()
{
    QTest::addColumn<int>("opened");        // view index whose edit button is clicked
    QTest::addColumn<QString>("meanwhile"); // what changes the view while the editor is open
    QTest::addColumn<bool>("remove");       // "삭제" answered Yes, else "확인" with a new title
    QTest::addColumn<QStringList>("stored");
    // Counts the message boxes of any kind, the question before deleting as well as a notice. The
    // stored titles are read from the file, where records hidden by the filter are still present.
    QTest::addColumn<int>("messages");

    // The view before: 기념 0 (1 day), 제주 (6), 기념 1 (11), 기념 2 (21).
    QTest::newRow("filtered to another category, confirmed")
        << 0 << "filter" << false << QStringList{"바뀐 기념", "제주", "기념 1", "기념 2"} << 0;
    QTest::newRow("filtered to another category, deleted")
        << 0 << "filter" << true << QStringList{"제주", "기념 1", "기념 2"} << 1;
    QTest::newRow("re-sorted by a new record, confirmed")
        << 2 << "resort" << false
        << QStringList{"오늘", "기념 0", "제주", "바뀐 기념", "기념 2"} << 0;
    QTest::newRow("re-sorted by a new record, deleted")
        << 2 << "resort" << true << QStringList{"오늘", "기념 0", "제주", "기념 2"} << 1;
    // The id no longer matches any record, so the text is kept as a new one. Record 2 now stands
    // at index 2, and saving by index would have overwritten it.
    QTest::newRow("vanished, confirmed: kept as a new record, nothing overwritten")
        << 2 << "vanish" << false << QStringList{"기념 0", "제주", "바뀐 기념", "기념 2"} << 1;
    QTest::newRow("vanished, deleted: nothing else goes, and the user is told")
        << 2 << "vanish" << true << QStringList{"기념 0", "제주", "기념 2"} << 1;
}

void TestDDayList::editorKeepsItsRecord()
{
    QFETCH(int, opened);
    QFETCH(QString, meanwhile);
    QFETCH(bool, remove);
    QFETCH(QStringList, stored);
    QFETCH(int, messages);

    Fixture f(3);
    DDayItem trip = Solar(QStringLiteral("제주"), 3, 7, QStringLiteral("여행"));
    f.store->AddItem(trip);
    QVERIFY(f.Show());
    int asked = 0;
    SetMessageAnswererForTest([&asked](const QString&, const QString&) {
        ++asked;
        return QMessageBox::Yes;
    });
    QPointer<CDDayEditWnd> editor = OpenWithEditButton(f, opened);
    QVERIFY(editor);

    if (meanwhile == QLatin1String("filter")) {
        // Only the trip is left in view and moves to index 0, the index the editor was opened
        // from. An editor that remembered the index would change or delete the wrong record.
        f.store->SetFilter(true, QStringLiteral("여행"));
        f.list->ResetView();
    } else if (meanwhile == QLatin1String("resort")) {
        // 0 days away, it sorts to the front and shifts the others down by one, so the record
        // opened at index 2 is now at 3.
        DDayItem today = Solar(QStringLiteral("오늘"), 3, 1);
        f.store->AddItem(today);
    } else {
        // As a reload after an outside change would leave it: gone from store and file.
        QVERIFY(f.store->RemoveItem(f.store->IdAt(opened)));
        // Saved as well, so that the record is missing from the file and could not come back from
        // there.
        QVERIFY(f.store->SavePlan());
    }

    if (remove) {
        Control<QPushButton>(editor, CDDayEditWnd::DELETE_BUTTON_ID)->click();
    } else {
        Control<QLineEdit>(editor, CDDayEditWnd::TITLE_EDIT_ID)->setText(QStringLiteral("바뀐 기념"));
        Control<QPushButton>(editor, CDDayEditWnd::OK_BUTTON_ID)->click();
    }
    QVERIFY(!f.list->Editor());
    QCOMPARE(f.StoredTitles(), stored);
    QCOMPARE(asked, messages);
}

void TestDDayList::keySelection_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("firstVisible");

    // Four records, two whole slots.
    QTest::newRow("Down from none selects the top row") << QStringList{"Down"} << 0 << 0;
    QTest::newRow("Up from none too") << QStringList{"Up"} << 0 << 0;
    QTest::newRow("Down, Down") << QStringList{"Down", "Down"} << 1 << 0;
    QTest::newRow("below the last whole slot the view follows")
        << QStringList{"Down", "Down", "Down"} << 2 << 1;
    // The fifth Down has no effect. Record 3 is shown in the second whole slot, which puts the
    // view at 2.
    QTest::newRow("stops at the last") << QStringList{"Down", "Down", "Down", "Down", "Down"} << 3
                                       << 2;
    QTest::newRow("and back up, the view with it")
        << QStringList{"Down", "Down", "Down", "Down", "Up", "Up", "Up"} << 0 << 0;
    // Nothing is selected yet, so PageDown only scrolls, to 2. The first Down then takes the row
    // that is on top at that moment rather than record 0.
    QTest::newRow("from the top row shown after PageDown") << QStringList{"PgDown", "Down"} << 2
                                                            << 2;
}

void TestDDayList::keySelection()
{
    QFETCH(QStringList, keys);
    QFETCH(int, selected);
    QFETCH(int, firstVisible);

    Fixture f(4);
    QVERIFY(f.Show());
    // Tab reaches the list.
    QVERIFY(f.list->focusPolicy() & Qt::TabFocus);
    f.list->setFocus(Qt::TabFocusReason);
    const QMap<QString, Qt::Key> named = {
        {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"PgDown", Qt::Key_PageDown}};
    for (const QString& key : keys)
        QTest::keyClick(f.list, named[key]);
    QCOMPARE(f.list->SelectedIndex(), selected);
    QCOMPARE(f.list->firstVisible, firstVisible);
    // Drawn highlighted, with its edit button; Enter edits it.
    QCOMPARE(f.list->Buttons().FindButton(CDDayList::EDIT_BUTTON_ID)->rect.y(),
             f.Slot(selected).y() + 5);
    QTest::keyClick(f.list, Qt::Key_Return);
    QVERIFY(f.list->Editor());
    QCOMPARE(f.list->Editor()->EditId(), f.store->IdAt(selected));
}

void TestDDayList::deleteKeyAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("selected");

    QTest::newRow("No keeps it") << int(QMessageBox::No)
                                 << QStringList{"기념 0", "기념 1", "기념 2"} << 1;
    // The index stays 1, but the record there is now the one that followed the deleted one.
    QTest::newRow("Yes deletes and saves it, the next one selected")
        << int(QMessageBox::Yes) << QStringList{"기념 0", "기념 2"} << 1;
}

void TestDDayList::deleteKeyAsks()
{
    QFETCH(int, answer);
    QFETCH(QStringList, titles);
    QFETCH(int, selected);

    Fixture f(3);
    QVERIFY(f.Show());
    QStringList asked;
    AnswerEveryQuestion(QMessageBox::StandardButton(answer), asked);
    // Nothing selected: nothing asked.
    QTest::keyClick(f.list, Qt::Key_Delete);
    QVERIFY(asked.isEmpty());
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Delete);
    QCOMPARE(asked, QStringList{QStringLiteral("'기념 1'을(를) 삭제하시겠습니까?")});
    QCOMPARE(Titles(*f.store), titles);
    // Answering No writes nothing, so there is no file and the titles read back are empty,
    // although the store still has all three.
    QCOMPARE(f.StoredTitles(), answer == QMessageBox::Yes ? titles : QStringList());
    QCOMPARE(f.list->SelectedIndex(), selected);
    QVERIFY(!f.list->Editor());
}

void TestDDayList::screenReaderReadsTheRows()
{
    Fixture f(3); // "기념 0" in 1 day (3/2), "기념 1" in 11 days, "기념 2" in 21 days
    QVERIFY(f.Show());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    // Counts the records, including the third one, whose slot is cut by the bottom of the list.
    QCOMPARE(list->childCount(), 3);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        QVERIFY(row && row->isValid());
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->parent(), list);
        QCOMPARE(list->indexOfChild(row), i);
        QCOMPARE(list->child(i), row); // the same one while the reader holds it
        names << row->text(QAccessible::Name);
    }
    QCOMPARE(names, QStringList({"기념 0, 기념일, 1 일, 2026년 3월 2일",
                                 "기념 1, 기념일, 11 일, 2026년 3월 12일",
                                 "기념 2, 기념일, 21 일, 2026년 3월 22일"}));
    // Where it is drawn, and the one the keys selected is selected.
    QAccessibleInterface* second = list->child(1);
    // The accessible rectangle is in screen coordinates, so the slot is moved from the list to the
    // screen before comparing. childAt below takes screen coordinates as well.
    QCOMPARE(second->rect(), QRect(f.list->mapToGlobal(f.Slot(1).topLeft()), f.Slot(1).size()));
    QCOMPARE(list->childAt(second->rect().center().x(), second->rect().center().y()), second);
    QVERIFY(!second->state().selected);
    f.list->setFocus();
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Down);
    // The interface obtained before the keys is asked again, so it has to report the present state
    // and not the one at the time it was made.
    QVERIFY(second->state().selected);
    QVERIFY(second->state().focused);
    QVERIFY(!list->child(0)->state().selected);
    // A title of any length is read as far as the row could show it.
    DDayItem longTitle = *f.store->GetItem(0);
    longTitle.title = QString(100000, QLatin1Char('x'));
    // The list is not told about this change, so the name read next has to come from the record as
    // it is now. Of the 100000 letters 512 are read, and the category, count and date still
    // follow.
    f.store->SetItemForTest(0, longTitle);
    QCOMPARE(list->child(0)->text(QAccessible::Name),
             QString(512, QLatin1Char('x')) + QStringLiteral(", 기념일, 1 일, 2026년 3월 2일"));
    // Enter edits the one selected.
    QTest::keyClick(f.list, Qt::Key_Return);
    QVERIFY(f.list->Editor());
    QCOMPARE(f.list->Editor()->EditId(), f.store->IdAt(1));
}

void TestDDayList::selectionStaysInSight_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("firstVisible");

    // Five records, two whole slots; the second row is selected first.
    QTest::newRow("End: the last, in the top slot") << QStringList{"End"} << 4 << 4;
    // Record 1 is selected, so one page of two rows leads to 3 while the view goes from 0 to 2. A
    // second page would be 5 and is held at the last, 4.
    QTest::newRow("PageDown: a page on, with the view") << QStringList{"PgDown"} << 3 << 2;
    QTest::newRow("PageDown twice stops at the last") << QStringList{"PgDown", "PgDown"} << 4 << 4;
    QTest::newRow("Home after End") << QStringList{"End", "Home"} << 0 << 0;
    QTest::newRow("PageUp after End") << QStringList{"End", "PgUp"} << 2 << 2;
}

// Whatever moves the view, the selection moves with it and stays on screen, and Delete names
// and removes the record that is shown selected, nothing hidden.
void TestDDayList::selectionStaysInSight()
{
    QFETCH(QStringList, keys);
    QFETCH(int, selected);
    QFETCH(int, firstVisible);

    Fixture f(5);
    QVERIFY(f.Show());
    f.list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Down);
    const QMap<QString, Qt::Key> named = {{"End", Qt::Key_End},
                                          {"Home", Qt::Key_Home},
                                          {"PgDown", Qt::Key_PageDown},
                                          {"PgUp", Qt::Key_PageUp}};
    for (const QString& key : keys)
        QTest::keyClick(f.list, named[key]);
    QCOMPARE(f.list->SelectedIndex(), selected);
    QCOMPARE(f.list->firstVisible, firstVisible);
    const QRect slot = f.Slot(selected);
    QVERIFY(!slot.isEmpty());
    // A slot can exist and still be cut at the bottom, so this asks for the whole row to be inside
    // the painted area.
    QVERIFY(slot.bottom() <= f.list->innerRect.bottom());

    // Read before Delete is pressed, because afterwards the index stands for another record or for
    // none.
    const QString title = f.store->GetItem(selected)->title;
    QStringList asked;
    AnswerEveryQuestion(QMessageBox::Yes, asked);
    QTest::keyClick(f.list, Qt::Key_Delete);
    QCOMPARE(asked, QStringList{QStringLiteral("'%1'을(를) 삭제하시겠습니까?").arg(title)});
    QVERIFY(!Titles(*f.store).contains(title));
    QCOMPARE(Titles(*f.store).size(), 4);
}

void TestDDayList::selectionOutlivesTheMouseAndTheEditor_data()
{
    QTest::addColumn<QString>("between"); // what happens between selecting and Delete

    QTest::newRow("the mouse leaves (a message box opens)") << QStringLiteral("leave");
    QTest::newRow("the editor opens and is cancelled with Escape") << QStringLiteral("editor");
}

// The keyboard's selection is not the mouse's highlight: a message box or the editor in
// between leaves it, and the focus, where they were.
void TestDDayList::selectionOutlivesTheMouseAndTheEditor()
{
    QFETCH(QString, between);

    Fixture f(3);
    QVERIFY(f.Show());
    // Selected by a click on the row (not its button): it is highlighted as chosen.
    QTest::mouseMove(f.list->viewport(), f.InSlot(1));
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, f.InSlot(1));
    QVERIFY(!f.list->Editor());
    QCOMPARE(f.list->SelectedIndex(), 1);
    if (between == QLatin1String("leave")) {
        QEvent leave(QEvent::Leave);
        // Sent directly to the list, which clears the highlight without moving the pointer.
        QCoreApplication::sendEvent(f.list, &leave);
        QCOMPARE(f.list->hoverIndex, -1);
    } else {
        QTest::keyClick(f.list, Qt::Key_Return);
        QVERIFY(f.list->Editor());
        // The key goes to the title field, where the typing happens, and has to get from there to
        // the form to cancel it.
        QTest::keyClick(Control<QLineEdit>(f.list->Editor(), CDDayEditWnd::TITLE_EDIT_ID),
                        Qt::Key_Escape);
        QTRY_VERIFY(!f.list->Editor());
        QVERIFY(f.list->hasFocus());
    }
    QCOMPARE(f.list->SelectedIndex(), 1);
    QStringList asked;
    AnswerEveryQuestion(QMessageBox::No, asked);
    QTest::keyClick(f.list, Qt::Key_Delete);
    QCOMPARE(asked, QStringList{QStringLiteral("'기념 1'을(를) 삭제하시겠습니까?")});
}

namespace {

// What the list told a screen reader while a test listened, a line an event.
QStringList* toldReader = nullptr;

// Accessibility update handlers are plain functions without a context, so the results go through
// the pointer above; while it is null nothing is recorded. Events of other widgets and other kinds
// are dropped, and the rest become lines such as "came 1", with the row's index.
void HearList(QAccessibleEvent* event)
{
    if (!toldReader || !qobject_cast<CDDayList*>(event->object()))
        return;
    const char* said = event->type() == QAccessible::ObjectCreated     ? "came"
                       : event->type() == QAccessible::ObjectDestroyed ? "went"
                       : event->type() == QAccessible::NameChanged     ? "renamed"
                                                                       : nullptr;
    if (said)
        *toldReader << QStringLiteral("%1 %2").arg(QLatin1String(said)).arg(event->child());
}

} // namespace

// A screen reader hears a record added, removed or moved as that row, not as a new list: the
// rows tell the view in those steps, never as a reset, and the list says each row that came
// or went, and the new words of the selected one.
void TestDDayList::rowChangesAreAnnounced()
{
    Fixture f(3); // on 3/2, 3/12 and 3/22
    QVERIFY(f.Show());
    QStringList steps;
    const CDDayListModel& rows = f.list->Rows();
    connect(&rows, &QAbstractItemModel::rowsInserted, this,
            [&steps](const QModelIndex&, int first) { steps << QStringLiteral("inserted %1").arg(first); });
    connect(&rows, &QAbstractItemModel::rowsRemoved, this,
            [&steps](const QModelIndex&, int first) { steps << QStringLiteral("removed %1").arg(first); });
    connect(&rows, &QAbstractItemModel::rowsMoved, this,
            [&steps](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                steps << QStringLiteral("moved %1 to %2").arg(from).arg(to);
            });
    connect(&rows, &QAbstractItemModel::modelReset, this, [&steps] { steps << "reset"; });
    QStringList told;
    toldReader = &told;
    const AccessibilityOn listening(HearList);
    // Runs on each way out, including the early return of a failed check, and before the list it
    // points to is destroyed, being declared after it.
    const auto quiet = qScopeGuard([] { toldReader = nullptr; });
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
    QVERIFY(list);

    // 3/5 falls between 3/2 and 3/12, so after sorting the new row is at index 1 and should be
    // reported as inserted there.
    DDayItem added = Solar(QStringLiteral("새로"), 3, 5);
    f.store->AddItem(added);
    f.store->SortByDays();
    f.list->RecordsChanged();
    QCOMPARE(list->child(1)->text(QAccessible::Name).section(QLatin1Char(','), 0, 0),
             QStringLiteral("새로"));
    // The order is now 3/2, 3/5, 3/12, 3/22, which puts the record of 3/12 at index 2.
    f.store->DeleteItem(2); // "기념 1"
    f.list->RecordsChanged();
    QCOMPARE(list->childCount(), 3);
    // "기념 0", selected, moved from 3/2 to the last: its new words are said.
    f.list->Select(0);
    DDayItem later = *f.store->GetItem(0);
    // Three rows are left and 3/28 is the latest. Qt gives the target of a move as the row it goes
    // in front of, counted before the move, so the end is 3 while the record finally stands at 2.
    later.day = 28;
    QVERIFY(f.store->UpdateItem(later.id, later));
    f.store->SortByDays();
    f.list->RecordsChanged();
    QCOMPARE(Titles(*f.store), QStringList({"새로", "기념 2", "기념 0"}));
    QCOMPARE(f.list->SelectedIndex(), 2);
    // Nothing changed: nothing said.
    f.list->RecordsChanged();
    // A filter shows other rows altogether.
    f.store->SetFilter(true, QStringLiteral("없는 분류"));
    f.list->RecordsChanged();
    QCOMPARE(steps, QStringList({"inserted 1", "removed 2", "moved 0 to 3", "reset"}));
    // Three lines for all that happened: the repeated call and the reset by the filter add none.
    QCOMPARE(told, QStringList({"came 1", "went 2", "renamed 2"}));
    QCOMPARE(list->childCount(), 0);
}

void TestDDayList::alarmedRowsCarryABell()
{
    Fixture f(2);
    DDayItem alarmed = *f.store->GetItem(1);
    alarmed.alarm = true;
    f.store->SetItemForTest(1, alarmed);
    QVERIFY(f.Show());
    const QImage image = f.list->grab().toImage();
    // The top right corner of each row, clear of the edit button and the texts.
    const auto corner = [&f](int index) {
        // For the top slot the box is x 178 to 189 and y 4 to 15, while the edit button ends at x
        // 172.
        const QRect slot = f.Slot(index);
        return QRect(slot.right() - 14, slot.top() + 2, 12, 12);
    };
    QCOMPARE(CountColor(image, corner(0), CDDayList::TEXT_COLOR), 0);
    QVERIFY(CountColor(image, corner(1), CDDayList::TEXT_COLOR) > 10);
}

void TestDDayList::look_data()
{
    QTest::addColumn<bool>("highContrast");
    QTest::addColumn<int>("textSize");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QList<int>>("pixelSizes"); // year, headline, date, title
    QTest::addColumn<QRgb>("fill");

    QTest::newRow("the design's") << false << int(TextSize::Default) << 42
                                  << QList<int>{12, 12, 20, 16} << CDDayList::FILL_COLOR;
    // The sizes grow by a quarter: 12 to 15, 20 to 25, 16 to 20. The row's 42 would be 52.5 and
    // becomes 53.
    QTest::newRow("large text, taller rows")
        << false << int(TextSize::Large) << 53 << QList<int>{15, 15, 25, 20}
        << CDDayList::FILL_COLOR;
    QTest::newRow("high contrast") << true << int(TextSize::Default) << 42
                                   << QList<int>{12, 12, 20, 16} << QRgb(0xFF000000);
}

void TestDDayList::look()
{
    QFETCH(bool, highContrast);
    QFETCH(int, textSize);
    QFETCH(int, rowHeight);
    QFETCH(QList<int>, pixelSizes);
    QFETCH(QRgb, fill);

    Fixture f(3);
    f.list->SetLook(PanelLook{highContrast, TextSize(textSize)});
    QVERIFY(f.Show());
    QCOMPARE(f.Slot(0).height(), rowHeight);
    // The left margin is also the one at the top. In large text the second slot starts at 2 + 53 +
    // 2 = 57.
    QCOMPARE(f.Slot(1).top(), CDDayList::ROW_LEFT + rowHeight + CDDayList::ROW_GAP);
    // With the top margin of 2, the y equal to the row's height is still inside the first slot: 53
    // lies within 2 to 54.
    QCOMPARE(f.list->HitTestRow(QPoint(20, rowHeight)), 0);
    RecordingDevice device;
    {
        QPainter painter(&device);
        f.list->DrawRow(painter, f.Slot(0), 0);
    }
    QList<int> drawnSizes;
    for (const DrawnText& text : device.engine.texts)
        drawnSizes << text.pixelSize;
    QCOMPARE(drawnSizes, pixelSizes);
    const QImage image = f.list->grab().toImage();
    QCOMPARE(Hex(image.pixel(1, 1)), Hex(fill));
    // The editor opens in the list's look, and follows it while open.
    f.list->OpenEditor(-1);
    QVERIFY(f.list->Editor());
    QCOMPARE(f.list->Editor()->Look(), f.list->Look());
    // The contrast is turned round from the row's own, so this look differs from the first one in
    // every row, even where the text is large already.
    const PanelLook other{!highContrast, TextSize::Large};
    f.list->SetLook(other);
    QCOMPARE(f.list->Editor()->Look(), other);
}

// Every text of the high-contrast rows stands out from everything it is drawn on.
void TestDDayList::highContrastIsReadable()
{
    const ListColours& c = ListColoursFor(true);
    for (const QRgb text : {c.text, c.date, c.titlePast, c.titleSoon, c.title, c.newHint}) {
        // Six texts on three grounds. The two ends of the highlight are checked as well as the
        // fill, since a row's texts stay in place when it is highlighted. 4.5 is the usual
        // accessibility minimum for text of normal size.
        for (const QRgb ground : {c.fill, c.highlightTop, c.highlightBottom}) {
            QVERIFY2(ContrastRatio(text, ground) >= 4.5,
                     qPrintable(Hex(text) + QStringLiteral(" on ") + Hex(ground)));
        }
    }
    // The usual colours are the design's, which do not all reach it.
    QVERIFY(ContrastRatio(ListColoursFor(false).titlePast, ListColoursFor(false).fill) < 4.5);
}

// Provides main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code of the test class, which is needed because that class is declared in this
// source and not in a header.
QTEST_MAIN(TestDDayList)
#include "tst_ddaylist.moc"
