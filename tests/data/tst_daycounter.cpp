/*
 * Checks how DayCounter turns a stored date into days on the shipped lunar table. Each test is fed
 * by its _data method: Qt Test runs the test body once per row, and QFETCH picks the columns by
 * name. The counter is loaded in initTestCase, which Qt Test runs first, and all rows share it
 * afterwards. One test follows lunar dates that come every year, the other dates that come once,
 * and both compare Count, which also looks back, with NextOn, which only looks forward.
 */
#include "AlarmRecords.h"
#include "DayCounter.h"

#include <QtTest>

Q_DECLARE_METATYPE(DDayItem)

namespace {

DDayItem LunarDay(int month, int day, bool leap = false)
{
    DDayItem item;
    item.month = quint16(month);
    item.day = quint16(day);
    item.lunar = true;
    item.leap = leap;
    return item;
}

} // namespace

class TestDayCounter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lunarThirtieth_data();
    void lunarThirtieth();
    void onceComesOnce_data();
    void onceComesOnce();

private:
    DayCounter counter;
};

void TestDayCounter::initTestCase()
{
    counter = ShippedCounter();
    QVERIFY(!counter.Table().empty());
}

void TestDayCounter::lunarThirtieth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<bool>("inLeap");

    // On the shipped table: the first month has no 30th in 2027 and 2028, the eighth none in
    // 2027, the twelfth none in 2028; the leap fifth month of 2028 has 29 days.
    QTest::newRow("a 30th that the year has") << QDate(2026, 1, 1) << LunarDay(1, 30)
                                              << QDate(2026, 3, 18) << false;
    QTest::newRow("1/30 in 2027: its 29th") << QDate(2026, 12, 26) << LunarDay(1, 30)
                                            << QDate(2027, 3, 7) << false;
    QTest::newRow("1/30 in 2028: its 29th again") << QDate(2027, 3, 8) << LunarDay(1, 30)
                                                  << QDate(2028, 2, 24) << false;
    QTest::newRow("1/30 in 2029: the 30th is back") << QDate(2028, 2, 25) << LunarDay(1, 30)
                                                    << QDate(2029, 3, 14) << false;
    QTest::newRow("8/30 in 2027") << QDate(2027, 1, 1) << LunarDay(8, 30) << QDate(2027, 9, 29)
                                  << false;
    // The twelfth month of lunar year 2028 ends in February 2029, so a count from 2029-01-01 has
    // to look at the lunar year before the solar one.
    QTest::newRow("12/30 of 2028, in the next solar year")
        << QDate(2029, 1, 1) << LunarDay(12, 30) << QDate(2029, 2, 12) << false;
    QTest::newRow("leap 5/30 in 2028: the leap month's 29th")
        << QDate(2028, 6, 23) << LunarDay(5, 30, true) << QDate(2028, 7, 21) << true;
    QTest::newRow("regular 5/30 in 2028 has its 30th") << QDate(2028, 6, 1) << LunarDay(5, 30)
                                                      << QDate(2028, 6, 22) << false;
}

// A lunar 30th comes every year: on the 29th in a year whose month has no 30th.
void TestDayCounter::lunarThirtieth()
{
    QFETCH(QDate, today);
    QFETCH(DDayItem, item);
    QFETCH(QDate, next);
    QFETCH(bool, inLeap);

    const Occurrence counted = counter.Count(item, today);
    QCOMPARE(counted.status, Occurrence::Status::Counted);
    QCOMPARE(counted.date, next);
    // The count is positive for a day to come: from 2026-12-26 to 2027-03-07 it is 71.
    QCOMPARE(counted.days, qint32(today.daysTo(next)));
    QCOMPARE(counted.inLeap, inLeap);
    QCOMPARE(counter.NextOn(item, today), std::optional<QDate>(next));
}

void TestDayCounter::onceComesOnce_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("day");

    DDayItem oneOff;
    oneOff.year = 2027;
    oneOff.month = 2;
    oneOff.day = 29; // rolls over to 3/1
    oneOff.repeat = false;
    QTest::newRow("one-off") << oneOff << QDate(2027, 3, 1);
    // The leap sixth month of 2025 starts on 7/25, so its 10th is 8/3.
    DDayItem up = LunarDay(6, 10, true);
    up.year = 2025;
    up.count = CountMode::Up;
    QTest::newRow("counting up from a leap-month first day") << up << QDate(2025, 8, 3);
}

// What comes once is its own day, counted from before and after it; only before it is it
// still to come.
void TestDayCounter::onceComesOnce()
{
    QFETCH(DDayItem, item);
    QFETCH(QDate, day);

    QVERIFY(!DayCounter::Recurs(item));
    QCOMPARE(counter.Count(item, day.addDays(-5)).date, day);
    QCOMPARE(counter.Count(item, day.addDays(5)).date, day);
    // Five days past the day the count is -5, so the date stays put and only the sign turns.
    QCOMPARE(counter.Count(item, day.addDays(5)).days, -5);
    // The day itself is still to come for NextOn; from the day after there is none left.
    QCOMPARE(counter.NextOn(item, day), std::optional<QDate>(day));
    QCOMPARE(counter.NextOn(item, day.addDays(1)), std::nullopt);
}

QTEST_GUILESS_MAIN(TestDayCounter)
#include "tst_daycounter.moc"
