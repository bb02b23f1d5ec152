#include "DataMgr.h"
#include "LunarTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

using Rows = QList<std::pair<quint32, quint32>>;

namespace {

Rows Parse(const QByteArray& text)
{
    LunarTable table;
    ParseLunarTable(text, table);
    return Rows(table.begin(), table.end());
}

Rows LeapRows(const LunarTable& table)
{
    return Rows(table.LeapRows().begin(), table.LeapRows().end());
}

const QString SHIPPED_TABLE = QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt");

QDate ToDate(quint32 number)
{
    return QDate(int(number / 10000), int(number / 100 % 100), int(number % 100));
}

// The solar date of `lunar` in `table`, or an invalid date when it has no row.
QDate SolarOf(const LunarTable& table, quint32 lunar)
{
    const auto row = table.find(lunar);
    return row == table.end() ? QDate() : ToDate(row->second);
}

// The solar date of the leap-month day `lunar` in `table`, or an invalid date.
QDate LeapSolarOf(const LunarTable& table, quint32 lunar)
{
    const std::optional<quint32> solar = table.FindLeap(lunar);
    return solar ? ToDate(*solar) : QDate();
}

QByteArray ShippedBytes()
{
    QFile file(SHIPPED_TABLE);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLunarTable : public QObject
{
    Q_OBJECT

private slots:
    void rowFormat_data();
    void rowFormat();
    void leapRowsApart_data();
    void leapRowsApart();
    void missingFile();
    void shippedTable();
    void shippedOrder();
    void shippedTableAsItsRows();
    void unsortedShippedRows();
    void findLeap_data();
    void findLeap();
    void noRegularDayInALeapMonth_data();
    void noRegularDayInALeapMonth();
};

void TestLunarTable::rowFormat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Rows>("rows");

    const Rows two = {{20260101, 20260217}, {20260102, 20260218}};
    QTest::newRow("LF") << QByteArray("20260101 20260217\n20260102 20260218\n") << two;
    QTest::newRow("CR LF, no final line end")
        << QByteArray("20260101 20260217\r\n20260102 20260218") << two;
    QTest::newRow("bare CR") << QByteArray("20260101 20260217\r20260102 20260218\r") << two;
    QTest::newRow("blank lines and blanks around")
        << QByteArray("\n\n  20260101 20260217 \t\r\n \v \r\n\t20260102 20260218\n\n") << two;
    QTest::newRow("any separator, tail ignored")
        << QByteArray("20260101,20260217xyz\n20260102\t2026021899\n") << two;
    QTest::newRow("first row of a lunar date wins")
        << QByteArray("20250601 20250625\n20250601 20250725\n")
        << Rows{{20250601, 20250625}};
    QTest::newRow("short solar field converts as far as it goes")
        << QByteArray("20260101 2026\n20260102 20260\n")
        << Rows{{20260101, 2026}, {20260102, 20260}};
    QTest::newRow("lines shorter than nine characters skipped")
        << QByteArray("20260101\n2026010 \n   \n20260102 20260218\n")
        << Rows{{20260102, 20260218}};
    QTest::newRow("fields that are no numbers")
        << QByteArray("abcdefgh 20260218\n20260103 x\n")
        << Rows{{0, 20260218}, {20260103, 0}};
    QTest::newRow("signs and leading blanks as atoi reads them")
        << QByteArray("+2026010 -0000001\n2026 101  2026021\n")
        << Rows{{2026, 2026021}, {2026010, quint32(-1)}};
    QTest::newRow("unsorted, the first row of a lunar date wins")
        << QByteArray("20260102 20260218\n20260101 20260217\n20260102 20260219\n")
        << two;
    QTest::newRow("empty") << QByteArray("") << Rows{};
}

void TestLunarTable::rowFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(Rows, rows);
    QCOMPARE(Parse(text), rows);
}

// Rows with an L between the dates are leap-month days: kept apart from the regular rows,
// whatever their order, with the first row of a date winning in each kind.
void TestLunarTable::leapRowsApart_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("leapRows");

    const Rows regular = {{20250601, 20250625}};
    const Rows leap = {{20250601, 20250725}};
    QTest::newRow("leap row after its regular row")
        << QByteArray("20250601 20250625\n20250601L20250725\n") << regular << leap;
    QTest::newRow("leap row before its regular row")
        << QByteArray("20250601L20250725\n20250601 20250625\n") << regular << leap;
    QTest::newRow("a leap row alone gives no regular day")
        << QByteArray("20250601L20250725\n") << Rows{} << leap;
    QTest::newRow("first leap row of a date wins")
        << QByteArray("20250601L20250725\n20250601 20250625\n20250601L20250726\n") << regular
        << leap;
    QTest::newRow("trimmed, CR LF")
        << QByteArray(" \t20250601L20250725 \r\n\r\n20250601 20250625\r\n") << regular << leap;
    QTest::newRow("only a capital L marks a leap row")
        << QByteArray("20250601l20250725\n") << Rows{{20250601, 20250725}} << Rows{};
    QTest::newRow("both kinds out of order")
        << QByteArray("20250602L20250726\n20250602 20250626\n20250601L20250725\n"
                      "19000101 19000131\n20250601 20250625\n")
        << Rows{{19000101, 19000131}, {20250601, 20250625}, {20250602, 20250626}}
        << Rows{{20250601, 20250725}, {20250602, 20250726}};
}

void TestLunarTable::leapRowsApart()
{
    QFETCH(QByteArray, text);
    QFETCH(Rows, rows);
    QFETCH(Rows, leapRows);
    LunarTable table;
    ParseLunarTable(text, table);
    QCOMPARE(Rows(table.begin(), table.end()), rows);
    QCOMPARE(LeapRows(table), leapRows);
    for (const auto& [lunar, solar] : leapRows)
        QCOMPARE(table.FindLeap(lunar), std::optional<quint32>(solar));
}

void TestLunarTable::missingFile()
{
    LunarTable table;
    LoadLunarTableFile(QStringLiteral("/nonexistent/lunartosolar.txt"), table);
    QVERIFY(table.empty());
}

void TestLunarTable::shippedTable()
{
    LunarTable table;
    LoadLunarTableFile(SHIPPED_TABLE, table);
    QCOMPARE(table.begin()->first, 19000101u);
    QCOMPARE(table.rbegin()->first, 20501118u);
    QCOMPARE(table.at(20260101), 20260217u);
    QCOMPARE(table.at(20260815), 20260925u);
    QCOMPARE(table.at(20250601), 20250625u); // the regular month, not its leap month
    QCOMPARE(table.at(20250610), 20250704u);
    QVERIFY(!table.LeapRows().empty());
}

// The shipped rows are sorted by lunar date, a regular row before the leap row of the same
// date, and every leap row has such a regular row before it: a reader that ignores the
// separator and keeps the first row of a date reads exactly the regular months.
void TestLunarTable::shippedOrder()
{
    const QByteArray bytes = ShippedBytes();
    QVERIFY(!bytes.isEmpty());
    const QList<QByteArray> lines = bytes.split('\n');
    QByteArray previous;
    int leapRows = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        QCOMPARE(line.size(), 17);
        const bool leap = line.at(8) == 'L';
        if (leap) {
            ++leapRows;
            QVERIFY2(previous.left(8) == line.left(8) && previous.at(8) == ' ',
                     line.constData());
        } else {
            QVERIFY2(previous.isEmpty() || previous.left(8) < line.left(8), line.constData());
        }
        previous = line;
    }
    QVERIFY(leapRows > 1000);

    QByteArray separatorIgnored = bytes;
    separatorIgnored.replace('L', ' ');
    LunarTable shipped;
    ParseLunarTable(bytes, shipped);
    LunarTable asOneKind;
    ParseLunarTable(separatorIgnored, asOneKind);
    QVERIFY(asOneKind.LeapRows().empty());
    QVERIFY(Rows(asOneKind.begin(), asOneKind.end()) == Rows(shipped.begin(), shipped.end()));
}

// The table held as runs of days answers every question as its rows, each as it stands in
// the file, do: every row in order, every lunar date and the days around it, every solar day.
void TestLunarTable::shippedTableAsItsRows()
{
    std::vector<std::pair<quint32, quint32>> regular;
    std::vector<std::pair<quint32, quint32>> leap;
    for (const QByteArray& line : ShippedBytes().split('\n')) {
        if (line.size() < 17)
            continue;
        (line.at(8) == 'L' ? leap : regular)
            .emplace_back(line.left(8).toUInt(), line.mid(9).toUInt());
    }
    QVERIFY(regular.size() > 50000);
    LunarTable table;
    LoadLunarTableFile(SHIPPED_TABLE, table);
    QCOMPARE(table.size(), regular.size());
    QVERIFY(Rows(table.begin(), table.end()) == Rows(regular.begin(), regular.end()));
    QVERIFY(LeapRows(table) == Rows(leap.begin(), leap.end()));
    QCOMPARE(*table.rbegin(), regular.back());
    // Walked back from the end, row by row.
    auto row = table.end();
    for (auto expected = regular.rbegin(); expected != regular.rend(); ++expected)
        QCOMPARE(*--row, *expected);
    QVERIFY(row == table.begin());

    const auto byKey = [](const auto& r, quint32 key) { return r.first < key; };
    for (const auto& [lunar, solar] : regular) {
        const auto found = table.find(lunar);
        QVERIFY(found != table.end());
        QCOMPARE(found->second, solar);
        // The days after it that are no row (a 30th of a short month, a 31st) are none here.
        const auto next = std::lower_bound(regular.begin(), regular.end(), lunar + 1, byKey);
        if (next == regular.end() || next->first != lunar + 1)
            QVERIFY(table.find(lunar + 1) == table.end());
    }
    QVERIFY(table.find(0) == table.end());
    QVERIFY(table.find(regular.front().first - 1) == table.end());
    QVERIFY(table.find(regular.back().first + 1) == table.end());

    const auto bySolar = [](const auto& r, quint32 day) { return r.second < day; };
    for (QDate day = ToDate(regular.front().second).addDays(-1);
         day <= ToDate(regular.back().second).addDays(1); day = day.addDays(1)) {
        const quint32 solar = quint32(day.year() * 10000 + day.month() * 100 + day.day());
        std::optional<std::pair<quint32, bool>> expected;
        const auto inRegular = std::lower_bound(regular.begin(), regular.end(), solar, bySolar);
        const auto inLeap = std::lower_bound(leap.begin(), leap.end(), solar, bySolar);
        if (inRegular != regular.end() && inRegular->second == solar)
            expected = std::pair(inRegular->first, false);
        else if (inLeap != leap.end() && inLeap->second == solar)
            expected = std::pair(inLeap->first, true);
        QCOMPARE(table.FindSolar(solar), expected);
    }
}

// The rows in another order, and read in two pieces, give the same table.
void TestLunarTable::unsortedShippedRows()
{
    const QByteArray bytes = ShippedBytes();
    QList<QByteArray> lines = bytes.split('\n');
    std::reverse(lines.begin(), lines.end());
    // Then every third row moved to the end, so that the order is neither one way nor the other.
    QList<QByteArray> mixed;
    QList<QByteArray> moved;
    for (qsizetype i = 0; i < lines.size(); ++i)
        (i % 3 == 0 ? moved : mixed).append(lines.at(i));
    mixed.append(moved);
    const QByteArray shuffled = mixed.join('\n');

    LunarTable shipped;
    LoadLunarTableFile(SHIPPED_TABLE, shipped);
    LunarTable table;
    ParseLunarTable(shuffled, table);
    QVERIFY(!table.empty());
    QVERIFY(table == shipped);

    const qsizetype cut = shuffled.indexOf('\n', shuffled.size() / 2);
    LunarTable pieces;
    ParseLunarTable(shuffled.left(cut), pieces);
    ParseLunarTable(shuffled.mid(cut), pieces);
    QVERIFY(pieces == shipped);
}

void TestLunarTable::findLeap_data()
{
    QTest::addColumn<quint32>("lunar");
    QTest::addColumn<QDate>("solar"); // invalid: none

    QTest::newRow("2025 leap 6/10") << 20250610u << QDate(2025, 8, 3);
    QTest::newRow("2025 leap 6/1") << 20250601u << QDate(2025, 7, 25);
    QTest::newRow("2025 leap 6/29, the month's last") << 20250629u << QDate(2025, 8, 22);
    QTest::newRow("2025 leap 6/30, a month of 29 days") << 20250630u << QDate();
    QTest::newRow("2023 leap 2/1") << 20230201u << QDate(2023, 3, 22);
    QTest::newRow("2033 leap 11/29, in the next solar year") << 20331129u << QDate(2034, 1, 19);
    QTest::newRow("2026, no leap month") << 20260610u << QDate();
    QTest::newRow("2025, another month than its leap month") << 20250510u << QDate();
    QTest::newRow("month or day 0") << 20250600u << QDate();
    QTest::newRow("after the table") << 20990610u << QDate();
    // A leap month of 30 days under a regular month of 29: the 30th has no row.
    QTest::newRow("2036 leap 6/30, no row") << 20360630u << QDate(2036, 8, 21);
    QTest::newRow("1906 leap 4/30, no row") << 19060430u << QDate(1906, 6, 21);
}

void TestLunarTable::findLeap()
{
    QFETCH(quint32, lunar);
    QFETCH(QDate, solar);
    LunarTable table;
    LoadLunarTableFile(SHIPPED_TABLE, table);
    QCOMPARE(LeapSolarOf(table, lunar), solar);
}

// A regular month of 29 days followed by a leap month of 30: the 30th exists only in the
// leap month, so it must have no regular row, nor a leap row that a reader ignoring the
// separator would take for one. A lunar anniversary of the regular month on that day then
// falls in the next year whose month has a 30th.
void TestLunarTable::noRegularDayInALeapMonth_data()
{
    QTest::addColumn<quint32>("lunar");
    QTest::addColumn<QDate>("leapDay"); // the solar date of the leap month's 30th

    QTest::newRow("1906 4/30") << 19060430u << QDate(1906, 6, 21);
    QTest::newRow("1936 3/30") << 19360330u << QDate(1936, 5, 20);
    QTest::newRow("1938 7/30") << 19380730u << QDate(1938, 9, 23);
    QTest::newRow("1941 6/30") << 19410630u << QDate(1941, 8, 22);
    QTest::newRow("1944 4/30") << 19440430u << QDate(1944, 6, 20);
    QTest::newRow("1952 5/30") << 19520530u << QDate(1952, 7, 21);
    QTest::newRow("1955 3/30") << 19550330u << QDate(1955, 5, 21);
    QTest::newRow("2036 6/30") << 20360630u << QDate(2036, 8, 21);
    QTest::newRow("2047 5/30") << 20470530u << QDate(2047, 7, 22);
    QTest::newRow("2050 3/30, no later year in the table") << 20500330u << QDate(2050, 5, 20);
}

void TestLunarTable::noRegularDayInALeapMonth()
{
    QFETCH(quint32, lunar);
    QFETCH(QDate, leapDay);
    const quint32 year = lunar / 10000;
    const quint32 month = lunar / 100 % 100;
    const quint32 day = lunar % 100;

    LunarTable table;
    LoadLunarTableFile(SHIPPED_TABLE, table);
    QVERIFY(!table.empty());
    // The fixture's leap day is the one before the next regular month begins, thirty days
    // after the regular month's 29th.
    const quint32 nextMonthFirst = year * 10000 + (month + 1) * 100 + 1;
    QCOMPARE(SolarOf(table, nextMonthFirst).addDays(-1), leapDay);
    QCOMPARE(SolarOf(table, lunar - 1), leapDay.addDays(-30));

    QCOMPARE(SolarOf(table, lunar), QDate()); // no row at all
    QCOMPARE(LeapSolarOf(table, lunar), leapDay); // but the leap month has the day

    // Counted from the regular month's first day, the anniversary falls on that month's last
    // day, its 29th.
    const QDate today = SolarOf(table, year * 10000 + month * 100 + 1);
    QVERIFY(today.isValid());
    const QDate expected = SolarOf(table, lunar - 1);
    const qint32 daysLeft = qint32(today.daysTo(expected));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CDataMgr store(SHIPPED_TABLE, dir.filePath(QStringLiteral("unused.xml")),
                   [today] { return today; });
    DDayItem item;
    item.lunar = true;
    item.month = quint16(month);
    item.day = quint16(day);
    QVERIFY(store.CalcDDay(item));
    const QDate next(item.nextYear, item.nextMonth, item.nextDay);
    QVERIFY2(next != leapDay, "counted onto the leap month's day");
    QCOMPARE(next, expected);
    QCOMPARE(item.daysLeft, daysLeft);
}

QTEST_GUILESS_MAIN(TestLunarTable)
#include "tst_lunartable.moc"
