#include "AlarmRecords.h"
#include "DayText.h"

#include <QtTest>

Q_DECLARE_METATYPE(DDayItem)

class TestDayText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void count_data();
    void count();
    void body_data();
    void body();
    void offsetText_data();
    void offsetText();

private:
    DayCounter counter;
};

void TestDayText::initTestCase()
{
    counter = ShippedCounter();
    QVERIFY(!counter.Table().empty());
}

void TestDayText::count_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");

    QTest::newRow("days left") << int(CountKind::DaysLeft) << 0 << 12 << QStringLiteral("12 일");
    QTest::newRow("a one-off past") << int(CountKind::DaysLeft) << 0 << -2 << QStringLiteral("-2 일");
    QTest::newRow("not countable") << int(CountKind::CountUp) << 0 << DDAY_UNKNOWN
                                   << QStringLiteral("9999 일");
    QTest::newRow("up: before the first day") << int(CountKind::CountUp) << 0 << 3
                                              << QStringLiteral("D-3");
    QTest::newRow("up: the first day is D+1") << int(CountKind::CountUp) << 0 << 0
                                              << QStringLiteral("D+1");
    QTest::newRow("up: the hundredth day is D+100") << int(CountKind::CountUp) << 0 << -99
                                                    << QStringLiteral("D+100");
    QTest::newRow("first day to come") << int(CountKind::FirstDay) << 1 << 278
                                       << QStringLiteral("1일 D-278");
    QTest::newRow("100 days ahead") << int(CountKind::Hundreds) << 100 << 64
                                    << QStringLiteral("100일 D-64");
    QTest::newRow("1000 days, on the day") << int(CountKind::Hundreds) << 1000 << 0
                                           << QStringLiteral("1000일 D-day");
    QTest::newRow("3rd year, on the day") << int(CountKind::Years) << 3 << 0
                                          << QStringLiteral("3주년 D-day");
    QTest::newRow("a milestone passed, in a late note") << int(CountKind::Hundreds) << 200 << -1
                                                        << QStringLiteral("200일 D+1");
}

void TestDayText::count()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(int, days);
    QFETCH(QString, text);
    QCOMPARE(CountText(CountKind(kind), quint16(number), days), text);
}

void TestDayText::body_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("occurrence");
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("body");

    const DDayItem birthday = Solar(1990, 12, 30);
    QTest::newRow("12 days ahead") << birthday << QDate(2026, 12, 30) << At(2026, 12, 18, 9)
                                   << false << QDate(2026, 12, 18)
                                   << QStringLiteral("생일 · 12/30 · 12 일");
    QTest::newRow("on the day") << birthday << QDate(2026, 12, 30) << At(2026, 12, 30, 9) << false
                                << QDate(2026, 12, 30) << QStringLiteral("생일 · 12/30 · 0 일");
    QTest::newRow("missed") << birthday << QDate(2026, 12, 30) << At(2026, 12, 18, 9, 5) << true
                            << QDate(2026, 12, 20)
                            << QStringLiteral("놓친 알림 · 12/18 09:05\n생일 · 12/30 · 10 일");
    DDayItem withMemo = birthday;
    withMemo.memo = QStringLiteral("  케이크 주문  \r\n둘째 줄");
    QTest::newRow("memo's first line") << withMemo << QDate(2026, 12, 30) << At(2026, 12, 27, 9)
                                       << false << QDate(2026, 12, 27)
                                       << QStringLiteral("생일 · 12/30 · 3 일\n케이크 주문");
    DDayItem seollal = Lunar(1, 1);
    seollal.type = QStringLiteral("명절");
    QTest::newRow("lunar") << seollal << QDate(2026, 2, 17) << At(2026, 2, 17, 9) << false
                           << QDate(2026, 2, 17) << QStringLiteral("명절 · 2/17 (음 1/1) · 0 일");
    QTest::newRow("Feb 29 in a common year") << Solar(0, 2, 29) << QDate(2029, 3, 1)
                                             << At(2029, 2, 26, 9) << false << QDate(2029, 2, 26)
                                             << QStringLiteral("생일 · 3/1 · 3 일");
    QTest::newRow("date that is no date") << Solar(0, 2, 32) << QDate() << At(2026, 5, 5, 9)
                                          << false << QDate(2026, 5, 5) << QStringLiteral("생일");
    // As the store counts them on the day of the occurrence.
    DDayItem together = Solar(2026, 1, 1);
    together.type = QStringLiteral("연애");
    together.count = CountMode::Milestone;
    QTest::newRow("a milestone: its own day and number")
        << together << QDate(2026, 7, 19) << At(2026, 7, 16, 9) << false << QDate(2026, 7, 16)
        << QStringLiteral("연애 · 7/19 · 200일 D-3");
    QTest::newRow("a yearly milestone on the day")
        << together << QDate(2027, 1, 1) << At(2027, 1, 1, 9) << false << QDate(2027, 1, 1)
        << QStringLiteral("연애 · 1/1 · 1주년 D-day");
    DDayItem firstDay = Solar(2027, 1, 1);
    firstDay.count = CountMode::Up;
    QTest::newRow("counting up, before its first day")
        << firstDay << QDate(2027, 1, 1) << At(2026, 12, 29, 9) << false << QDate(2026, 12, 29)
        << QStringLiteral("생일 · 1/1 · D-3");
    DDayItem leap = Lunar(6, 10);
    leap.leap = true;
    QTest::newRow("leap month, in a year that has it")
        << leap << QDate(2025, 8, 3) << At(2025, 8, 3, 9) << false << QDate(2025, 8, 3)
        << QStringLiteral("생일 · 8/3 (음 윤6/10) · 0 일");
    QTest::newRow("leap month, in a year without it")
        << leap << QDate(2026, 7, 23) << At(2026, 7, 23, 9) << false << QDate(2026, 7, 23)
        << QStringLiteral("생일 · 7/23 (음 6/10) · 0 일");
    DDayItem longType = birthday;
    longType.type = QString(300, QLatin1Char('x'));
    QTest::newRow("long category is cut")
        << longType << QDate(2026, 12, 30) << At(2026, 12, 30, 9) << false << QDate(2026, 12, 30)
        << QString(200, QLatin1Char('x')) + QStringLiteral("… · 12/30 · 0 일");
}

void TestDayText::body()
{
    QFETCH(DDayItem, item);
    QFETCH(QDate, occurrence);
    QFETCH(QDateTime, due);
    QFETCH(bool, missed);
    QFETCH(QDate, today);
    QFETCH(QString, body);

    // As the scheduler makes it: counted on the day it is for, on the shipped table.
    Reminder reminder;
    reminder.record = item;
    reminder.occurrence = occurrence;
    if (occurrence.isValid())
        reminder.counted = counter.Count(item, occurrence);
    reminder.due = due;
    reminder.missed = missed;
    QCOMPARE(ReminderBody(reminder, today), body);
}

void TestDayText::offsetText_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QString>("text");

    QTest::newRow("yearly, 3 days before") << Alarmed(Solar(0, 1, 20), 20260117)
                                           << QStringLiteral("매년 3일 전");
    QTest::newRow("yearly, on the day") << Alarmed(Solar(0, 1, 20), 20260120)
                                        << QStringLiteral("매년 당일");
    QTest::newRow("yearly, a day after: next year's, 364 days before")
        << Alarmed(Solar(0, 1, 20), 20260121) << QStringLiteral("매년 364일 전");
    QTest::newRow("lunar, 7 days before") << Alarmed(Lunar(3, 1), 20260410)
                                          << QStringLiteral("매년 7일 전");
    QTest::newRow("one-off, 1 day before") << Alarmed(Solar(2026, 5, 8, false), 20260507)
                                           << QStringLiteral("1일 전");
    QTest::newRow("one-off, on the day") << Alarmed(Solar(2026, 5, 8, false), 20260508)
                                         << QStringLiteral("당일");
    QTest::newRow("one-off, 2 days after") << Alarmed(Solar(2026, 5, 8, false), 20260510)
                                           << QStringLiteral("2일 후");
    QTest::newRow("date that is no date") << Alarmed(Solar(0, 2, 32), 20260101) << QString();
    QTest::newRow("alarm date that is no date") << Alarmed(Solar(0, 1, 20), 20261340) << QString();
    QTest::newRow("lunar 31st, which no month has") << Alarmed(Lunar(5, 31), 20260101) << QString();
    DDayItem firstDay = Alarmed(Solar(2027, 1, 1), 20261229);
    firstDay.count = CountMode::Up;
    QTest::newRow("counting up: once, before the first day") << firstDay
                                                              << QStringLiteral("3일 전");
    DDayItem together = Alarmed(Solar(2026, 1, 1), 20260407);
    together.count = CountMode::Milestone;
    QTest::newRow("milestones: before each") << together << QStringLiteral("기념일마다 3일 전");
}

void TestDayText::offsetText()
{
    QFETCH(DDayItem, item);
    QFETCH(QString, text);
    QCOMPARE(AlarmOffsetText(item, counter), text);
}

QTEST_GUILESS_MAIN(TestDayText)
#include "tst_daytext.moc"
