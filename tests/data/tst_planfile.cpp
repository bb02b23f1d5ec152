/*
 * Checks the plan file from two sides: the functions that write and read the document itself, and
 * the store (CDataMgr) that loads, saves and backs it up. A test writes records or raw bytes into
 * a temporary folder, reads them back through a callback that collects each record as it is handed
 * over, and compares the result with what was put in. Where a test has a twin ending in _data,
 * QtTest calls that twin first and runs the test once per row it adds, with QFETCH picking up the
 * columns by name. Both the raw fixtures and the store use the same file name in that folder, so a
 * fixture written first is what the next store loads. The folder is made anew before each run, so
 * tests share no files and may run in any order.
 */
#include "DataMgr.h"
#include "PlanFile.h"
#include "WrittenText.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <unistd.h>

namespace {

// Stands in for the clock in the stores built here, so counts of days left are the same whenever
// the tests run. Moving it changes expected values: storeLoadCountsEveryRecord counts 8 days from
// here to 30 December.
const QDate TODAY(2026, 12, 22);

// A copy of the record's basic fields that can be compared and printed. Count mode, leap, uid,
// further reminders and kept attributes are not in it, so two records that differ only there
// compare equal; tests about those fields look at the DDayItem itself.
struct Fields
{
    QString title, type, memo;
    int year, month, day;
    bool lunar, repeat, alarm;
    int alarmDate, alarmTime;
    // Compares member by member, so a field added to the struct joins the comparison by itself,
    // but FieldsOf and toString have to be extended by hand.
    bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const DDayItem& i)
{
    // Filled by position, so this order must follow the order of the members in Fields. Several
    // neighbours share a type, and swapping two of them would still compile.
    return {i.title, i.type, i.memo, i.year, i.month, i.day, i.lunar, i.repeat, i.alarm,
            i.alarmDate, i.alarmTime};
}

// QtTest finds this overload through the type of its argument. The text comes from qstrdup, so the
// caller owns it and has to free it with delete[]; writtenLayoutReadWithoutParser does so by
// putting it in a unique_ptr to char[].
char* toString(const Fields& f) // lets QCOMPARE print a mismatch
{
    return qstrdup(QStringLiteral("%1|%2|%3|%4-%5-%6|L%7 R%8 A%9|%10 %11")
                       .arg(f.title, f.type, f.memo)
                       .arg(f.year).arg(f.month).arg(f.day)
                       .arg(f.lunar).arg(f.repeat).arg(f.alarm)
                       .arg(f.alarmDate).arg(f.alarmTime)
                       .toUtf8().constData());
}

// Records handed over before a fault are returned too, so a short list alone does not tell a
// damaged file from a small one. A caller that cares must pass status and look at it.
QList<Fields> Read(const QString& path, PlanReadStatus* status = nullptr)
{
    QList<Fields> out;
    const PlanReadResult r = ReadPlanDocument(path, [&out](DDayItem&& i) { out << FieldsOf(i); });
    if (status)
        *status = r.status;
    return out;
}

// Ends the whole program when the file cannot be opened. QVERIFY is no use here, since it leaves
// the function with a plain return and this one has to return a value.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Records whose written form is kept under fixtures/: every character the writer escapes or
// drops, texts beyond the BMP, the extremes of every number.
std::list<DDayItem> GoldenRecords()
{
    // The title holds the five characters XML has names for, and "]]>", which may not stand as it
    // is in element text. The memo has a line feed, a carriage return, a tab and trailing blanks:
    // a parser turns raw ones of the first three into blanks inside an attribute, so they survive
    // only when written as character references.
    DDayItem a;
    a.title = QStringLiteral("엄마 생신 <&\"'> ]]>");
    a.type = QStringLiteral("생일");
    a.memo = QStringLiteral("line one\nline two\r\n\ttabbed  ");
    a.year = 1960;
    a.month = 3;
    a.day = 15;
    a.lunar = true;
    a.repeat = false;
    a.alarm = true;
    a.alarmDate = 20270301;
    a.alarmTime = 1330;
    DDayItem b; // defaults: empty texts, repeating, no memo
    // Upper ends: U+10FFFF is the last code point and takes a surrogate pair in a QString, 65535
    // is the largest 16-bit year, and 2147483647 the largest int.
    DDayItem c;
    c.title = QStringLiteral("😀 \U0010FFFF");
    c.year = 65535;
    c.month = 12;
    c.day = 31;
    c.alarmDate = -5;
    c.alarmTime = 2147483647;
    // Goes through printable ASCII, 0x20 to 0x7E; 0x7F is left out of the loop and put in the
    // memo. Of the type only "ab" can be written: the control characters, U+FFFE, U+FFFF and the
    // two surrogates, neither of which has its partner next to it, are dropped.
    DDayItem d;
    for (char16_t ch = 0x20; ch < 0x7F; ++ch)
        d.title += QChar(ch);
    d.type = QStringLiteral("a") + QChar(0x01) + QChar(0x1F) + QChar(0xD800) + QChar(0xFFFE)
             + QChar(0xFFFF) + QStringLiteral("b") + QChar(0xDC00);
    // Odd characters that XML does allow, followed by text that looks like references. The
    // ampersands in it must be escaped again, or "&#10;" would come back as a line feed instead of
    // five characters.
    d.memo = QString(QChar(0xFEFF)) + QChar(0xFFFD) + QChar(0x85) + QChar(0xA0) + QChar(0x2028)
             + QChar(0x7F) + QStringLiteral("&amp; &#10;");
    // The smallest int. It is spelled as a subtraction because 2147483648 does not fit an int, so
    // putting a minus before it would negate a wider type.
    d.alarmDate = -2147483647 - 1;
    d.alarmTime = -1;
    d.alarm = true;
    return {a, b, c, d};
}

} // namespace

// QtTest runs the private slots in the order they are declared here, so a new test must be
// declared in this section to run at all. The helpers and the folder below are outside it and are
// not taken for tests.
class TestPlanFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTrip();
    void writtenLayout();
    void writtenBytes_data();
    void writtenBytes();
    void writtenTexts_data();
    void writtenTexts();
    void writtenLayoutReadWithoutParser_data();
    void writtenLayoutReadWithoutParser();
    void largeWrittenLayout_data();
    void largeWrittenLayout();
    void reading_data();
    void reading();
    void encodings_data();
    void encodings();
    void forbiddenCharactersDropped();
    void emptyAndMissingFiles();
    void countAndLeap_data();
    void countAndLeap();
    void countAndLeapRoundTrip();
    void extraReminders_data();
    void extraReminders();
    void threeRemindersRoundTrip();
    void uids();
    void laterValuesOfCountAndLeapComeBack();
    void unknownAttributesKept();
    void unsoundKeptAttributesLeftOut();

    void storeLoadCountsEveryRecord();
    void backupBeforeFirstSaveAfterPartialRead_data();
    void backupBeforeFirstSaveAfterPartialRead();
    void backupsOfTwoRunsAreBothKept();
    void failedSaveIsReportedAndOldFileKept();

private:
    QString WriteFixture(const QByteArray& bytes);
    std::unique_ptr<CDataMgr> MakeStore();

    // Held by pointer so that init can replace it; the folder and what is in it are deleted along
    // with the old object.
    std::unique_ptr<QTemporaryDir> dir;
};

// QtTest calls this before each test function and again before each data row. The new folder is
// made first, then the assignment destroys the previous one, so a row never meets files or backups
// left by the row before it.
void TestPlanFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Replaces whatever is at the path, which is the one MakeStore gives its store. The file is closed
// when the function returns, so the bytes are on disk before a caller opens it again. Like
// FileBytes it stops the program on failure, because it has to return a value.
QString TestPlanFile::WriteFixture(const QByteArray& bytes)
{
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

// Each call gives a store that has read nothing yet, so making a second one over the same folder
// plays the part of a new start of the program. The caller still has to call LoadPlan.
std::unique_ptr<CDataMgr> TestPlanFile::MakeStore()
{
    return std::make_unique<CDataMgr>(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"),
                                      dir->filePath(QStringLiteral("wendal.xml")),
                                      [] { return TODAY; });
}

// What is written comes back equal and in the same order, since whole lists are compared. The
// middle record is left at its defaults, to show that empty texts and zeros survive as well as
// filled fields do.
void TestPlanFile::roundTrip()
{
    std::list<DDayItem> items;
    DDayItem a;
    a.title = QStringLiteral("엄마 생신 <&\"'>");
    a.type = QStringLiteral("생일");
    a.memo = QStringLiteral("line one\nline two\r\n\ttabbed  ");
    a.year = 1960;
    a.month = 3;
    a.day = 15;
    a.lunar = true;
    a.repeat = false;
    a.alarm = true;
    a.alarmDate = 20270301;
    a.alarmTime = 1330;
    DDayItem b; // defaults: empty texts, repeating, no memo
    DDayItem c;
    c.title = QStringLiteral("😀 surrogate pair");
    c.year = 65535;
    c.alarmDate = -5;
    c.alarmTime = 2147483647;
    items = {a, b, c};

    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    PlanSaveError error;
    QVERIFY2(WritePlanDocument(path, items, &error), qPrintable(error.detail));
    PlanReadStatus status;
    const QList<Fields> read = Read(path, &status);
    QCOMPARE(status, PlanReadStatus::Complete);
    QCOMPARE(read, (QList<Fields>{FieldsOf(a), FieldsOf(b), FieldsOf(c)}));
}

// Pins the names, the order and the default values of the attributes without depending on
// indentation; writtenBytes covers the exact blanks and line ends.
void TestPlanFile::writtenLayout()
{
    DDayItem item;
    item.title = QStringLiteral("t");
    item.type = QStringLiteral("k");
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QVERIFY(WritePlanDocument(path, {item}, nullptr));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\"")));
    QVERIFY(!text.contains(QStringLiteral("standalone")));
    // simplified() turns each run of blanks and line ends into one blank, and the replacement then
    // removes the blank between two tags. After that the document can be compared as one line. An
    // empty memo and default count, leap and uid leave no attribute, so the expected item ends at
    // alarmtime.
    const QString compact = text.simplified().replace(QStringLiteral("> <"), QStringLiteral("><"));
    QVERIFY2(compact.contains(QStringLiteral(
                 "<WENDALY><DDAY/><anniversary><item title=\"t\" year=\"0\" month=\"0\" day=\"0\" "
                 "type=\"k\" LUNAR=\"0\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" alarmtime=\"0\"/>"
                 "</anniversary></WENDALY>")),
             qPrintable(text));

    // A plan with no records is still a whole document and reads as Complete. If it did not,
    // deleting the last record would make the next start treat the file as damaged.
    QVERIFY(WritePlanDocument(path, {}, nullptr));
    PlanReadStatus status;
    QVERIFY(Read(path, &status).isEmpty());
    QCOMPARE(status, PlanReadStatus::Complete);
}

void TestPlanFile::writtenBytes_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("records") << false << QStringLiteral("plan-written.xml");
    QTest::newRow("no records") << true << QStringLiteral("plan-empty.xml");
}

// The bytes written for a fixed set of records are those of the files kept under fixtures/,
// and such a file read and saved again comes out unchanged.
void TestPlanFile::writtenBytes()
{
    QFETCH(bool, empty);
    QFETCH(QString, fixture);
    // The records and the fixture belong together: a change to GoldenRecords or to the written
    // layout makes the comparison below fail until the kept file changes too.
    const std::list<DDayItem> records = empty ? std::list<DDayItem>() : GoldenRecords();
    const QByteArray expected = FileBytes(QStringLiteral(WENDALY_FIXTURES_DIR "/") + fixture);

    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    PlanSaveError error;
    QVERIFY2(WritePlanDocument(path, records, &error), qPrintable(error.detail));
    QCOMPARE(FileBytes(path), expected);

    // Reads the kept fixture, not the file just written. Characters that the writer drops are
    // already missing from it, so this shows that reading and writing settle: a second save
    // changes nothing more.
    std::list<DDayItem> read;
    PlanReadResult result = ReadPlanDocument(QStringLiteral(WENDALY_FIXTURES_DIR "/") + fixture,
                                             [&read](DDayItem&& i) { read.push_back(i); });
    QCOMPARE(result.status, PlanReadStatus::Complete);
    QCOMPARE(read.size(), records.size());
    const QString again = dir->filePath(QStringLiteral("again.xml"));
    QVERIFY2(WritePlanDocument(again, read, &error), qPrintable(error.detail));
    QCOMPARE(FileBytes(again), expected);
}

void TestPlanFile::writtenTexts_data()
{
    QTest::addColumn<QStringList>("texts");

    // Each length of UTF-8 at its ends, every character escaped or dropped, surrogates alone,
    // in pairs and out of order, the characters around U+FFFE.
    const QList<char16_t> hard = {
        u'a', u' ', u'<', u'>', u'&', u'"', u'\'', u']', u'\t', u'\n', u'\r', 0x00, 0x01,
        0x1F, 0x7F, 0x80, 0x7FF, 0x800, 0xAC00, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
        0xE000, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF,
    };
    QStringList each;
    // Each character is tried alone, where it is both the first and last of its text, and between
    // two letters, where a dropped one must leave "xy" and an escaped one must not touch its
    // neighbours.
    for (const char16_t c : hard)
        each << QString(QChar(c)) << QStringLiteral("x") + QChar(c) + QStringLiteral("y");
    // In U+DBFF U+DBFF U+DFFF the first surrogate has no partner while the other two form a pair,
    // so only the first is dropped. U+DC00 U+D800 has the halves in the wrong order, so both go.
    each << QStringLiteral("😀") << QStringLiteral("\U0010FFFF") << QStringLiteral("]]>")
         << QStringLiteral("line\r\n\ttab") << QString(QChar(0xDBFF)) + QChar(0xDBFF) + QChar(0xDFFF)
         << QString(QChar(0xDC00)) + QChar(0xD800) << QStringLiteral("어머니 생신 10")
         << QString();
    QTest::newRow("hard characters") << each;

    // Texts drawn from them, enough for the file to take many blocks.
    QRandomGenerator random(27);
    QStringList drawn;
    for (int i = 0; i < 2000; ++i) {
        QString text;
        // bounded(40) gives 0 to 39, so some of the texts are empty. Adjacent draws can also put
        // two surrogates together as a pair, which must then be kept.
        for (int n = random.bounded(40); n > 0; --n)
            text += QChar(hard[random.bounded(hard.size())]);
        drawn << text;
    }
    QTest::newRow("random texts") << drawn;

    QString longer;
    // The 29 characters over and over. In each round U+D800 U+DBFF U+DC00 U+DFFF stand side by
    // side: the middle two form a pair and stay, the outer two have no partner and are dropped.
    for (int i = 0; i < 70000; ++i)
        longer += QChar(hard[i % hard.size()]);
    QTest::newRow("a text larger than a block") << QStringList{longer};
}

// Whatever the text, the writer puts out the bytes of the toolkit's own encoding of it, and
// it reads back without the characters XML cannot carry.
void TestPlanFile::writtenTexts()
{
    QFETCH(QStringList, texts);
    std::vector<DDayItem> records;
    // The expected file is put together here piece by piece, with the same indentation and
    // attribute order the writer uses, so a difference in any byte shows.
    QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WENDALY>\n    <DDAY/>\n"
                          "    <anniversary>\n";
    for (const QString& text : texts) {
        DDayItem item;
        item.title = text;
        item.type = text;
        item.memo = text;
        records.push_back(item);
        // One encoded value serves title, type and memo. When nothing of the text is left, title
        // and type are still expected as empty attributes, while memo is expected to be missing
        // altogether.
        const QByteArray value = WrittenAs(text);
        expected += "        <item title=\"" + value + "\" year=\"0\" month=\"0\" day=\"0\" type=\""
                    + value + "\" LUNAR=\"0\" repeat=\"1\""
                    + (value.isEmpty() ? QByteArray() : " memo=\"" + value + '"')
                    + " alarm=\"0\" alarmdate=\"0\" alarmtime=\"0\"/>\n";
    }
    expected += "    </anniversary>\n</WENDALY>\n";

    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    PlanSaveError error;
    QVERIFY2(WritePlanDocument(path, records, &error), qPrintable(error.detail));
    QCOMPARE(FileBytes(path), expected);

    PlanReadStatus status;
    const QList<Fields> read = Read(path, &status);
    QCOMPARE(status, PlanReadStatus::Complete);
    // A different count ends the test here, which keeps the index in the loop below within the
    // list.
    QCOMPARE(read.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(read[i].title, StripXmlForbidden(texts[i]));
}

void TestPlanFile::writtenLayoutReadWithoutParser_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("taken");

    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WENDALY>\n    <DDAY/>\n    <anniversary>\n";
    const QByteArray tail = "    </anniversary>\n</WENDALY>\n";
    // One item with the attributes in the writer's order; "more" goes in behind the uid, just
    // before the closing "/>". Blanks and line ends inside the memo are references here, which
    // lets rows change raw line ends, or a single reference, without touching the rest.
    const auto item = [](const QByteArray& more) {
        return "        <item title=\"a &amp; &lt;b&gt; &quot;c&quot; &apos;\" year=\"1960\" "
               "month=\"3\" day=\"15\" type=\"생일\" LUNAR=\"1\" repeat=\"0\" memo=\"x&#9;&#10;&#13;y\" "
               "alarm=\"1\" alarmdate=\"20270301\" alarmtime=\"1330\" count=\"milestone\" leap=\"1\" "
               "uid=\"6f1c7a52-33a4-4c4b-9d0e-2b8c1f0e4a11\"" + more + "/>\n";
    };
    QTest::newRow("the golden records")
        << FileBytes(QStringLiteral(WENDALY_FIXTURES_DIR "/plan-written.xml")) << true;
    QTest::newRow("no records")
        << FileBytes(QStringLiteral(WENDALY_FIXTURES_DIR "/plan-empty.xml")) << true;
    // The known count is taken out and an unknown one put at the end. The quick reader still takes
    // the file, and the comparison of kept attributes then shows whether it kept the odd value as
    // the parser does.
    QTest::newRow("every field, later values")
        << head + item(" count=\"x\"").replace(" count=\"milestone\"", "") + tail << true;
    // Only the line ends between tags become CRLF; the memo holds "&#10;" and "&#13;" rather than
    // raw characters, so the replacement cannot reach into it.
    QTest::newRow("byte-order mark, CRLF, no blanks")
        << QByteArray("\xEF\xBB\xBF")
               + QByteArray(head + item("") + item("") + tail).replace("\n", "\r\n")
        << true;
    QTest::newRow("no blanks at all")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><WENDALY><DDAY/><anniversary>"
                      "<item title=\"a\"/><item/></anniversary></WENDALY>")
        << true;

    // Left to the parser: what the writer never writes, and what is no XML.
    QTest::newRow("a kept attribute") << head + item(" colour=\"red\"") + tail << false;
    // XML forbids the same attribute twice on one element, so a quick reader that simply took one
    // of the two would accept a file the parser rejects.
    QTest::newRow("an attribute twice") << head + item(" title=\"b\"") + tail << false;
    // A raw tab in an attribute is legal XML, but a parser hands it on as a blank. Read as it
    // stands it would give another memo than the parser does.
    QTest::newRow("a tab as it stands")
        << head + QByteArray(item("")).replace("&#9;", "\t") + tail << false;
    QTest::newRow("a reference the writer does not make")
        << head + QByteArray(item("")).replace("&#9;", "&#x9;") + tail << false;
    // EF BF BE is U+FFFE in UTF-8, a character XML does not allow. In the rows after it ED A0 80
    // would be the surrogate U+D800, and C0 A0 a blank spelled in two bytes instead of one;
    // neither is valid UTF-8.
    QTest::newRow("U+FFFE")
        << head + QByteArray(item("")).replace("생일", "\xEF\xBF\xBE") + tail << false;
    QTest::newRow("a lone surrogate")
        << head + QByteArray(item("")).replace("생일", "\xED\xA0\x80") + tail << false;
    QTest::newRow("an overlong form")
        << head + QByteArray(item("")).replace("생일", "\xC0\xA0") + tail << false;
    QTest::newRow("a comment") << head + "<!-- c -->" + item("") + tail << false;
    QTest::newRow("a NUL byte") << head + item("") + QByteArray(1, '\0') + tail << false;
    QTest::newRow("attributes not apart")
        << head + QByteArray(item("")).replace("\" year", "\"year") + tail << false;
    // The item itself is whole and only the end tags are missing. The quick reader must therefore
    // hold items back until it has seen the end of the document, or the caller would get this one
    // twice: once from it and once from the parser.
    QTest::newRow("cut short") << head + item("") << false;
    QTest::newRow("more after the end") << head + item("") + tail + "<x/>" << false;
}

// A file laid out as written here is read without the parser, to exactly what the parser
// reads of it; any other gets nothing from the quick reader and is read by the parser.
void TestPlanFile::writtenLayoutReadWithoutParser()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, taken);
    // Makes a callback that turns each record into one line of text, with count, leap, uid and
    // kept attributes added to the basic fields; reminders are not part of the line. The callback
    // refers to the list it is given, so the list must outlive it.
    const auto everything = [](QStringList& into) {
        return [&into](DDayItem&& i) {
            QStringList extras;
            for (const ExtraAttribute& e : std::as_const(i.extraAttributes))
                extras << e.name + u'=' + e.value;
            // Owns the text from toString, which was allocated as an array, and frees it at the
            // end of each call.
            const std::unique_ptr<char[]> fields(toString(FieldsOf(i)));
            into << QString::fromUtf8(fields.get())
                        + QStringLiteral("|%1 %2 %3|")
                              .arg(int(i.count))
                              .arg(i.leap)
                              .arg(i.uid.toString())
                        + extras.join(u' ');
        };
    };
    const QString path = WriteFixture(xml);

    QStringList quick;
    // Called on the bytes directly. The result says whether the layout was taken; when it is false
    // the callback must not have run at all, which the empty list below checks.
    QCOMPARE(ReadWrittenPlan(xml, everything(quick)), taken);
    QStringList parsed;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const PlanReadResult parser = ParsePlanDocument(file, everything(parsed));
    if (taken) {
        QCOMPARE(parser.status, PlanReadStatus::Complete);
        QCOMPARE(quick, parsed);
    } else {
        QCOMPARE(quick, QStringList());
    }

    QStringList read;
    // The ordinary way in must give the parser's records, status and error text whichever path was
    // used, so a caller cannot tell the two apart.
    const PlanReadResult result = ReadPlanDocument(path, everything(read));
    QCOMPARE(read, parsed);
    QCOMPARE(result.status, parser.status);
    QCOMPARE(result.error, parser.error);
}

void TestPlanFile::largeWrittenLayout_data()
{
    QTest::addColumn<double>("faultAt"); // where a '<' goes into a title, as a share of the file
    QTest::addColumn<bool>("taken");
    // A negative share means no fault is planted.
    QTest::newRow("as written") << -1.0 << true;
    QTest::newRow("a fault near the start") << 0.01 << false;
    QTest::newRow("a fault in the middle") << 0.5 << false;
    QTest::newRow("a fault near the end") << 0.99 << false;
}

// A file large enough to be read in pieces side by side reads as the parser reads it, and a
// fault in any piece leaves it to the parser with nothing handed on.
void TestPlanFile::largeWrittenLayout()
{
    QFETCH(double, faultAt);
    QFETCH(bool, taken);
    std::vector<DDayItem> records;
    // The number goes into each title, so records lost, doubled or joined in the wrong order
    // between pieces make the lists differ. The other fields repeat with different periods; day
    // and month run independently, so dates such as 31 February occur and are only carried along
    // as numbers.
    for (int i = 0; i < 30000; ++i) {
        DDayItem item;
        item.title = QStringLiteral("기념일 <%1> & \"따옴표\"").arg(i);
        item.type = QStringLiteral("분류 %1").arg(i % 7);
        // Only indices divisible by 3 get a memo, so items with and without the attribute are
        // mixed throughout the file.
        item.memo = i % 3 ? QString() : QStringLiteral("줄\n바꿈");
        item.year = quint16(1900 + i % 150);
        item.month = quint16(1 + i % 12);
        item.day = quint16(1 + i % 31);
        item.lunar = i % 5 == 0;
        item.uid = i % 2 ? NewRecordUid() : QUuid();
        records.push_back(item);
    }
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QVERIFY(WritePlanDocument(path, records, nullptr));
    QByteArray bytes = FileBytes(path);
    // Guards the purpose of the test: with fewer or shorter records the file might no longer be
    // read in pieces, and the rows would pass without trying that.
    QVERIFY(bytes.size() > 3 * 1024 * 1024);
    if (faultAt >= 0) {
        // Looks for the next title from the chosen point on, so the fault falls inside a value
        // wherever the share lands. The text 'title="' is 7 bytes long, so at + 7 is the first
        // byte of the value. A raw '<' there is not allowed, and it also breaks up the three-byte
        // Korean letter it overwrites.
        const qsizetype at = bytes.indexOf("title=\"", qsizetype(double(bytes.size()) * faultAt));
        QVERIFY(at > 0);
        bytes[at + 7] = '<';
        // Puts the damaged bytes at the same path, so the parser below reads exactly what the
        // quick reader is given.
        WriteFixture(bytes);
    }

    std::vector<QString> quick;
    const auto describe = [](const DDayItem& i) {
        return QStringLiteral("%1|%2|%3|%4-%5-%6|%7|%8")
            .arg(i.title, i.type, i.memo)
            .arg(i.year).arg(i.month).arg(i.day)
            .arg(i.lunar)
            .arg(i.uid.toString());
    };
    QCOMPARE(ReadWrittenPlan(bytes, [&](DDayItem&& i) { quick.push_back(describe(i)); }), taken);
    std::vector<QString> parsed;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const PlanReadResult parser =
        ParsePlanDocument(file, [&](DDayItem&& i) { parsed.push_back(describe(i)); });
    if (taken) {
        QCOMPARE(parser.status, PlanReadStatus::Complete);
        QCOMPARE(parsed.size(), records.size());
        QVERIFY(quick == parsed);
    } else {
        QCOMPARE(parser.status, PlanReadStatus::Incomplete);
        // Even with the fault near the end, where the pieces before it read without error, none of
        // their records may have reached the callback.
        QVERIFY(quick.empty());
    }
}

// Each row gives a document, the titles expected from it in order, and whether it counts as whole.
// An incomplete document keeps the items finished before the fault; only a fault before the first
// item leaves the list empty.
void TestPlanFile::reading_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("complete");

    const QByteArray head = "<?xml version=\"1.0\"?><WENDALY><DDAY/><anniversary>";
    const QByteArray tail = "</anniversary></WENDALY>";
    QTest::newRow("explicit end tags")
        << head + "<item title=\"a\"></item><item title=\"b\"></item>" + tail
        << QStringList{"a", "b"} << true;
    QTest::newRow("child in DDAY does not stop reading")
        << QByteArray("<WENDALY><DDAY><x></x></DDAY><anniversary><item title=\"a\"/>"
                      "<item title=\"b\"/></anniversary></WENDALY>")
        << QStringList{"a", "b"} << true;
    // An item is known by its own name alone: neither the name of the root nor the depth matters.
    QTest::newRow("items anywhere")
        << QByteArray("<r><item title=\"a\"/><deep><er><item title=\"b\"/></er></deep></r>")
        << QStringList{"a", "b"} << true;
    QTest::newRow("comments, CDATA, processing instructions")
        << head + "<!-- c --><?pi x?><item title=\"a\"/><![CDATA[<item title=\"no\"/>]]>" + tail
        << QStringList{"a"} << true;
    QTest::newRow("namespaces and prefixes by local name")
        << QByteArray("<w:WENDALY xmlns:w=\"urn:w\" xmlns:v=\"urn:v\"><w:item v:title=\"a\"/>"
                      "<item title=\"b\"/></w:WENDALY>")
        << QStringList{"a", "b"} << true;
    QTest::newRow("malformed tail keeps what came before")
        << head + "<item title=\"a\"/><item title=\"b\"/><item title=" << QStringList{"a", "b"}
        << false;
    // No record is missing here, yet the open elements are never closed, so the file is not
    // Complete. The status depends on the whole document and not on whether the items could be
    // read.
    QTest::newRow("truncated after the last item")
        << head + "<item title=\"a\"/>" << QStringList{"a"} << false;
    // Entity b is ten times a, and a is ten characters, so expanding it would give a title of 100.
    // The declaration itself stops the reading, before the item is reached.
    QTest::newRow("document type declaration: nothing read, nothing expanded")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE WENDALY [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                      "<WENDALY><anniversary><item title=\"&b;\"/></anniversary></WENDALY>")
        << QStringList{} << false;
    QTest::newRow("undefined entity") << head + "<item title=\"a\"/><item title=\"&x;\"/>" + tail
                                      << QStringList{"a"} << false;
    QTest::newRow("NUL byte") << head + "<item title=\"a\"/>" + QByteArray(1, '\0') + tail
                              << QStringList{"a"} << false;
    // C3 starts a two-byte character, but '(' cannot be its second byte. The valid item "c" after
    // it is not read either: reading ends at the fault and does not pick up again behind it.
    QTest::newRow("bytes that are not UTF-8 keep the items before them")
        << head + "<item title=\"a\"/><item title=\"b\"/><item title=\"\xC3(\"/>"
                  "<item title=\"c\"/>" + tail
        << QStringList{"a", "b"} << false;
    QTest::newRow("not XML at all") << QByteArray("hello") << QStringList{} << false;

    // Tokens longer than any piece of the file the parser is given at a time, in files larger
    // than it takes whole.
    const QByteArray filler(5 * 1024 * 1024, 'x');
    QTest::newRow("long comment")
        << head + "<item title=\"a\"/><!--" + filler + "--><item title=\"b\"/>" + tail
        << QStringList{"a", "b"} << true;
    QTest::newRow("long title")
        << head + "<item title=\"a\"/><item title=\"" + filler + "\"/>" + tail
        << QStringList{"a", QString::fromLatin1(filler)} << true;
    QTest::newRow("unclosed long comment")
        << head + "<item title=\"a\"/><!--" + filler << QStringList{"a"} << false;

    QStringEncoder eucKr("EUC-KR");
    // The '@' holds a place. It is one byte in EUC-KR and occurs once, so it can be swapped for
    // invalid bytes after encoding; the encoder itself would not produce such bytes.
    const QByteArray korean = eucKr.encode(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"EUC-KR\"?><WENDALY><item title=\"가\"/>"
                       "<item title=\"나\"/><item title=\"@\"/><item title=\"다\"/></WENDALY>"));
    QTest::newRow("declared encoding: bytes not valid in it keep the items before them")
        << QByteArray(korean).replace('@', "\xFF\xFF") << QStringList{"가", "나"} << false;
    // B0 opens a two-byte character in EUC-KR, and the byte after it is the closing quote, which
    // cannot be its second half.
    QTest::newRow("declared encoding: a lead byte without its trail byte")
        << QByteArray(korean).replace('@', "\xB0") << QStringList{"가", "나"} << false;
    QTest::newRow("an encoding no one knows")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-none\"?><WENDALY><item title=\"a\"/>"
                      "</WENDALY>")
        << QStringList{} << false;
}

void TestPlanFile::reading()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, titles);
    QFETCH(bool, complete);

    PlanReadStatus status;
    QStringList read;
    for (const Fields& f : Read(WriteFixture(xml), &status))
        read << f.title;
    QCOMPARE(read, titles);
    QCOMPARE(status == PlanReadStatus::Complete, complete);

    // Where the document is at fault, the message says where.
    const PlanReadResult result = ReadPlanDocument(dir->filePath(QStringLiteral("wendal.xml")),
                                                   [](DDayItem&&) {});
    if (!complete)
        QVERIFY2(result.error.contains(QRegularExpression(QStringLiteral("line \\d+"))),
                 qPrintable(result.error));
    else
        QCOMPARE(result.error, QString());
}

// The same document in each encoding, with its name put in for %1. Most of the values are out of
// range or malformed on purpose, so each row also shows that the lenient reading of numbers and
// flags does not depend on the encoding.
void TestPlanFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>"
                                       "<WENDALY xmlns:p=\"urn:p\"><item title=\"생일\" year=\"70000\" month=\" +3x\" "
                                       "day=\"-1\" LUNAR=\"true\" repeat=\"no\" alarm=\"1\" "
                                       "alarmdate=\"99999999999\" alarmtime=\"abc\" "
                                       "p:title=\"second\"/></WENDALY>");
    QTest::newRow("UTF-8") << doc.arg(QStringLiteral("UTF-8")).toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + doc.arg(QStringLiteral("UTF-8")).toUtf8();
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 LE with BOM") << QByteArray(utf16.encode(doc.arg(QStringLiteral("UTF-16"))));
    // Without a byte-order mark the reader has to tell the width and byte order from the first
    // bytes of the declaration, since the name "UTF-16" cannot be read before they are known.
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    QTest::newRow("UTF-16 BE without BOM") << QByteArray(utf16be.encode(doc.arg(QStringLiteral("UTF-16"))));
    QStringEncoder utf32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-32 LE with BOM") << QByteArray(utf32.encode(doc.arg(QStringLiteral("UTF-32"))));
    QStringEncoder utf32be(QStringConverter::Utf32BE);
    QTest::newRow("UTF-32 BE without BOM") << QByteArray(utf32be.encode(doc.arg(QStringLiteral("UTF-32"))));
    // Korean files of older Windows programs.
    for (const char* name : {"EUC-KR", "ks_c_5601-1987", "cp949"}) {
        QStringEncoder korean(name);
        QTest::newRow(name) << QByteArray(korean.encode(doc.arg(QString::fromLatin1(name))));
    }
}

void TestPlanFile::encodings()
{
    QFETCH(QByteArray, bytes);
    const QList<Fields> read = Read(WriteFixture(bytes));
    QCOMPARE(read.size(), 1);
    const Fields& f = read.first();
    QCOMPARE(f.title, QStringLiteral("생일")); // the first of a duplicated name wins
    // A year keeps its low 16 bits: 70000 - 65536 = 4464. In the same way the day -1 becomes
    // 65535. The month " +3x" gives 3: the blank and the sign are passed over and reading stops at
    // the first character that is no digit.
    QCOMPARE(f.year, 70000 % 65536);
    QCOMPARE(f.month, 3);
    QCOMPARE(f.day, 65535);
    QVERIFY(!f.lunar); // only "1" is true
    QVERIFY(f.repeat); // only "0" is false
    QVERIFY(f.alarm);
    // An alarm date too large for an int stops at the largest int instead of wrapping as the
    // 16-bit fields do, and a time without digits gives 0.
    QCOMPARE(f.alarmDate, 2147483647);
    QCOMPARE(f.alarmTime, 0);
}

// The title has forbidden characters between and after its letters, so "abc" shows that only those
// go and that the rest closes up. U+D800 counts as forbidden because a "c" follows it, not a low
// surrogate.
void TestPlanFile::forbiddenCharactersDropped()
{
    DDayItem item;
    item.title = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0xD800)
                 + QStringLiteral("c") + QChar(0xFFFF) + QChar(0xFFFE);
    item.memo = QString(QChar(0xDC00)) + QStringLiteral("\tm\n");
    item.type = QString(QChar(0x1F));
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QVERIFY(WritePlanDocument(path, {item}, nullptr));
    PlanReadStatus status;
    const QList<Fields> read = Read(path, &status);
    QCOMPARE(status, PlanReadStatus::Complete);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].title, QStringLiteral("abc"));
    QCOMPARE(read[0].memo, QStringLiteral("\tm\n"));
    QCOMPARE(read[0].type, QString());
    // Text with nothing forbidden comes through unchanged, and the emoji shows that a proper
    // surrogate pair is kept.
    QCOMPARE(StripXmlForbidden(QStringLiteral("깨끗한 text 😀")), QStringLiteral("깨끗한 text 😀"));

    // A memo of nothing but such characters is an empty memo: no attribute, as for any other.
    item.memo = QString(QChar(0x02));
    QVERIFY(WritePlanDocument(path, {item}, nullptr));
    QVERIFY(!FileBytes(path).contains("memo="));
}

// A missing file and an empty one both give no records but differ in status: NotFound for the
// first, Complete for the second. An empty file is thus no damaged one, although an empty text is
// not well-formed XML.
void TestPlanFile::emptyAndMissingFiles()
{
    PlanReadStatus status;
    QVERIFY(Read(dir->filePath(QStringLiteral("none.xml")), &status).isEmpty());
    QCOMPARE(status, PlanReadStatus::NotFound);
    QVERIFY(Read(WriteFixture({}), &status).isEmpty());
    QCOMPARE(status, PlanReadStatus::Complete);
}

// The values are matched exactly: "Up" and " up" both fall back to counting down, and for leap
// only "1" is true. None of these rows makes the document incomplete.
void TestPlanFile::countAndLeap_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("leap");
    const int down = int(CountMode::Down);
    QTest::newRow("neither") << QByteArray() << down << false;
    QTest::newRow("count up") << QByteArray("count=\"up\"") << int(CountMode::Up) << false;
    QTest::newRow("count milestone") << QByteArray("count=\"milestone\"")
                                     << int(CountMode::Milestone) << false;
    QTest::newRow("count down") << QByteArray("count=\"down\"") << down << false;
    QTest::newRow("count in capitals") << QByteArray("count=\"Up\"") << down << false;
    QTest::newRow("count with a blank") << QByteArray("count=\" up\"") << down << false;
    QTest::newRow("count empty") << QByteArray("count=\"\"") << down << false;
    QTest::newRow("leap") << QByteArray("LUNAR=\"1\" leap=\"1\"") << down << true;
    QTest::newRow("leap on a solar record, kept as read") << QByteArray("leap=\"1\"") << down << true;
    QTest::newRow("leap 0") << QByteArray("leap=\"0\"") << down << false;
    QTest::newRow("leap true") << QByteArray("leap=\"true\"") << down << false;
    // Names count without their prefix and in the order written, so count="up" beats p:count, and
    // p:leap="1" beats the plain leap="0" after it.
    QTest::newRow("first of a name wins")
        << QByteArray("xmlns:p=\"urn:p\" count=\"up\" p:count=\"milestone\" p:leap=\"1\" leap=\"0\"")
        << int(CountMode::Up) << true;
}

void TestPlanFile::countAndLeap()
{
    QFETCH(QByteArray, attributes);
    QFETCH(int, count);
    QFETCH(bool, leap);
    const QString path = WriteFixture("<WENDALY><item title=\"a\" " + attributes + "/></WENDALY>");
    QList<DDayItem> read;
    QCOMPARE(ReadPlanDocument(path, [&read](DDayItem&& i) { read << i; }).status,
             PlanReadStatus::Complete);
    QCOMPARE(read.size(), 1);
    QCOMPARE(int(read[0].count), count);
    QCOMPARE(read[0].leap, leap);
}

// Writes each of the three count modes with and without leap, six records in all, then checks both
// the values read back and the text of the file. The titles name the mode and flag, as in "0 1",
// so each record can be found in the text.
void TestPlanFile::countAndLeapRoundTrip()
{
    std::list<DDayItem> items;
    for (const CountMode count : {CountMode::Down, CountMode::Up, CountMode::Milestone}) {
        for (const bool leap : {false, true}) {
            DDayItem item;
            item.title = QStringLiteral("%1 %2").arg(int(count)).arg(leap);
            item.lunar = leap;
            item.count = count;
            item.leap = leap;
            items.push_back(item);
        }
    }
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QVERIFY(WritePlanDocument(path, items, nullptr));
    QList<DDayItem> read;
    QCOMPARE(ReadPlanDocument(path, [&read](DDayItem&& i) { read << i; }).status,
             PlanReadStatus::Complete);
    QCOMPARE(read.size(), qsizetype(items.size()));
    // Walks the written records alongside the read ones. The sizes were compared just before, so
    // the iterator cannot run past the end.
    auto item = items.cbegin();
    for (const DDayItem& back : std::as_const(read)) {
        QCOMPARE(back.title, item->title);
        QCOMPARE(back.count, item->count);
        QCOMPARE(back.leap, item->leap);
        ++item;
    }

    // After the attributes the Windows version knows, and only where they are not the default.
    const QString text = QString::fromUtf8(FileBytes(path));
    QVERIFY2(text.contains(QStringLiteral("title=\"0 0\" year=\"0\" month=\"0\" day=\"0\" type=\"\" "
                                          "LUNAR=\"0\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" "
                                          "alarmtime=\"0\"/>")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("title=\"0 1\" year=\"0\" month=\"0\" day=\"0\" type=\"\" "
                                         "LUNAR=\"1\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" "
                                         "alarmtime=\"0\" leap=\"1\"/>")));
    QVERIFY(text.contains(QStringLiteral("alarmtime=\"0\" count=\"up\"/>")));
    QVERIFY(text.contains(QStringLiteral("alarmtime=\"0\" count=\"milestone\" leap=\"1\"/>")));
    // Count is written for two of the three modes, each with and without leap, which makes 4. Leap
    // is written once for each mode, which makes 3.
    QCOMPARE(text.count(QStringLiteral(" count=")), 4);
    QCOMPARE(text.count(QStringLiteral(" leap=")), 3);
}

// Makes the list type known to Qt's meta-type system, so that it can be a column of test data. It
// has to stand outside any namespace and before the first use of the type there.
Q_DECLARE_METATYPE(QList<ExtraReminder>)

void TestPlanFile::extraReminders_data()
{
    // An entry is two numbers joined by '@', and entries are parted by ';'. The second is a time
    // read as hours times 100 plus minutes, so "0900" becomes 900.
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QList<ExtraReminder>>("reminders");
    const QList<ExtraReminder> none;
    QTest::newRow("absent") << QByteArray() << none;
    QTest::newRow("empty") << QByteArray("alarms=\"\"") << none;
    QTest::newRow("two") << QByteArray("alarms=\"7@0900;0@0800\"")
                         << QList<ExtraReminder>{{7, 900}, {0, 800}};
    // The ends of both ranges. 366, -1, 2400 and 0960 in the malformed row lie just outside: the
    // first number runs from 0 to 365, hours to 23 and minutes to 59.
    QTest::newRow("bounds") << QByteArray("alarms=\"365@2359;0@0000\"")
                            << QList<ExtraReminder>{{365, 2359}, {0, 0}};
    QTest::newRow("short time, blanks, empty entries")
        << QByteArray("alarms=\";; 3 @ 930 ;\"") << QList<ExtraReminder>{{3, 930}};
    // A bad entry is skipped by itself. The single sound one, 2@0800, stands last, so it is only
    // found if none of the bad ones before it ends the reading.
    QTest::newRow("malformed entries skipped")
        << QByteArray("alarms=\"366@0900;-1@0900;1@2400;1@0960;1@09000;1000@0900;x@0900;"
                      "1@;@0900;1-0900;1@0900@1;+1@0900;2@0800\"")
        << QList<ExtraReminder>{{2, 800}};
    // Twelve sound entries are given and the first ten are kept; the rest are dropped without
    // making the file incomplete.
    QTest::newRow("at most ten kept")
        << QByteArray("alarms=\"1@0900;2@0900;3@0900;4@0900;5@0900;6@0900;7@0900;8@0900;"
                      "9@0900;10@0900;11@0900;12@0900\"")
        << QList<ExtraReminder>{{1, 900}, {2, 900}, {3, 900}, {4, 900}, {5, 900},
                                {6, 900}, {7, 900}, {8, 900}, {9, 900}, {10, 900}};
}

// Read leniently: whatever the value holds, only sound reminders in range are kept, and the
// first reminder's fields are read as they always were.
void TestPlanFile::extraReminders()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QList<ExtraReminder>, reminders);
    const QString path = WriteFixture("<WENDALY><item title=\"a\" alarm=\"1\" "
                                      "alarmdate=\"20270101\" alarmtime=\"1830\" "
                                      + attributes + "/></WENDALY>");
    QList<DDayItem> read;
    QCOMPARE(ReadPlanDocument(path, [&read](DDayItem&& i) { read << i; }).status,
             PlanReadStatus::Complete);
    QCOMPARE(read.size(), 1);
    QVERIFY(read[0].reminders == reminders);
    QVERIFY(read[0].alarm);
    QCOMPARE(read[0].alarmDate, 20270101);
    QCOMPARE(read[0].alarmTime, 1830);
    // The alarms attribute belongs to the program even when nothing in it is sound, so it is not
    // held among the unknown attributes. Were it held there, a save could write it a second time
    // beside the program's own.
    QVERIFY(read[0].extraAttributes.isEmpty());
}

// Three reminders: the first in the fields the Windows version reads and rings, the other two
// in the one attribute after them; a save through the store keeps them all.
void TestPlanFile::threeRemindersRoundTrip()
{
    DDayItem item;
    item.title = QStringLiteral("결혼기념일");
    item.year = 2010;
    item.month = 5;
    item.day = 20;
    item.alarm = true;
    item.alarmDate = 20270513;
    item.alarmTime = 1830;
    item.reminders = {{1, 900}, {0, 800}};
    DDayItem plain = item;
    plain.title = QStringLiteral("하나");
    plain.reminders.clear();
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QVERIFY(WritePlanDocument(path, std::list<DDayItem>{item, plain}, nullptr));
    const QString text = QString::fromUtf8(FileBytes(path));
    QVERIFY2(text.contains(QStringLiteral("alarm=\"1\" alarmdate=\"20270513\" alarmtime=\"1830\" "
                                          "alarms=\"1@0900;0@0800\"/>")),
             qPrintable(text));
    // Two records were written and one has further reminders, so a single attribute means the
    // other record was given none, not an empty one.
    QCOMPARE(text.count(QStringLiteral(" alarms=")), 1);

    auto store = MakeStore();
    QVERIFY(store->LoadPlan());
    QCOMPARE(store->AllItems().size(), size_t(2));
    // The first pass checks what was loaded from the file written directly, then saves it and
    // loads it into a fresh store. The second pass checks that store, so it sees what came through
    // the store's own save.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<DDayItem> all = store->AllItems();
        // Sorted by title so the checks do not lean on the order the store returns; "결혼기념일" sorts
        // before "하나", which puts the record with reminders first.
        std::sort(all.begin(), all.end(),
                  [](const DDayItem& a, const DDayItem& b) { return a.title < b.title; });
        QCOMPARE(all[0].title, item.title);
        QVERIFY(all[0].reminders == item.reminders);
        QCOMPARE(all[0].alarmDate, item.alarmDate);
        QCOMPARE(all[0].alarmTime, item.alarmTime);
        QVERIFY(all[0].extraAttributes.isEmpty());
        QVERIFY(all[1].reminders.isEmpty());
        if (pass == 0) {
            QVERIFY(store->SavePlan());
            QCOMPARE(QString::fromUtf8(FileBytes(path)).count(QStringLiteral(" alarms=")), 1);
            store = MakeStore();
            QVERIFY(store->LoadPlan());
        }
    }
}

// A later version may give "count" or "leap" a value this one does not know: it is counted
// as the default here, and written back as it was unless a mode was chosen here since.
void TestPlanFile::laterValuesOfCountAndLeapComeBack()
{
    const QString path = WriteFixture(
        "<WENDALY><anniversary><item title=\"a\" LUNAR=\"1\" count=\"weekly\" leap=\"2\"/>"
        "<item title=\"b\" count=\"weekly\" leap=\"2\"/></anniversary></WENDALY>");
    std::list<DDayItem> items;
    QCOMPARE(ReadPlanDocument(path, [&items](DDayItem&& i) { items.push_back(std::move(i)); })
                 .status,
             PlanReadStatus::Complete);
    QCOMPARE(int(items.size()), 2);
    // An unknown mode counts down and an unknown leap is false, but the original values stay with
    // the record and are written back below.
    QCOMPARE(items.front().count, CountMode::Down);
    QVERIFY(!items.front().leap);
    items.back().count = CountMode::Up; // chosen here
    items.back().leap = true;
    // Kept values that are ours would change what the record means: never written.
    DDayItem ours;
    ours.title = QStringLiteral("c");
    // Written out, these two would turn a record that counts down into one that counts up in a
    // leap month at the next reading. Only values the program does not know may come back from the
    // kept attributes; for known ones the record's own fields decide.
    ours.extraAttributes = {{QStringLiteral("count"), QStringLiteral("up")},
                            {QStringLiteral("leap"), QStringLiteral("1")}};
    items.push_back(ours);
    QVERIFY(WritePlanDocument(path, items, nullptr));

    const QString text = QString::fromUtf8(FileBytes(path));
    QVERIFY2(text.contains(QStringLiteral("title=\"a\"")) && text.contains(QStringLiteral(
                 "alarmtime=\"0\" count=\"weekly\" leap=\"2\"/>")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("alarmtime=\"0\" count=\"up\" leap=\"1\"/>")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("title=\"c\" year=\"0\" month=\"0\" day=\"0\" type=\"\" "
                                          "LUNAR=\"0\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" "
                                          "alarmtime=\"0\"/>")),
             qPrintable(text));
    // Record "a" brings back its kept values and "b" writes the chosen ones, which makes 2 of
    // each; "c" must add none.
    QCOMPARE(text.count(QStringLiteral(" count=")), 2);
    QCOMPARE(text.count(QStringLiteral(" leap=")), 2);
}

namespace {

// Puts the kept attributes of the whole file into one list, with a "|" closing each record. That
// sign cannot be an attribute name in XML, so it is never mistaken for one, and a record without
// kept attributes shows as a "|" alone.
QList<ExtraAttribute> ExtrasOf(const QString& path, PlanReadStatus* status = nullptr)
{
    QList<ExtraAttribute> out;
    const PlanReadResult r = ReadPlanDocument(path, [&out](DDayItem&& i) {
        out << i.extraAttributes << ExtraAttribute{QStringLiteral("|"), {}};
    });
    if (status)
        *status = r.status;
    return out;
}

QStringList Texts(const QList<ExtraAttribute>& extras)
{
    QStringList out;
    for (const ExtraAttribute& e : extras)
        out << e.name + u'=' + e.value;
    return out;
}

// What a reader that knows namespaces (as the Windows version's does) finds in the file: the
// attributes of every item by namespace and local name, or the error.
QStringList NamespacedAttributes(const QString& path)
{
    // A second opinion from Qt's own namespace-aware reader. It reports an undeclared prefix, or
    // two attributes with the same namespace and local name, as an error, which the program's own
    // reader might let pass.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open")};
    QXmlStreamReader xml(&file);
    QStringList out;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"item") {
            for (const QXmlStreamAttribute& a : xml.attributes())
                out << a.namespaceUri().toString() + u' ' + a.name().toString() + u'=' + a.value().toString();
            out << QStringLiteral("|");
        }
    }
    // On an error the attributes gathered so far are dropped and only the message is returned, so
    // a comparison with an expected list fails and shows the reason.
    if (xml.hasError())
        return {xml.errorString()};
    return out;
}

} // namespace

void TestPlanFile::unknownAttributesKept()
{
    // Attributes a newer version may write, with and without a namespace, declared on the item
    // or above it.
    const QString path = WriteFixture(
        "<WENDALY xmlns:p=\"urn:p\"><DDAY/><anniversary>"
        "<item title=\"a\" colour=\"red &amp; &#9;blue\" \xEB\xA9\x94\xEB\xAA\xA8\x32=\"x\" year=\"1\" p:tag=\"v\" "
        "xmlns:q=\"urn:q\" q:z=\"1\" xml:lang=\"ko\" p:title=\"second\" count=\"up\"/>"
        "<item title=\"b\"/>"
        "</anniversary></WENDALY>");
    // The declaration of p stands on the root of the fixture and is copied to the item that uses
    // it, because the writer puts out a root without declarations. p:title is kept as unknown
    // because the plain title before it has already filled the field. The second record has
    // nothing to keep.
    const QStringList expected = {
        "xmlns:q=urn:q", "xmlns:p=urn:p", // the declarations first
        "colour=red & \tblue", "메모2=x", "p:tag=v", "q:z=1", "xml:lang=ko", "p:title=second", "|=",
        "|=",
    };
    PlanReadStatus status;
    QCOMPARE(Texts(ExtrasOf(path, &status)), expected);
    QCOMPARE(status, PlanReadStatus::Complete);

    // Saved by the store, as the program does, they come back as they were, after ours.
    auto store = MakeStore();
    QVERIFY(store->LoadPlan());
    QVERIFY(store->SavePlan());
    QCOMPARE(Texts(ExtrasOf(path, &status)), expected);
    QCOMPARE(status, PlanReadStatus::Complete);
    // The store gave each record its uid, written after the attributes the Windows version
    // knows and before the kept ones.
    const QString text = QString::fromUtf8(FileBytes(path));
    // The tab in colour must come out as "&#9;" again, since a raw one would be a blank at the
    // next reading. The uid is new with each run, so only its shape can be checked: 36 characters
    // of lower-case hex digits and dashes.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral(
                 "alarmtime=\"0\" count=\"up\" uid=\"[0-9a-f-]{36}\" xmlns:q=\"urn:q\" "
                 "xmlns:p=\"urn:p\" colour=\"red &amp; &#9;blue\" 메모2=\"x\" p:tag=\"v\" q:z=\"1\" "
                 "xml:lang=\"ko\" p:title=\"second\"/>"))),
             qPrintable(text));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("alarmtime=\"0\" uid=\"[0-9a-f-]{36}\"/>"))));
    QStringList attributes = NamespacedAttributes(path);
    // The blank in front stands for an empty namespace. Both uids are counted first and then taken
    // out, as their values are not known beforehand and would spoil the exact comparison below.
    // The xmlns declarations are missing from that list because QXmlStreamReader does not report
    // them as attributes.
    QCOMPARE(attributes.filter(QRegularExpression(QStringLiteral("^ uid=[0-9a-f-]{36}$"))).size(), 2);
    attributes.removeIf([](const QString& a) { return a.startsWith(u" uid="); });
    QCOMPARE(attributes,
             (QStringList{" title=a", " year=1", " month=0", " day=0", " type=", " LUNAR=0",
                          " repeat=1", " alarm=0", " alarmdate=0", " alarmtime=0", " count=up",
                          " colour=red & \tblue", " 메모2=x", "urn:p tag=v", "urn:q z=1",
                          "http://www.w3.org/XML/1998/namespace lang=ko", "urn:p title=second",
                          "|", " title=b", " year=0", " month=0", " day=0", " type=", " LUNAR=0",
                          " repeat=1", " alarm=0", " alarmdate=0", " alarmtime=0", "|"}));
}

void TestPlanFile::unsoundKeptAttributesLeftOut()
{
    // Kept attributes that would break the file are not written: it always reads back.
    DDayItem item;
    item.title = QStringLiteral("t");
    // Each entry fails for its own reason or shows what may stay. q is declared with an empty
    // value, which namespaces do not allow for a prefix, so q:b falls with it. r and s stand for
    // the same namespace, so s:c would repeat r:c. The declaration of r comes after its use in the
    // list, so the writer has to gather the declarations before it judges the other names.
    item.extraAttributes = {
        {QString(), QStringLiteral("no name")},
        {QStringLiteral("two words"), QStringLiteral("x")},
        {QStringLiteral("1st"), QStringLiteral("x")},
        {QStringLiteral("a=b"), QStringLiteral("x")},
        {QStringLiteral("a:b:c"), QStringLiteral("x")},
        {QStringLiteral("r:-c"), QStringLiteral("the local part is not a name")},
        {QStringLiteral("b/><x"), QStringLiteral("x")},
        {QStringLiteral("title"), QStringLiteral("ours")},
        {QStringLiteral("count"), QStringLiteral("later")}, // a later version's value: kept
        {QStringLiteral("a"), QStringLiteral("1")},
        {QStringLiteral("a"), QStringLiteral("repeated")},
        {QStringLiteral("p:b"), QStringLiteral("prefix not declared")},
        {QStringLiteral("xmlns:q"), QStringLiteral("")},
        {QStringLiteral("q:b"), QStringLiteral("declared empty")},
        {QStringLiteral("xmlns:xmlns"), QStringLiteral("urn:x")},
        {QStringLiteral("xmlns:x"), QStringLiteral("http://www.w3.org/XML/1998/namespace")},
        {QStringLiteral("r:c"), QStringLiteral("ok <&\"\t\n") + QChar(0x01)},
        {QStringLiteral("xmlns:r"), QStringLiteral("urn:r")},
        {QStringLiteral("xmlns:s"), QStringLiteral("urn:r")},
        {QStringLiteral("s:c"), QStringLiteral("the same name as r:c")},
        {QStringLiteral("ok"), QStringLiteral("v")},
    };
    const QString path = dir->filePath(QStringLiteral("wendal.xml"));
    QVERIFY(WritePlanDocument(path, {item}, nullptr));
    PlanReadStatus status;
    // Seven things are left: the two declarations, a in its first value, r:c without its control
    // character, ok, the unknown count, and the mark that ends the record. The count comes back
    // last although it stood before the others in the list.
    QCOMPARE(Texts(ExtrasOf(path, &status)),
             (QStringList{"xmlns:r=urn:r", "xmlns:s=urn:r", "a=1", "r:c=ok <&\"\t\n", "ok=v",
                          "count=later", "|="}));
    QCOMPARE(status, PlanReadStatus::Complete);
    QVERIFY(!NamespacedAttributes(path).isEmpty());
    // On an XML error the list would hold only the message, so ending in "|" shows that the
    // namespace-aware reader got through the item.
    QCOMPARE(NamespacedAttributes(path).last(), QStringLiteral("|"));
}

// Records without a usable date still count as records, and loading keeps the order of the file
// until a sort is asked for.
void TestPlanFile::storeLoadCountsEveryRecord()
{
    WriteFixture("<WENDALY><anniversary>"
                 "<item title=\"later\" month=\"12\" day=\"30\"/>"
                 "<item title=\"none\"/>"
                 "<item title=\"lunar\" month=\"1\" day=\"1\" LUNAR=\"1\"/>"
                 "<item title=\"soon\" month=\"12\" day=\"24\"/>"
                 "</anniversary></WENDALY>");
    auto store = MakeStore();
    QVERIFY(store->LoadPlan());
    QCOMPARE(store->GetCount(), 4u); // the record with no date is kept, not dropped
    // Counted from 22 December 2026: 30 December is 8 days off, and the lunar new year of 2027
    // falls on 7 February, 47 days off. Sorting then brings "soon", which stands last in the file
    // and is 2 days off, to the front.
    QCOMPARE(store->GetItem(0)->daysLeft, 8);
    QCOMPARE(store->GetItem(1)->daysLeft, DDAY_UNKNOWN);
    QCOMPARE(store->GetItem(2)->daysLeft, int(TODAY.daysTo(QDate(2027, 2, 7))));
    store->SortByDays();
    QCOMPARE(store->GetItem(0)->title, QStringLiteral("soon"));

    // Saved and read again, the record with no date is still there.
    QVERIFY(store->SavePlan());
    auto again = MakeStore();
    QVERIFY(again->LoadPlan());
    QCOMPARE(again->GetCount(), 4u);
}

void TestPlanFile::backupBeforeFirstSaveAfterPartialRead_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<bool>("backup");
    QTest::newRow("malformed") << QByteArray("<WENDALY><item title=\"a\"/><item tit") << true;
    // Well formed, but a document type declaration is refused, so the record in it is not read.
    // Without a backup the first save would write an empty plan over it.
    QTest::newRow("DTD") << QByteArray("<!DOCTYPE x><WENDALY><item title=\"a\"/></WENDALY>") << true;
    QTest::newRow("well formed") << QByteArray("<WENDALY><item title=\"a\"/></WENDALY>") << false;
}

void TestPlanFile::backupBeforeFirstSaveAfterPartialRead()
{
    QFETCH(QByteArray, original);
    QFETCH(bool, backup);

    const QString path = WriteFixture(original);
    const QString bak = path + QStringLiteral(".bak");
    auto store = MakeStore();
    store->LoadPlan();
    // The backup column doubles as the expected status: only an Incomplete reading leads to a
    // copy.
    QCOMPARE(store->Disk().ReadStatus() == PlanReadStatus::Incomplete, backup);

    // Kept as soon as it is read: the user can be told where before anything is saved.
    QCOMPARE(QFile::exists(bak), backup);
    QVERIFY(store->SavePlan());
    QCOMPARE(QFile::exists(bak), backup);
    QCOMPARE(store->Disk().TakeBackupNotice(), backup ? bak : QString());
    QVERIFY(store->Disk().TakeBackupNotice().isEmpty()); // told once
    if (!backup)
        return;
    QFile kept(bak);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), original);
    // Closed so that the second open further down reads from the start again and sees the file as
    // it is after the later save.
    kept.close();

    // Later saves of the same run leave the backup alone.
    DDayItem item;
    store->AddItem(item);
    QVERIFY(store->SavePlan());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), original);
}

// Each run that meets a broken file keeps it under a name of its own; no backup, nor any
// file of that name, is ever replaced.
void TestPlanFile::backupsOfTwoRunsAreBothKept()
{
    const QString bak = dir->filePath(QStringLiteral("wendal.xml.bak"));
    const QByteArray originals[] = {"<WENDALY><item title=\"first\"/><item tit",
                                    "<WENDALY><item title=\"second\"/><it"};
    // Each round plays one run of the program: a new broken file, a new store, a save over it. The
    // first original goes to ".bak" and, that name being taken, the second to ".bak.2".
    for (const QByteArray& original : originals) {
        WriteFixture(original);
        auto store = MakeStore();
        QVERIFY(store->LoadPlan());
        QCOMPARE(store->Disk().ReadStatus(), PlanReadStatus::Incomplete);
        QVERIFY(store->SavePlan());
    }
    {
        // Takes the next free number, so the third broken file has to skip it and land at
        // ".bak.4".
        QFile stranger(bak + QStringLiteral(".3")); // not ours, but a name taken all the same
        QVERIFY(stranger.open(QIODevice::WriteOnly));
        stranger.write("someone else's");
    }
    WriteFixture("<WENDALY><item title=\"third\"/><");
    auto store = MakeStore();
    QVERIFY(store->LoadPlan());
    QCOMPARE(store->Disk().TakeBackupNotice(), bak + QStringLiteral(".4"));
    // The same file met again by a start that saved nothing over it is kept once.
    store = MakeStore();
    QVERIFY(store->LoadPlan());
    QCOMPARE(store->Disk().TakeBackupNotice(), bak + QStringLiteral(".4"));
    QVERIFY(!QFile::exists(bak + QStringLiteral(".5")));

    const std::pair<QString, QByteArray> kept[] = {{bak, originals[0]},
                                                   {bak + QStringLiteral(".2"), originals[1]},
                                                   {bak + QStringLiteral(".3"), "someone else's"},
                                                   {bak + QStringLiteral(".4"),
                                                    "<WENDALY><item title=\"third\"/><"}};
    for (const auto& [path, bytes] : kept) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.readAll(), bytes);
    }
}

void TestPlanFile::failedSaveIsReportedAndOldFileKept()
{
    // A folder the save cannot write to: read-only for a user; for root (who writes anywhere)
    // a tiny file system filled to the brim.
    const QString folder = dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    // Folder permissions do not stop root, so the two kinds of user need different ways to make
    // the save fail, and they fail at different steps: Open for the user, Write for root.
    const bool root = geteuid() == 0;
    if (root && QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                   QStringLiteral("-o"), QStringLiteral("size=64k"),
                                   QStringLiteral("tmpfs"), folder}) != 0)
        QSKIP("cannot mount a small file system here");
    // Set up only after the mount has worked, and run on each way out, including the early return
    // of a failed check. The mount has to be gone before the temporary folder can be removed.
    auto unmount = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("umount"), {folder});
    });

    const QString path = folder + QStringLiteral("/wendal.xml");
    const QByteArray original = "<WENDALY><item title=\"old\"/></WENDALY>";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    CDataMgr store(QString(), path, [] { return TODAY; });
    QVERIFY(store.LoadPlan());
    for (int i = 0; i < 200; ++i) { // more than the small file system holds
        DDayItem item;
        item.title = QString(40, u'x');
        store.AddItem(item);
    }

    const QString filler = folder + QStringLiteral("/filler");
    if (root) {
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        // Flushing after each block matters: QFile buffers writes, so a full disk may only show
        // when the buffer is written out.
        while (fill.write(QByteArray(1024, 'f')) > 0 && fill.flush()) { }
    } else {
        // Read and enter, but not write: the plan inside can still be read, but no new file can be
        // made beside it. The save fails at its first step, Open, because it needs such a file
        // rather than writing into the old one.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const bool saved = store.SavePlan();
    QVERIFY(!saved);
    QVERIFY(!store.Disk().SaveError().detail.isEmpty());
    if (root) { // the user is told why: the disk is full
        QCOMPARE(store.Disk().SaveError().step, PlanSaveStep::Write);
        QCOMPARE(store.Disk().SaveError().device, QFileDevice::ResourceError);
        QVERIFY2(store.Disk().SaveError().detail.contains(qt_error_string(ENOSPC)),
                 qPrintable(store.Disk().SaveError().detail));
    } else {
        QCOMPARE(store.Disk().SaveError().step, PlanSaveStep::Open);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old plan is untouched byte for byte, although the failed save in root's case had already
    // begun to write.
    QCOMPARE(file.readAll(), original);
    file.close();

    // Once there is room again, the data still in memory are saved.
    if (root)
        QVERIFY(QFile::remove(filler));
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    store.SetFilter(false, {});
    while (store.GetCount() > 20) // fits the small file system
        store.DeleteItem(0);
    QVERIFY2(store.SavePlan(), qPrintable(store.Disk().SaveError().detail));
    // A save that works clears the error left by the failed one, so the step can be trusted to
    // speak of the latest save.
    QCOMPARE(store.Disk().SaveError().step, PlanSaveStep::None);
    QCOMPARE(Read(path).size(), 20);
}

// Runs with a core application only, so no display is needed. The macro needs just the class
// declaration, which is why the body of uids may still follow it.
QTEST_GUILESS_MAIN(TestPlanFile)
// A uid is read in any form of a UUID and written as one; anything else is no uid, and the
// store gives the record one when it writes it.
void TestPlanFile::uids()
{
    // Three cases: a uid in braces and capitals, a text that is no uid, and none at all.
    const QString path = WriteFixture(
        "<WENDALY><DDAY/><anniversary>"
        "<item title=\"a\" uid=\"{6F1D3C2E-6A0B-4C55-9A53-8D1C5B7E2F41}\"/>"
        "<item title=\"b\" uid=\"not one\"/><item title=\"c\"/>"
        "</anniversary></WENDALY>");
    std::vector<DDayItem> read;
    QCOMPARE(ReadPlanDocument(path, [&read](DDayItem&& item) { read.push_back(std::move(item)); }).status,
             PlanReadStatus::Complete);
    QCOMPARE(read.size(), size_t(3));
    QCOMPARE(read[0].uid, QUuid(QStringLiteral("6f1d3c2e-6a0b-4c55-9a53-8d1c5b7e2f41")));
    QVERIFY(read[1].uid.isNull());
    // Unlike an unknown count, a text that is no uid is not kept with the unknown attributes. The
    // save can therefore give the record a new uid without writing the attribute twice.
    QVERIFY(read[1].extraAttributes.isEmpty());
    QVERIFY(read[2].uid.isNull());

    auto store = MakeStore();
    QVERIFY(store->LoadPlan());
    QVERIFY(store->SavePlan());
    const QString text = QString::fromUtf8(FileBytes(path));
    QVERIFY2(text.contains(QStringLiteral("uid=\"6f1d3c2e-6a0b-4c55-9a53-8d1c5b7e2f41\"/>")), qPrintable(text));
    // One for each record, last in its item: 8 hex digits, a dash and 27 more characters make the
    // 36 of a UUID without braces. The first record keeps the uid it had, now in lower case, and
    // the other two get new ones from the store.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral(" uid=\"[0-9a-f]{8}-[0-9a-f-]{27}\"/>"))), 3);
    QVERIFY(!text.contains(QStringLiteral("not one")));
}

#include "tst_planfile.moc"
