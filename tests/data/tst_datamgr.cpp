/*
 * Exercises CDataMgr from end to end: counting days to solar, lunar and first-day dates, sorting,
 * filtering, editing by view index or by id, and taking over a plan read ahead on a thread. The
 * counting tests are table driven: a _data slot supplies the rows and the slot of the same name
 * runs CalcDDay on each. Most other tests build a store with MakeStore, which fixes today's date
 * and numbers its files, then fill it through AddItem or a written plan file. One temporary folder
 * is shared by all tests, so file names must not clash between stores.
 */
#include "DataMgr.h"
#include "HeldReadAhead.h"
#include "StoreTitles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

namespace {

// A year of 0 stands for no year: a repeating record still gets a count, while a one-off without a
// year cannot be counted. The casts let rows pass plain ints, including dates that do not exist.
DDayItem Solar(int year, int month, int day, bool repeat = true)
{
    DDayItem item;
    item.year = quint16(year);
    item.month = quint16(month);
    item.day = quint16(day);
    item.repeat = repeat;
    return item;
}

// The year stays 0, so the count has to look the lunar month and day up in the table year by year.
// Tests that count from a first day set the year themselves.
DDayItem Lunar(int month, int day, bool repeat = true)
{
    DDayItem item = Solar(0, month, day, repeat);
    item.lunar = true;
    return item;
}

// The record has no month or day, so counting it gives 9999. That suits tests which look at order,
// text or ids and do not care about dates.
DDayItem Typed(const QString& title, const QString& type, qint32 daysLeft = 0)
{
    DDayItem item;
    item.title = title;
    item.type = type;
    item.daysLeft = daysLeft;
    return item;
}

// Record "r<i>" on January 2 + i, the odd ones 생일, the even ones 기념일.
DDayItem Alternating(int i)
{
    // On a store dated 2026-01-01 the record gets a count of i + 1, so r0, r1, r2 stand in the
    // same order whether added or sorted. Tests can then read a view index as a record number.
    DDayItem item = Solar(0, 1, 2 + i);
    item.title = QStringLiteral("r%1").arg(i);
    item.type = i % 2 ? QStringLiteral("생일") : QStringLiteral("기념일");
    return item;
}

// Loads records "r0", "r1"… through the plan file and gives each its count from `counts` by
// hand, so that sorting is seen apart from counting (adding a record would sort at once).
bool LoadWithCounts(CDataMgr& store, const QList<int>& counts)
{
    std::list<DDayItem> items;
    for (int i = 0; i < counts.size(); ++i)
        items.push_back(Typed(QStringLiteral("r%1").arg(i), QStringLiteral("t")));
    // Nothing here looks at the error's content; the return value alone tells the caller whether
    // the fixture was written.
    PlanSaveError error;
    if (!WritePlanDocument(store.PlanPath(), items, &error) || !store.LoadPlan())
        return false;
    // Relies on the load keeping the file's order, so that index i is still r<i>. GetItem hands
    // out a copy, so the changed count has to be put back with SetItemForTest, which does not
    // sort.
    for (int i = 0; i < counts.size(); ++i) {
        DDayItem item = *store.GetItem(i);
        item.daysLeft = counts[i];
        store.SetItemForTest(i, item);
    }
    return true;
}

} // namespace

// Qt Test runs the private slots by name: initTestCase first, and before a test the slot with the
// same name plus _data, whose rows the test then gets one at a time. Renaming one of such a pair
// without the other cuts the test off from its rows.
class TestDataMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void solarCount_data();
    void solarCount();
    void invalidDateKeepsRecord_data();
    void invalidDateKeepsRecord();

    void lunarCount_data();
    void lunarCount();
    void lunarRealTable_data();
    void lunarRealTable();

    void sortIsStableAndUnsigned();
    void soonestTakesTheFewestDaysLeft();
    void sortMovesEveryRecord();
    void filterAndDelete();
    void removeUnderFilter();
    void readTextsHeldOnce();
    void outOfRangeIndices();
    void getTypes();
    void addUnderFilter();
    void recountFollowsTheDate();
    void idsFollowTheirRecords();
    void readAheadIsTakenOnce();
    void readAheadForOtherFilesIsDropped();
    void aReadAheadStillReadingIsTakenWhenItEnds();
    void countFromFirstDay_data();
    void countFromFirstDay();

private:
    // A store on a fixed date with the given table text and a plan file of its own.
    std::unique_ptr<CDataMgr> MakeStore(QDate today, const QByteArray& table = {});

    // Lives as long as the test object and is removed with it, so the files of one test are still
    // there while later tests run.
    QTemporaryDir dir;
    // Numbers the table and plan files of the stores made so far. It goes up once per MakeStore
    // call, and so once per data row in the table-driven tests that call it.
    int tableCount = 0;
};

// A failure in initTestCase keeps the other tests from running, which is wanted here, as without
// the folder their fixtures could not be written.
void TestDataMgr::initTestCase()
{
    QVERIFY(dir.isValid());
}

std::unique_ptr<CDataMgr> TestDataMgr::MakeStore(QDate today, const QByteArray& table)
{
    // The increment has to come before the plan path is built below, as both names use the same
    // number: the first store gets table1.txt and plan1.xml.
    const QString tablePath = dir.filePath(QStringLiteral("table%1.txt").arg(++tableCount));
    // A null table and an empty one are different cases. Null, the default, writes nothing, so the
    // store is given a path where no file exists; QByteArray("") is not null and leaves an empty
    // file there.
    if (!table.isNull()) {
        QFile file(tablePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
            qFatal("cannot write the table fixture");
    }
    // Each store its own plan file: a file another store saved would be an outside change.
    return std::make_unique<CDataMgr>(tablePath,
                                      dir.filePath(QStringLiteral("plan%1.xml").arg(tableCount)),
                                      [today] { return today; });
}

// Rows for solar dates: repeating ones roll on to their next occurrence, today included, while
// one-offs keep their own date and go negative once it has passed.
void TestDataMgr::solarCount_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<QDate>("next"); // the stored next year/month/day, not the rolled-over date

    const QDate d(2026, 12, 22);
    QTest::newRow("today") << d << Solar(1990, 12, 22) << 0 << QDate(2026, 12, 22);
    QTest::newRow("tomorrow") << d << Solar(1990, 12, 23) << 1 << QDate(2026, 12, 23);
    // A yearly date that passed yesterday moves on to next year: from 2026-12-22 to 2027-12-21 is
    // one day less than a common year, so 364.
    QTest::newRow("yesterday") << d << Solar(1990, 12, 21) << 364 << QDate(2027, 12, 21);
    // The same step over a leap day: 29 February 2028 lies between the two dates, so the count is
    // 366 - 1 = 365.
    QTest::newRow("yesterday, Feb 29 between") << QDate(2027, 12, 22) << Solar(1990, 12, 21)
                                               << 365 << QDate(2028, 12, 21);
    QTest::newRow("year 0 repeating") << d << Solar(0, 1, 1) << 10 << QDate(2027, 1, 1);
    QTest::newRow("new year's eve") << d << Solar(0, 12, 31) << 9 << QDate(2026, 12, 31);
    QTest::newRow("one-off, 10 days past") << d << Solar(2026, 12, 12, false) << -10
                                           << QDate(2026, 12, 12);
    // Ten days to 2027-01-01, then 365 for 2027, 366 for 2028 and 365 for 2029 make 1106.
    QTest::newRow("one-off, future") << d << Solar(2030, 1, 1, false) << 1106 << QDate(2030, 1, 1);
    // The distance is worked out by QDate from the past date to today, which is positive, and then
    // negated, as a past one-off holds a negative count.
    QTest::newRow("one-off, 1851") << d << Solar(1851, 1, 1, false)
                                   << int(QDate(1851, 1, 1).daysTo(d)) * -1 << QDate(1851, 1, 1);
    QTest::newRow("one-off, 1899") << d << Solar(1899, 12, 31, false)
                                   << int(QDate(1899, 12, 31).daysTo(d)) * -1 << QDate(1899, 12, 31);
    // Days have to be counted as calendar days. In a time zone that moves its clocks forward in
    // March these 31 days are an hour short of 31 times 24 hours, and dividing elapsed seconds
    // would give 30.
    QTest::newRow("one-off across DST change") << QDate(2026, 3, 1) << Solar(2026, 4, 1, false)
                                               << 31 << QDate(2026, 4, 1);
}

void TestDataMgr::solarCount()
{
    QFETCH(QDate, today);
    QFETCH(DDayItem, item);
    QFETCH(int, daysLeft);
    QFETCH(QDate, next);

    auto store = MakeStore(today);
    // CalcDDay writes its results into the record it is given, so the checks below read the
    // fetched copy. It also returns true for each of these rows, past one-offs included.
    QVERIFY(store->CalcDDay(item));
    QCOMPARE(item.daysLeft, daysLeft);
    QCOMPARE(QDate(item.nextYear, item.nextMonth, item.nextDay), next);
}

// Rows for dates that are not on the calendar. Days up to 31 roll over into the next month; a
// month outside 1 to 12, a day outside 1 to 31 or a missing one-off year gives 9999, with the
// record's own month and day kept as the next ones.
void TestDataMgr::invalidDateKeepsRecord_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<int>("nextMonth");
    QTest::addColumn<int>("nextDay");

    const QDate d(2026, 2, 20);
    // A day past the month's end is a date that rolls over, not an error; the day it is
    // counted on is the one shown.
    QTest::newRow("Feb 29, common year") << d << Solar(0, 2, 29) << 9 << 3 << 1;
    // February 2026 has 28 days, so the 31st lands three days past its end, on 3 March. From 20
    // February that is 8 + 3 = 11 days.
    QTest::newRow("Feb 31, common year") << d << Solar(0, 2, 31) << 11 << 3 << 3;
    // In 2028 February has 29 days, so the 30th rolls over by one day to 1 March, which is 10 days
    // after 20 February.
    QTest::newRow("Feb 30, leap year") << QDate(2028, 2, 20) << Solar(0, 2, 30) << 10 << 3 << 1;
    QTest::newRow("month 0") << d << Solar(2000, 0, 5) << 9999 << 0 << 5;
    QTest::newRow("month 13") << d << Solar(2000, 13, 5) << 9999 << 13 << 5;
    QTest::newRow("day 0") << d << Solar(2000, 5, 0) << 9999 << 5 << 0;
    QTest::newRow("day 32") << d << Solar(2000, 5, 32) << 9999 << 5 << 32;
    // The same month and day would be countable as a repeating record. Without repeat the year is
    // needed to fix the date, and there is none.
    QTest::newRow("one-off without year") << d << Solar(0, 5, 5, false) << 9999 << 5 << 5;
    QTest::newRow("no attributes at all") << d << DDayItem() << 9999 << 0 << 0;
}

void TestDataMgr::invalidDateKeepsRecord()
{
    QFETCH(QDate, today);
    QFETCH(DDayItem, item);
    QFETCH(int, daysLeft);
    QFETCH(int, nextMonth);
    QFETCH(int, nextDay);

    auto store = MakeStore(today);
    const bool valid = store->CalcDDay(item);
    // The return value and the count must agree: false goes with DDAY_UNKNOWN and true with any
    // other count.
    QCOMPARE(valid, daysLeft != DDAY_UNKNOWN);
    QCOMPARE(item.daysLeft, daysLeft);
    QCOMPARE(int(item.nextMonth), nextMonth);
    QCOMPARE(int(item.nextDay), nextDay);

    // The store keeps it and shows it like any other record.
    store->AddItem(item);
    QCOMPARE(store->GetCount(), 1u);
}

// Rows for lunar dates on a small table whose lines pair a lunar yyyymmdd with the solar day it
// falls on. The gaps, such as no line for 3/1 in 2028, are there on purpose to make the search
// pass over years.
void TestDataMgr::lunarCount_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<int>("daysLeft");

    const QByteArray table = "20250301 20250329\n"
                             "20251215 20260203\n"
                             "20260115 20260303\n"
                             "20260301 20260417\n"
                             "20261215 20270122\n"
                             "20270301 20270407\n"
                             "20270230 20270328\n"
                             "20290301 20290414\n";
    // The next date a lunar record is given when the search finds no day for it. It goes together
    // with a count of 9999 and is not a day to count to.
    const QDate fixed(2029, 12, 30);

    QTest::newRow("this year's key")
        << QDate(2026, 3, 1) << table << Lunar(3, 1) << QDate(2026, 4, 17) << 47;
    // The 2026 line gives 17 April, which is past on 1 May, so the 2027 line is taken: 7 April
    // 2027 is 365 - 24 = 341 days on.
    QTest::newRow("this year's key past: next year's")
        << QDate(2026, 5, 1) << table << Lunar(3, 1) << QDate(2027, 4, 7) << 341;
    // Lunar 12/15 of 2026 falls on 22 January 2027. The search therefore has to begin a lunar year
    // before today's solar year, or this day two days ahead would be passed over.
    QTest::newRow("last lunar year, falls in January")
        << QDate(2027, 1, 20) << table << Lunar(12, 15) << QDate(2027, 1, 22) << 2;
    QTest::newRow("last lunar year, falls in February")
        << QDate(2026, 1, 2) << table << Lunar(12, 15) << QDate(2026, 2, 3) << 32;
    QTest::newRow("a year without the month: the next year that has it")
        << QDate(2026, 1, 1) << table << Lunar(2, 30) << QDate(2027, 3, 28) << 451;
    // After 1 May 2027 the next 3/1 in the table is that of 2029, as 2028 has no line. To 1 May
    // 2029 it is 731 days, leap day included, less 17 to reach 14 April: 714.
    QTest::newRow("missing year skipped within the search")
        << QDate(2027, 5, 1) << table << Lunar(3, 1) << QDate(2029, 4, 14) << 714;
    QTest::newRow("repeat off behaves the same")
        << QDate(2026, 5, 1) << table << Lunar(3, 1, false) << QDate(2027, 4, 7) << 341;
    QTest::newRow("month 0") << QDate(2026, 1, 1) << table << Lunar(0, 1) << fixed << 9999;
    QTest::newRow("day 0") << QDate(2026, 1, 1) << table << Lunar(1, 0) << fixed << 9999;
    // Packed as month * 100 + day, month 0 with day 115 gives the same 0115 as month 1 day 15, and
    // the table has a line for 20260115. The fields must be checked before they are packed into a
    // key.
    QTest::newRow("day 115 is not month 1 day 15")
        << QDate(2026, 1, 1) << table << Lunar(0, 115) << fixed << 9999;
    QTest::newRow("empty table") << QDate(2026, 1, 1) << QByteArray("") << Lunar(3, 1) << fixed
                                 << 9999;
    QTest::newRow("no table file") << QDate(2026, 1, 1) << QByteArray() << Lunar(3, 1) << fixed
                                   << 9999;
    QTest::newRow("past the table") << QDate(2031, 1, 1) << table << Lunar(3, 1) << fixed << 9999;
    // The search ends with the table's last year, not at a fixed 2029.
    const QByteArray longTable = table + "20320301 20320410\n"
                                         "20400101 20400213\n";
    QTest::newRow("a later table reaches past 2029")
        << QDate(2030, 1, 1) << longTable << Lunar(3, 1) << QDate(2032, 4, 10) << 830;
    // The line for 2032 is 10 April, already past on 1 May, and the table's last year, 2040, has a
    // line for 1/1 but none for 3/1. Nothing is left to find, so the result is the fixed date and
    // 9999.
    QTest::newRow("a year missing before the table's last is skipped")
        << QDate(2032, 5, 1) << longTable << Lunar(3, 1) << fixed << 9999;
    // The line is found but its solar side has month 13, so the record keeps its own month and
    // day. QDate has no year 0, which makes the expected date invalid, and that is how the row
    // tells lunarCount to take its other branch.
    QTest::newRow("table row that is no date")
        << QDate(2026, 1, 1) << QByteArray("20260101 20261340\n") << Lunar(1, 1)
        << QDate(0, 1, 1) << 9999;
}

void TestDataMgr::lunarCount()
{
    QFETCH(QDate, today);
    QFETCH(QByteArray, table);
    QFETCH(DDayItem, item);
    QFETCH(QDate, next);
    QFETCH(int, daysLeft);

    auto store = MakeStore(today, table);
    store->CalcDDay(item);
    QCOMPARE(item.daysLeft, daysLeft);
    // An invalid expected date means the record keeps its own date, so the month and day are
    // compared apart from the year.
    if (next.isValid())
        QCOMPARE(QDate(item.nextYear, item.nextMonth, item.nextDay), next);
    else // kept with its own month and day
        QCOMPARE(std::pair(int(item.nextMonth), int(item.nextDay)), std::pair(1, 1));
}

// Rows on the table the program ships, mainly for leap months. The leap column is what the record
// asks for and inLeap is whether the day found lies in a leap month; the two differ when a leap
// record falls back to the regular month.
void TestDataMgr::lunarRealTable_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<bool>("inLeap");

    QTest::newRow("seollal 2026") << QDate(2026, 1, 1) << 1 << 1 << QDate(2026, 2, 17) << false
                                  << false;
    QTest::newRow("chuseok 2026") << QDate(2026, 1, 1) << 8 << 15 << QDate(2026, 9, 25) << false
                                  << false;
    QTest::newRow("lunar 6/1 2025, not its leap month")
        << QDate(2025, 6, 1) << 6 << 1 << QDate(2025, 6, 25) << false << false;
    // This is the day before the lunar new year of 17 February 2026, so on 1 February the lunar
    // year to look in is still 2025.
    QTest::newRow("lunar 12/29 2025 in February 2026")
        << QDate(2026, 2, 1) << 12 << 29 << QDate(2026, 2, 16) << false << false;
    // 2025 has a leap sixth month (29 days); 2023 a leap second; 2026 none.
    QTest::newRow("leap 6/10 in a year that has that leap month")
        << QDate(2025, 7, 5) << 6 << 10 << QDate(2025, 8, 3) << true << true;
    // The leap sixth month's 10th was 3 August 2025, yesterday. As 2026 has no leap month, the
    // record falls on the regular 6/10 there and inLeap becomes false.
    QTest::newRow("leap 6/10, the leap month passed: next year's regular 6/10")
        << QDate(2025, 8, 4) << 6 << 10 << QDate(2026, 7, 23) << true << false;
    QTest::newRow("leap 6/10 before the regular month of a leap year: the leap day")
        << QDate(2025, 6, 1) << 6 << 10 << QDate(2025, 8, 3) << true << true;
    QTest::newRow("regular 6/10 is never the leap day")
        << QDate(2025, 7, 5) << 6 << 10 << QDate(2026, 7, 23) << false << false;
    QTest::newRow("leap 2/10 of 2023") << QDate(2023, 3, 15) << 2 << 10 << QDate(2023, 3, 31)
                                       << true << true;
    // The leap month runs from 25 July to 22 August 2025. A 30th does not exist in it, so its last
    // day stands in and still counts as a day in the leap month.
    QTest::newRow("leap 6/30: the leap month of 2025 has 29 days, its 29th")
        << QDate(2025, 7, 20) << 6 << 30 << QDate(2025, 8, 22) << true << true;
}

void TestDataMgr::lunarRealTable()
{
    QFETCH(QDate, today);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, next);

    // Built directly because MakeStore would put a table of its own in place of the shipped one.
    // The plan path only fills the parameter: this test neither loads nor saves.
    CDataMgr store(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"),
                   dir.filePath(QStringLiteral("unused.xml")), [today] { return today; });
    QFETCH(bool, leap);
    QFETCH(bool, inLeap);
    DDayItem item = Lunar(month, day);
    item.leap = leap;
    store.CalcDDay(item);
    QCOMPARE(QDate(item.nextYear, item.nextMonth, item.nextDay), next);
    QCOMPARE(item.daysLeft, int(today.daysTo(next)));
    QCOMPARE(item.nextInLeap, inLeap);
}

// Counts compare as unsigned, which puts past days behind everything else: -30 becomes 4294967266
// and -1 becomes 4294967295, both above 9999. Among the past ones the longest past comes first,
// and the two fives keep their order, r0 before r5.
void TestDataMgr::sortIsStableAndUnsigned()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    // Counts are set by hand: sorting must not recount.
    QVERIFY(LoadWithCounts(*store, {5, -1, 0, 9999, -30, 5}));
    store->SortByDays();
    QCOMPARE(Titles(*store), (QStringList{"r2", "r0", "r5", "r3", "r4", "r1"}));
}

void TestDataMgr::soonestTakesTheFewestDaysLeft()
{
    // In the store's order, not sorted: the few asked for are picked from every record.
    auto store = MakeStore(QDate(2026, 1, 1));
    QVERIFY(LoadWithCounts(*store, {5, -1, 3, 9999, 0, 3, 2}));
    // The caller's condition decides which records qualify. This one leaves out r1, which is past,
    // and r3, which cannot be counted, so five of the seven remain.
    const auto comesRound = [](const DDayItem& r) { return r.daysLeft >= 0 && r.daysLeft != 9999; };
    const auto titles = [](const std::vector<DDayItem>& records) {
        QStringList out;
        for (const DDayItem& record : records)
            out << record.title + u':' + QString::number(record.daysLeft);
        return out;
    };
    // The result is in order of count, and the equal counts of r2 and r5 stay in store order.
    QCOMPARE(titles(store->Soonest(4, comesRound)), (QStringList{"r4:0", "r6:2", "r2:3", "r5:3"}));
    // Asking for more than qualify gives the ones there are, five here, with no padding.
    QCOMPARE(titles(store->Soonest(9, comesRound)).size(), 5);
    QVERIFY(store->Soonest(0, comesRound).empty());
    // Under a filter too, every category is looked at.
    store->SetFilter(true, QStringLiteral("none"));
    QCOMPARE(titles(store->Soonest(1, comesRound)), (QStringList{"r4:0"}));
}

void TestDataMgr::sortMovesEveryRecord()
{
    // Counts in an order that takes several rounds of moves (cycles of two, three and more,
    // records already in place, equal counts) to sort; each record keeps its own id.
    auto store = MakeStore(QDate(2026, 1, 1));
    const QList<int> counts = {7, 3, 3, -2, 0, 9, 1, 7, 0, 5, -2, 2, 11, 4, 9999, 3};
    QVERIFY(LoadWithCounts(*store, counts));
    // Taken before the sort, by title, so that the check after it can tell whether an id travelled
    // with its record or stayed behind at its old index.
    QHash<QString, quint32> ids;
    for (int i = 0; i < counts.size(); ++i)
        ids.insert(store->GetItem(i)->title, store->IdAt(i));
    QList<int> expected(counts.size());
    std::iota(expected.begin(), expected.end(), 0);
    // The expected order comes from the standard library's stable sort over indices, with the
    // counts compared as unsigned. It starts with the two zeros, r4 and r8, and ends with 9999 at
    // r14 and then the two -2 records, r3 and r10.
    std::stable_sort(expected.begin(), expected.end(),
                     [&counts](int a, int b) { return quint32(counts[a]) < quint32(counts[b]); });
    QStringList titles;
    for (const int i : expected)
        titles << QStringLiteral("r%1").arg(i);

    store->SortByDays();
    QCOMPARE(Titles(*store), titles);
    for (int i = 0; i < counts.size(); ++i)
        QCOMPARE(store->IdAt(i), ids.value(store->GetItem(i)->title));
    store->SortByDays(); // sorted already: nothing moves
    QCOMPARE(Titles(*store), titles);
}

void TestDataMgr::filterAndDelete()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    for (int i = 0; i < 5; ++i) {
        DDayItem item = Alternating(i);
        store->AddItem(item);
    }
    QCOMPARE(Titles(*store), (QStringList{"r0", "r1", "r2", "r3", "r4"}));

    store->SetFilter(true, QStringLiteral("생일"));
    QCOMPARE(Titles(*store), (QStringList{"r1", "r3"}));
    QVERIFY(store->FilterOn());
    QCOMPARE(store->FilterText(), QStringLiteral("생일"));

    store->SetFilter(true, QStringLiteral("생일 ")); // exact comparison, no trimming
    QCOMPARE(store->GetCount(), 0u);

    // Switching the filter off ignores the text handed in: FilterText reads ALL_TYPES afterwards
    // and all five records are back in view.
    store->SetFilter(false, QStringLiteral("생일"));
    QVERIFY(!store->FilterOn());
    QCOMPARE(store->FilterText(), ALL_TYPES);
    QCOMPARE(store->GetCount(), 5u);

    QVERIFY(store->DeleteItem(2));
    QCOMPARE(Titles(*store), (QStringList{"r0", "r1", "r3", "r4"}));

    // Editing in place changes neither position nor view until the next sort.
    DDayItem later = *store->GetItem(0);
    later.daysLeft = 100;
    store->SetItemForTest(0, later);
    QCOMPARE(Titles(*store), (QStringList{"r0", "r1", "r3", "r4"}));
    // r0 now has 100 days against 2, 4 and 5 for the others, so it moves to the end, and only at
    // this call.
    store->SortByDays();
    QCOMPARE(Titles(*store), (QStringList{"r1", "r3", "r4", "r0"}));
}

// Removal by id and by view index must both keep the view in step with the records behind it,
// whether or not the removed one is shown.
void TestDataMgr::removeUnderFilter()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    QList<quint32> ids;
    for (int i = 0; i < 6; ++i) {
        DDayItem item = Alternating(i);
        store->AddItem(item);
        // AddItem writes the new id into the caller's record, which is what makes it readable
        // here.
        ids << item.id;
    }
    store->SetFilter(true, QStringLiteral("생일"));
    QCOMPARE(Titles(*store), (QStringList{"r1", "r3", "r5"}));

    QVERIFY(store->RemoveItem(ids[0])); // not shown: the view stays as it is
    QCOMPARE(Titles(*store), (QStringList{"r1", "r3", "r5"}));
    // Index 1 counts in the view, where it is r3. Among all records left after r0 has gone, index
    // 1 would be r2, so this shows that the index is translated before anything is removed.
    QVERIFY(store->DeleteItem(1));
    QCOMPARE(Titles(*store), (QStringList{"r1", "r5"}));
    QCOMPARE(store->IndexOf(ids[1]), 0);
    QCOMPARE(store->IndexOf(ids[5]), 1);
    QCOMPARE(store->IndexOf(ids[3]), -1);
    QCOMPARE(store->IndexOf(ids[2]), -1); // held, only not shown
    QCOMPARE(store->FindItem(ids[4])->title, QStringLiteral("r4"));

    store->SetFilter(false, {});
    QCOMPARE(Titles(*store), (QStringList{"r1", "r2", "r4", "r5"}));
    // With the filter off the view is r1, r2, r4, r5, so r4, found by id but not by index a moment
    // ago, is now at 2.
    QCOMPARE(store->IndexOf(ids[4]), 2);
}

void TestDataMgr::readTextsHeldOnce()
{
    // A store of many records holds each category's text once.
    auto store = MakeStore(QDate(2026, 1, 1));
    std::list<DDayItem> items;
    for (int i = 0; i < 6; ++i) {
        DDayItem item = Typed(QStringLiteral("어머니 생신 %1").arg(i),
                              i % 2 ? QStringLiteral("생일") : QStringLiteral("제사"));
        item.memo = QStringLiteral("저녁 예약하기");
        items.push_back(item);
    }
    PlanSaveError error;
    // The records go through the file so that the texts compared are those the reader made, not
    // the string literals above, which share their data anyway.
    QVERIFY(WritePlanDocument(store->PlanPath(), items, &error));
    QVERIFY(store->LoadPlan());
    QCOMPARE(store->GetCount(), 6u);
    QHash<QString, const QChar*> texts;
    for (int i = 0; i < 6; ++i) {
        const std::optional<DDayItem> item = store->GetItem(i);
        // The first time a category is seen the default is its own pointer, so the comparison
        // holds trivially; from then on it must match the one remembered. Copies of a QString
        // share their data, and constData does not detach, so equal pointers mean one text held
        // once.
        const QChar* held = texts.value(item->type, item->type.constData());
        QCOMPARE(item->type.constData(), held);
        texts.insert(item->type, held);
    }
    QCOMPARE(texts.size(), 2);
}

// The empty store, one past the end and a negative index are all answered with an empty optional
// or false, and a failed delete leaves the count as it was.
void TestDataMgr::outOfRangeIndices()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    QVERIFY(!store->GetItem(0));
    QVERIFY(!store->DeleteItem(0));
    DDayItem item = Solar(0, 3, 3);
    store->AddItem(item);
    QVERIFY(store->GetItem(0));
    QVERIFY(!store->GetItem(1));
    QVERIFY(!store->GetItem(-1));
    QVERIFY(!store->DeleteItem(1));
    QVERIFY(!store->DeleteItem(-1));
    QCOMPARE(store->GetCount(), 1u);
}

void TestDataMgr::getTypes()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    std::set<QString> types{QStringLiteral("kept")};
    // GetTypes adds to the set it is given without clearing it, so "kept" survives both calls and
    // an empty store adds nothing.
    store->GetTypes(types);
    QCOMPARE(types.size(), size_t(1));

    // The list holds one category twice and one empty text. The set takes the repeated one once
    // and keeps the empty one as a category of its own.
    for (const char* type : {"생일", "기념일", "생일", "Z", ""}) {
        DDayItem item = Solar(0, 1, 1);
        item.type = QString::fromUtf8(type);
        store->AddItem(item);
    }
    store->GetTypes(types);
    const std::set<QString> expected{QString(), QStringLiteral("Z"), QStringLiteral("kept"),
                                     QStringLiteral("기념일"), QStringLiteral("생일")};
    QCOMPARE(types, expected);

    store->SetFilter(true, QString()); // only the record with no category
    QCOMPARE(store->GetCount(), 1u);
}

// A record added outside the filtered category is counted and kept but not shown; it appears when
// the filter goes off.
void TestDataMgr::addUnderFilter()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    store->SetFilter(true, QStringLiteral("생일"));
    DDayItem item = Solar(0, 5, 5);
    item.type = QStringLiteral("기념일");
    store->AddItem(item);
    // From 1 January to 5 May 2026: 31 + 28 + 31 + 30 + 4 = 124.
    QCOMPARE(item.daysLeft, 124); // the caller's record is counted too
    QCOMPARE(store->GetCount(), 0u);
    QVERIFY(store->SavePlan());
    store->SetFilter(false, {});
    QCOMPARE(store->GetCount(), 1u);
}

void TestDataMgr::recountFollowsTheDate()
{
    // Captured by reference in the store's date function, so changing it moves the store's today.
    // It is declared before the store so that it outlives it.
    QDate today(2026, 12, 22);
    CDataMgr store(dir.filePath(QStringLiteral("none.txt")), dir.filePath(QStringLiteral("p.xml")),
                   [&today] { return today; });
    DDayItem tomorrow = Solar(0, 12, 23);
    tomorrow.title = QStringLiteral("tomorrow");
    DDayItem later = Solar(0, 12, 25);
    later.title = QStringLiteral("later");
    store.AddItem(later);
    store.AddItem(tomorrow);
    QCOMPARE(Titles(store), (QStringList{"tomorrow", "later"}));

    today = today.addDays(2);
    // The store does not notice the new date by itself; this asks for it again, recounts and
    // sorts. On 24 December the record of the 23rd has passed and gets 364 days to next year's,
    // while the one of the 25th has 1.
    store.RecountAll();
    QCOMPARE(Titles(store), (QStringList{"later", "tomorrow"}));
    QCOMPARE(store.GetItem(0)->daysLeft, 1);
    QCOMPARE(store.GetItem(1)->daysLeft, 364);
}

void TestDataMgr::idsFollowTheirRecords()
{
    auto store = MakeStore(QDate(2026, 1, 1));
    for (int i = 0; i < 4; ++i) {
        DDayItem item = Alternating(i);
        store->AddItem(item);
        QVERIFY(item.id != 0); // the caller learns the new record's id
    }
    const quint32 r1 = store->IdAt(1);
    const quint32 r2 = store->IdAt(2);
    QVERIFY(r1 != 0 && r2 != 0 && r1 != r2);
    // An index outside the view gives 0, which no record has as its id.
    QCOMPARE(store->IdAt(4), 0u);
    QCOMPARE(store->IdAt(-1), 0u);

    // Filtering and sorting move records in the view; the ids stay with them.
    store->SetFilter(true, QStringLiteral("생일"));
    QCOMPARE(store->IndexOf(r1), 0);
    QCOMPARE(store->IndexOf(r2), -1); // held, only not in the view
    QCOMPARE(store->FindItem(r2)->title, QStringLiteral("r2"));

    DDayItem changed = Solar(0, 12, 31);
    changed.title = QStringLiteral("r2 changed");
    changed.type = QStringLiteral("기념일");
    changed.id = 12345; // a stale id in the value is not taken over
    QVERIFY(store->UpdateItem(r2, changed));
    const std::optional<DDayItem> updated = store->FindItem(r2);
    QCOMPARE(updated->title, QStringLiteral("r2 changed"));
    QCOMPARE(updated->id, r2);
    QCOMPARE(updated->daysLeft, 364); // counted
    QVERIFY(!store->FindItem(12345));

    QVERIFY(store->RemoveItem(r1));
    QCOMPARE(store->GetCount(), 1u); // "r3" is the other 생일
    QVERIFY(!store->RemoveItem(r1));
    QVERIFY(!store->UpdateItem(r1, changed)); // gone: nothing else is written over
    QVERIFY(!store->FindItem(0));
    store->SetFilter(false, {});
    // The changed record has 364 days against 4 for r3, yet still stands before it: UpdateItem
    // counts the record anew but leaves its place to the next sort.
    QCOMPARE(Titles(*store), (QStringList{"r0", "r2 changed", "r3"}));

    // A re-read gives every record a fresh id no earlier record had.
    QVERIFY(store->SavePlan());
    QVERIFY(store->LoadPlan());
    std::set<quint32> ids;
    for (int i = 0; i < int(store->GetCount()); ++i)
        ids.insert(store->IdAt(i));
    QCOMPARE(ids.size(), size_t(3));
    // r1 was removed before the save and r2 was saved; neither id may come back, so an id held
    // from before a re-read cannot point at a different record.
    QVERIFY(!ids.count(0) && !ids.count(r1) && !ids.count(r2));
}

namespace {

// Writes a plan of dateless records with one shared category, for the tests that replace a plan
// file behind a store's back.
bool WriteTitles(const QString& path, const QStringList& titles)
{
    std::list<DDayItem> items;
    for (const QString& title : titles)
        items.push_back(Typed(title, QStringLiteral("t")));
    PlanSaveError error;
    return WritePlanDocument(path, items, &error);
}

} // namespace

// The first LoadPlan uses what was read ahead, even though the file has changed since; the second
// reads the file itself. The table file named here is not written, as the records have no dates to
// place.
void TestDataMgr::readAheadIsTakenOnce()
{
    const QString table = dir.filePath(QStringLiteral("ahead-table.txt"));
    const QString plan = dir.filePath(QStringLiteral("ahead.xml"));
    QVERIFY(WriteTitles(plan, {"r0", "r1"}));
    CPlanDisk::ReadAhead(table, plan);
    // Made on the same files and the local date: it takes the read.
    CDataMgr store(table, plan);
    // The file may be rewritten only after the read has ended. Otherwise the thread could read the
    // new content, and the check for r0 and r1 would depend on timing.
    QVERIFY(WaitForReadAheadEnd());
    QVERIFY(WriteTitles(plan, {"changed"}));
    QVERIFY(store.LoadPlan());
    QCOMPARE(Titles(store), (QStringList{"r0", "r1"}));
    QCOMPARE(store.Disk().ReadStatus(), PlanReadStatus::Complete);
    QVERIFY(store.IdAt(0) != 0 && store.IdAt(1) != 0 && store.IdAt(0) != store.IdAt(1));
    // A record added after gets an id that none of those read has.
    DDayItem added = Typed(QStringLiteral("added"), QStringLiteral("t"));
    store.AddItem(added);
    const std::set<quint32> ids{store.IdAt(0), store.IdAt(1), store.IdAt(2)};
    QCOMPARE(ids.size(), size_t(3));
    // Takes the added record out again by the id AddItem gave it, leaving the store with just the
    // records that were read.
    QVERIFY(store.RemoveItem(added.id));
    // As read before the change: the change is one the store has still to follow.
    QVERIFY(store.Disk().ChangedOnDisk());
    QVERIFY(store.LoadPlan());
    QCOMPARE(Titles(store), QStringList{"changed"});
    QVERIFY(!store.Disk().ChangedOnDisk());
}

// A read ahead fits only a store on the same files. Once a store on other files has loaded, it
// must be gone, or the later store on the first plan would show its old content.
void TestDataMgr::readAheadForOtherFilesIsDropped()
{
    const QString table = dir.filePath(QStringLiteral("ahead-table.txt"));
    const QString plan = dir.filePath(QStringLiteral("dropped.xml"));
    const QString other = dir.filePath(QStringLiteral("other.xml"));
    QVERIFY(WriteTitles(plan, {"read ahead"}));
    QVERIFY(WriteTitles(other, {"other"}));
    CPlanDisk::ReadAhead(table, plan);
    CDataMgr first(table, other);
    QVERIFY(first.LoadPlan());
    QCOMPARE(Titles(first), QStringList{"other"});
    // Nothing is left for a later store on the first files: it reads them as they are now.
    QVERIFY(WriteTitles(plan, {"as it is now"}));
    CDataMgr later(table, plan);
    QVERIFY(later.LoadPlan());
    QCOMPARE(Titles(later), QStringList{"as it is now"});
}

// Follows a read that is held on its thread until Release: the store can be made meanwhile, those
// waiting are told from the event loop once it ends, and the store then loads what was read.
void TestDataMgr::aReadAheadStillReadingIsTakenWhenItEnds()
{
    const QString table = QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt");
    const QString plan = dir.filePath(QStringLiteral("held.xml"));
    DDayItem newYear = Lunar(1, 1);
    newYear.title = QStringLiteral("설날");
    PlanSaveError error;
    QVERIFY(WritePlanDocument(plan, std::vector<DDayItem>{newYear}, &error));
    HeldReadAhead held(table, plan);
    // Made while the read is held: it waits for nothing until it reads.
    CDataMgr store(table, plan);
    QVERIFY(store.Disk().WaitsForReadAhead());
    QObject receiver;
    int told = 0;
    bool goneTold = false;
    CPlanDisk::WhenReadAheadEnds(&receiver, [&told] { ++told; });
    {
        // The receiver is destroyed while the read is still held, so its callback must be dropped.
        // The flag lives outside the block, so that a call made all the same would be seen and
        // would not write to a dead variable.
        QObject gone;
        CPlanDisk::WhenReadAheadEnds(&gone, [&goneTold] { goneTold = true; });
    }
    // Gives a callback queued too early the chance to run, so that the zero checked next means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(told, 0);

    held.Release();
    // Keeps the event loop running until the callback arrives. Release only lets the thread go on,
    // so the count need not have changed when it returns.
    QTRY_COMPARE(told, 1);
    QVERIFY(!goneTold);
    QVERIFY(!store.Disk().WaitsForReadAhead());
    QVERIFY(store.LoadPlan());
    QCOMPARE(Titles(store), QStringList{"설날"});
    // Counted with the table read ahead, as a store that reads the files itself counts it.
    CDataMgr own(table, plan, [] { return QDate::currentDate(); });
    QVERIFY(own.LoadPlan());
    const DDayItem taken = *store.GetItem(0);
    const DDayItem read = *own.GetItem(0);
    // Without this check two records that both found no lunar day would carry the same fixed next
    // date, and the comparison below would pass.
    QVERIFY(taken.daysLeft != DDAY_UNKNOWN);
    QCOMPARE(QDate(taken.nextYear, taken.nextMonth, taken.nextDay),
             QDate(read.nextYear, read.nextMonth, read.nextDay));

    // Asked once it has ended: told from the event loop all the same.
    CPlanDisk::WhenReadAheadEnds(&receiver, [&told] { ++told; });
    // Still 1 straight after the call: the callback is queued even though the read is over, so a
    // caller is not re-entered from inside WhenReadAheadEnds.
    QCOMPARE(told, 1);
    QTRY_COMPARE(told, 2);
}

// Rows for records that count from a first day. Up gives the days since it as a negative count;
// Milestone gives the days to the nearer of the next hundredth day and the next yearly return.
void TestDataMgr::countFromFirstDay_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<int>("milestone"); // 0: none; 1 the first day; > 1 days; < 0 years
    QTest::addColumn<bool>("inLeap");   // "윤" before the stored lunar date
    const QDate today(2026, 12, 22);
    const auto up = [](DDayItem item) { item.count = CountMode::Up; return item; };
    const auto mark = [](DDayItem item) { item.count = CountMode::Milestone; return item; };
    DDayItem lunar = Lunar(3, 1);
    // Lunar leaves the year at 0, but a first day needs one: the table is looked up for exactly
    // this lunar year, here giving 29 March 2025.
    lunar.year = 2025;

    QTest::newRow("up: days since, its own date shown")
        << today << up(Solar(2026, 12, 1)) << QDate(2026, 12, 1) << -21 << 0 << false;
    QTest::newRow("up: on the day (day 1)") << today << up(Solar(2026, 12, 22)) << today << 0 << 0 << false;
    QTest::newRow("up: a date still to come counts down")
        << today << up(Solar(2027, 1, 1)) << QDate(2027, 1, 1) << 10 << 0 << false;
    QTest::newRow("up: repeat off changes nothing")
        << today << up(Solar(2026, 12, 1, false)) << QDate(2026, 12, 1) << -21 << 0 << false;
    QTest::newRow("up: a lunar date placed by the table")
        << QDate(2025, 4, 1) << up(lunar) << QDate(2025, 3, 29) << -3 << 0 << false;
    QTest::newRow("up: Feb 30 rolls over")
        << QDate(2025, 3, 10) << up(Solar(2025, 2, 30)) << QDate(2025, 3, 2) << -8 << 0 << false;

    QTest::newRow("milestone: the date is day 1, so 100일 is 99 days on")
        << today << mark(Solar(2026, 12, 1)) << QDate(2027, 3, 10) << 78 << 100 << false;
    QTest::newRow("milestone: on the 100th day")
        << QDate(2027, 3, 10) << mark(Solar(2026, 12, 1)) << QDate(2027, 3, 10) << 0 << 100 << false;
    // The 200th day is 199 days after 1 December 2026, which is 18 June 2027, and that is 99 days
    // from 11 March.
    QTest::newRow("milestone: the day after it, the next hundred")
        << QDate(2027, 3, 11) << mark(Solar(2026, 12, 1)) << QDate(2027, 6, 18) << 99 << 200 << false;
    // The 400th day would be 28 January 2027, so the first yearly return on 25 December 2026 comes
    // sooner and is the one shown.
    QTest::newRow("milestone: a year before the next hundred")
        << today << mark(Solar(2025, 12, 25)) << QDate(2026, 12, 25) << 3 << -1 << false;
    QTest::newRow("milestone: 29 February's first year rolls to 1 March")
        << QDate(2025, 2, 20) << mark(Solar(2024, 2, 29)) << QDate(2025, 3, 1) << 9 << -1 << false;
    // From 2000-01-01 to 2095-01-01 is 95 * 365 + 24 leap days = 34699 days, which makes it day
    // 34700, a full hundred, as well as the 95th return.
    QTest::newRow("milestone: both on one day, the year wins")
        << QDate(2095, 1, 1) << mark(Solar(2000, 1, 1)) << QDate(2095, 1, 1) << 0 << -95 << false;
    QTest::newRow("milestone: thousands of days")
        << today << mark(Solar(2000, 1, 1)) << QDate(2027, 1, 1) << 10 << -27 << false;
    QTest::newRow("milestone: a start still to come is counted down to")
        << today << mark(Solar(2027, 1, 1)) << QDate(2027, 1, 1) << 10 << 1 << false;
    QTest::newRow("milestone: on the first day, day 1")
        << QDate(2027, 1, 1) << mark(Solar(2027, 1, 1)) << QDate(2027, 1, 1) << 0 << 1 << false;
    QTest::newRow("milestone: the day after the first day, 100일")
        << QDate(2027, 1, 2) << mark(Solar(2027, 1, 1)) << QDate(2027, 4, 10) << 98 << 100 << false;
    QTest::newRow("milestone: lunar first day")
        << QDate(2025, 4, 1) << mark(lunar) << QDate(2025, 7, 6) << 96 << 100 << false;

    DDayItem leapDay = Lunar(6, 10);
    leapDay.year = 2025;
    leapDay.leap = true;
    QTest::newRow("up: a first day in the leap month")
        << QDate(2025, 8, 10) << up(leapDay) << QDate(2025, 8, 3) << -7 << 0 << true;
    // The 100th day is 99 days after 3 August, 10 November 2025. The flag tells of the first day's
    // leap month, not of where the milestone falls.
    QTest::newRow("milestone: a first day in the leap month")
        << QDate(2025, 8, 10) << mark(leapDay) << QDate(2025, 11, 10) << 92 << 100 << true;
    // The rows above hold copies, since the lambdas take the record by value, so clearing the flag
    // here affects only the row that follows.
    leapDay.leap = false;
    QTest::newRow("up: the regular month's day of that year")
        << QDate(2025, 8, 10) << up(leapDay) << QDate(2025, 7, 4) << -37 << 0 << false;

    QTest::newRow("no year: own date, not countable")
        << today << mark(Solar(0, 5, 5)) << QDate() << 9999 << 0 << false;
    QTest::newRow("lunar date the table lacks")
        << today << up(Lunar(3, 1)) << QDate() << 9999 << 0 << false;
    QTest::newRow("no date at all") << today << up(Solar(2026, 13, 1)) << QDate() << 9999 << 0 << false;
}

void TestDataMgr::countFromFirstDay()
{
    QFETCH(QDate, today);
    QFETCH(DDayItem, item);
    QFETCH(QDate, next);
    QFETCH(int, daysLeft);
    QFETCH(int, milestone);
    QFETCH(bool, inLeap);

    // The L between the two dates marks the line of a leap month. Lunar 6/10 of 2025 thus has two
    // lines, 4 July for the regular month and 3 August for the leap one, and the record's leap
    // flag chooses between them.
    auto store = MakeStore(today, "20250301 20250329\n20250610 20250704\n20250610L20250803\n");
    // Kept from before CalcDDay changes the item, to compare the next date with the record's own
    // where no date could be placed.
    const DDayItem record = item;
    QCOMPARE(store->CalcDDay(item), daysLeft != DDAY_UNKNOWN);
    QCOMPARE(item.daysLeft, daysLeft);
    if (next.isValid()) {
        QCOMPARE(QDate(item.nextYear, item.nextMonth, item.nextDay), next);
    } else { // kept with its own date
        QCOMPARE(item.nextYear, record.year);
        QCOMPARE(item.nextMonth, record.month);
    }
    // The record holds the size of the milestone without a sign and tells years from days by
    // nextKind. The expected -27 is therefore compared as 27 here and as CountKind::Years below.
    QCOMPARE(item.milestone, quint16(qAbs(milestone)));
    const CountKind kind = milestone < 0                    ? CountKind::Years
                           : milestone == 1                 ? CountKind::FirstDay
                           : milestone > 1                  ? CountKind::Hundreds
                           : item.count == CountMode::Up    ? CountKind::CountUp
                                                            : CountKind::DaysLeft;
    // The kind is compared only for records that could be counted; for the others the test asks
    // nothing of it.
    if (daysLeft != DDAY_UNKNOWN)
        QCOMPARE(item.nextKind, kind);
    QCOMPARE(item.nextInLeap, inLeap);
}

// Runs on a QCoreApplication without a display. The application object is needed all the same, as
// the read-ahead tests wait for callbacks from its event loop.
QTEST_GUILESS_MAIN(TestDataMgr)
#include "tst_datamgr.moc"
