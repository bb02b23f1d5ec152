#include "DataMgr.h"
#include "Reminders.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DDayItem)
Q_DECLARE_METATYPE(std::vector<DDayItem>)

namespace {

DDayItem Solar(int year, int month, int day, bool repeat = true)
{
    DDayItem item;
    item.year = quint16(year);
    item.month = quint16(month);
    item.day = quint16(day);
    item.repeat = repeat;
    item.title = QStringLiteral("t");
    item.type = QStringLiteral("생일");
    return item;
}

DDayItem Lunar(int month, int day)
{
    DDayItem item = Solar(0, month, day);
    item.lunar = true;
    return item;
}

DDayItem Alarmed(DDayItem item, qint32 alarmDate, qint32 alarmTime = 900)
{
    item.alarm = true;
    item.alarmDate = alarmDate;
    item.alarmTime = alarmTime;
    return item;
}

QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Lunar 3/1 falls on 2025-03-29, 2026-04-17, 2027-04-07, not in 2028 (this table lacks it) and
// on 2029-04-14; lunar 12/15 of 2025 and 2026 fall in the next solar year; 1/1 in three years.
const QByteArray TABLE = "20250301 20250329\n"
                         "20251215 20260203\n"
                         "20260101 20260217\n"
                         "20260301 20260417\n"
                         "20261215 20270122\n"
                         "20270101 20270207\n"
                         "20270301 20270407\n"
                         "20280101 20280127\n"
                         "20290301 20290414\n";

QList<QDateTime> Dues(const std::vector<Reminder>& reminders)
{
    QList<QDateTime> dues;
    for (const Reminder& reminder : reminders)
        dues << reminder.due;
    return dues;
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void alarmTimeOfDay_data();
    void alarmTimeOfDay();

    void between_data();
    void between();
    void offGridTimeRingsThen_data();
    void offGridTimeRingsThen();
    void missedAtStart_data();
    void missedAtStart();
    void nextAfter_data();
    void nextAfter();
    void occurrenceAgreesWithStore_data();
    void occurrenceAgreesWithStore();
    void storeCountingRingsTheSame_data();
    void storeCountingRingsTheSame();
    void timeTheClocksSkipStillRings();
    void milestonesAndLeapMonthsRing_data();
    void milestonesAndLeapMonthsRing();

    void keyIsStable();
    void body_data();
    void body();
    void offsetText_data();
    void offsetText();
    void dateForOffset_data();
    void dateForOffset();

private:
    QTemporaryDir dir;
    QString tablePath;
    LunarTable table;
    OccurrenceFinder occurs = TableOccurrences(table);
};

void TestReminders::initTestCase()
{
    QVERIFY(dir.isValid());
    tablePath = dir.filePath(QStringLiteral("lunartosolar.txt"));
    QFile file(tablePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(TABLE), TABLE.size());
    file.close();
    LoadLunarTableFile(tablePath, table);
    QCOMPARE(table.size(), size_t(9));
}

void TestReminders::alarmTimeOfDay_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QTime>("time");

    QTest::newRow("midnight") << 0 << QTime(0, 0);
    QTest::newRow("on the grid") << 1130 << QTime(11, 30);
    QTest::newRow("off the grid 903") << 903 << QTime(9, 3);
    QTest::newRow("last minute") << 2359 << QTime(23, 59);
    QTest::newRow("2400 is no time") << 2400 << QTime(9, 0);
    QTest::newRow("negative") << -5 << QTime(9, 0);
    QTest::newRow("minute 60") << 1260 << QTime(9, 0);
    QTest::newRow("far out") << 99999 << QTime(9, 0);
}

void TestReminders::alarmTimeOfDay()
{
    QFETCH(int, value);
    QFETCH(QTime, time);
    QCOMPARE(AlarmTimeOfDay(value), time);
}

void TestReminders::between_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QList<QDateTime>>("dues");
    QTest::addColumn<QList<QDate>>("occurrences");

    const DDayItem oneOff = Alarmed(Solar(2026, 5, 8, false), 20260505, 930);
    QTest::newRow("one-off on time")
        << oneOff << At(2026, 5, 5, 9, 29) << At(2026, 5, 5, 9, 30)
        << QList<QDateTime>{At(2026, 5, 5, 9, 30)} << QList<QDate>{QDate(2026, 5, 8)};
    QTest::newRow("one-off: window starts at its time")
        << oneOff << At(2026, 5, 5, 9, 30) << At(2026, 5, 5, 10, 0) << QList<QDateTime>{}
        << QList<QDate>{};
    QTest::newRow("one-off: window ends before it")
        << oneOff << At(2026, 5, 5, 9, 0) << At(2026, 5, 5, 9, 29, 59) << QList<QDateTime>{}
        << QList<QDate>{};
    QTest::newRow("one-off: not again a year later")
        << oneOff << At(2026, 6, 1) << At(2028, 6, 1) << QList<QDateTime>{} << QList<QDate>{};

    const DDayItem yearly = Alarmed(Solar(1990, 1, 20), 20260117);
    QTest::newRow("yearly: the alarm date itself")
        << yearly << At(2026, 1, 1) << At(2026, 12, 31)
        << QList<QDateTime>{At(2026, 1, 17, 9)} << QList<QDate>{QDate(2026, 1, 20)};
    QTest::newRow("yearly: 01-17 every year after")
        << yearly << At(2026, 2, 1) << At(2029, 2, 1)
        << QList<QDateTime>{At(2027, 1, 17, 9), At(2028, 1, 17, 9), At(2029, 1, 17, 9)}
        << QList<QDate>{QDate(2027, 1, 20), QDate(2028, 1, 20), QDate(2029, 1, 20)};
    QTest::newRow("yearly: nothing before the alarm date")
        << yearly << At(2023, 1, 1) << At(2026, 1, 16) << QList<QDateTime>{} << QList<QDate>{};
    QTest::newRow("yearly: alarm after this year's date counts to next year's")
        << Alarmed(Solar(0, 1, 20), 20260121) << At(2026, 1, 1) << At(2028, 1, 1)
        << QList<QDateTime>{At(2026, 1, 21, 9), At(2027, 1, 21, 9)}
        << QList<QDate>{QDate(2027, 1, 20), QDate(2028, 1, 20)};
    QTest::newRow("yearly: window across the new year")
        << Alarmed(Solar(0, 1, 1), 20261231, 2330) << At(2027, 12, 31, 23) << At(2028, 1, 1, 1)
        << QList<QDateTime>{At(2027, 12, 31, 23, 30)} << QList<QDate>{QDate(2028, 1, 1)};

    QTest::newRow("lunar: follows its solar dates, skips a year the table lacks")
        << Alarmed(Lunar(3, 1), 20260414, 800) << At(2026, 1, 1) << At(2031, 1, 1)
        << QList<QDateTime>{At(2026, 4, 14, 8), At(2027, 4, 4, 8), At(2029, 4, 11, 8)}
        << QList<QDate>{QDate(2026, 4, 17), QDate(2027, 4, 7), QDate(2029, 4, 14)};
    QTest::newRow("lunar: alarm between occurrences counts to the next")
        << Alarmed(Lunar(1, 1), 20260301) << At(2026, 1, 1) << At(2028, 1, 1)
        << QList<QDateTime>{At(2026, 3, 1, 9), At(2027, 2, 18, 9)}
        << QList<QDate>{QDate(2027, 2, 7), QDate(2028, 1, 27)};
    QTest::newRow("lunar: late months fall in the next solar year, across the new year")
        << Alarmed(Lunar(12, 15), 20260203) << At(2026, 12, 25) << At(2027, 1, 25)
        << QList<QDateTime>{At(2027, 1, 22, 9)} << QList<QDate>{QDate(2027, 1, 22)};

    QTest::newRow("Feb 29: 3/1 in a common year")
        << Alarmed(Solar(0, 2, 29), 20280226) << At(2028, 1, 1) << At(2030, 1, 1)
        << QList<QDateTime>{At(2028, 2, 26, 9), At(2029, 2, 26, 9)}
        << QList<QDate>{QDate(2028, 2, 29), QDate(2029, 3, 1)};
    QTest::newRow("Feb 29: alarm on the day rings 3/1 in a common year")
        << Alarmed(Solar(0, 2, 29), 20280229) << At(2029, 1, 1) << At(2029, 12, 31)
        << QList<QDateTime>{At(2029, 3, 1, 9)} << QList<QDate>{QDate(2029, 3, 1)};
    QTest::newRow("Feb 29: alarm picked on 3/1 of a common year")
        << Alarmed(Solar(0, 2, 29), 20270301) << At(2028, 1, 1) << At(2028, 12, 31)
        << QList<QDateTime>{At(2028, 2, 29, 9)} << QList<QDate>{QDate(2028, 2, 29)};

    QTest::newRow("invalid date, one-off: rings at its alarm date")
        << Alarmed(Solar(2026, 13, 1, false), 20260505) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{At(2026, 5, 5, 9)} << QList<QDate>{QDate()};
    QTest::newRow("one-off without a year: rings at its alarm date")
        << Alarmed(Solar(0, 5, 8, false), 20260505) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{At(2026, 5, 5, 9)} << QList<QDate>{QDate()};
    QTest::newRow("invalid date, repeating: its alarm date only")
        << Alarmed(Solar(0, 2, 32), 20260505) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{At(2026, 5, 5, 9)} << QList<QDate>{QDate()};
    QTest::newRow("lunar date the table lacks: its alarm date only")
        << Alarmed(Lunar(5, 30), 20260505) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{At(2026, 5, 5, 9)} << QList<QDate>{QDate()};

    DDayItem off = yearly;
    off.alarm = false;
    QTest::newRow("alarm off") << off << At(2026, 1, 1) << At(2029, 1, 1) << QList<QDateTime>{}
                               << QList<QDate>{};
    QTest::newRow("alarm date that is no date")
        << Alarmed(Solar(0, 1, 20), 20261340) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{} << QList<QDate>{};
    QTest::newRow("alarm date 0") << Alarmed(Solar(0, 1, 20), 0) << At(1, 1, 1) << At(2029, 1, 1)
                                  << QList<QDateTime>{} << QList<QDate>{};
    QTest::newRow("alarm date past the month's end rolls over")
        << Alarmed(Solar(2027, 3, 5, false), 20270229) << At(2027, 1, 1) << At(2027, 12, 31)
        << QList<QDateTime>{At(2027, 3, 1, 9)} << QList<QDate>{QDate(2027, 3, 5)};
}

void TestReminders::between()
{
    QFETCH(DDayItem, item);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QList<QDateTime>, dues);
    QFETCH(QList<QDate>, occurrences);

    const std::vector<Reminder> rung = RemindersBetween({item}, occurs, from, to);
    QCOMPARE(Dues(rung), dues);
    QList<QDate> occurred;
    for (const Reminder& reminder : rung) {
        occurred << reminder.occurrence;
        QCOMPARE(reminder.record.title, item.title);
        QCOMPARE(reminder.key, ReminderKey(item, reminder.due));
    }
    QCOMPARE(occurred, occurrences);
}

void TestReminders::offGridTimeRingsThen_data()
{
    QTest::addColumn<int>("alarmTime");
    QTest::addColumn<QTime>("rings");

    QTest::newRow("903") << 903 << QTime(9, 3);
    QTest::newRow("2359") << 2359 << QTime(23, 59);
    QTest::newRow("0") << 0 << QTime(0, 0);
    QTest::newRow("2400") << 2400 << QTime(9, 0);
    QTest::newRow("-5") << -5 << QTime(9, 0);
    QTest::newRow("1260") << 1260 << QTime(9, 0);
}

void TestReminders::offGridTimeRingsThen()
{
    QFETCH(int, alarmTime);
    QFETCH(QTime, rings);

    const DDayItem item = Alarmed(Solar(0, 6, 1), 20260601, alarmTime);
    const std::vector<Reminder> rung =
        RemindersBetween({item}, occurs, At(2026, 5, 31, 23, 59), At(2026, 6, 1, 23, 59, 59));
    QCOMPARE(Dues(rung), QList<QDateTime>{QDateTime(QDate(2026, 6, 1), rings)});
}

void TestReminders::missedAtStart_data()
{
    QTest::addColumn<QDateTime>("lastChecked");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<QDateTime>>("dues");
    QTest::addColumn<bool>("missed");

    // Rings 2026-01-17 09:00.
    const QList<QDateTime> ring{At(2026, 1, 17, 9)};
    const QList<QDateTime> none;
    QTest::newRow("on time") << At(2026, 1, 17, 8, 59) << At(2026, 1, 17, 9) << ring << false;
    QTest::newRow("half a minute late") << At(2026, 1, 17, 8, 59) << At(2026, 1, 17, 9, 0, 30)
                                        << ring << false;
    QTest::newRow("next start two days later: missed")
        << At(2026, 1, 16, 20) << At(2026, 1, 19, 10) << ring << true;
    QTest::newRow("six days and 23 hours old: missed")
        << At(2026, 1, 10) << At(2026, 1, 24, 8) << ring << true;
    QTest::newRow("seven days old: let go") << At(2026, 1, 10) << At(2026, 1, 24, 9) << none
                                            << false;
    QTest::newRow("eight days old: let go") << At(2026, 1, 16) << At(2026, 1, 25, 10) << none
                                            << false;
    QTest::newRow("never checked on this machine, two days old")
        << QDateTime() << At(2026, 1, 19, 10) << ring << true;
    QTest::newRow("never checked on this machine, older than seven days")
        << QDateTime() << At(2026, 2, 1) << none << false;
    QTest::newRow("checked after it already") << At(2026, 1, 17, 10) << At(2026, 1, 18) << none
                                              << false;
    QTest::newRow("clock set back before the last check")
        << At(2026, 3, 1) << At(2026, 1, 17, 9, 0, 10) << none << false;
}

void TestReminders::missedAtStart()
{
    QFETCH(QDateTime, lastChecked);
    QFETCH(QDateTime, now);
    QFETCH(QList<QDateTime>, dues);
    QFETCH(bool, missed);

    const DDayItem item = Alarmed(Solar(1990, 1, 20), 20260117);
    const std::vector<Reminder> rung = RemindersDue({item}, occurs, lastChecked, now);
    QCOMPARE(Dues(rung), dues);
    for (const Reminder& reminder : rung)
        QCOMPARE(reminder.missed, missed);
}

void TestReminders::nextAfter_data()
{
    QTest::addColumn<std::vector<DDayItem>>("items");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("next");

    const DDayItem oneOff = Alarmed(Solar(2026, 5, 8, false), 20260505, 930);
    const DDayItem yearly = Alarmed(Solar(1990, 1, 20), 20260117);
    const DDayItem lunar = Alarmed(Lunar(3, 1), 20260414, 800);
    DDayItem silent = yearly;
    silent.alarm = false;

    QTest::newRow("no records") << std::vector<DDayItem>{} << At(2026, 1, 1) << QDateTime();
    QTest::newRow("no alarm on") << std::vector<DDayItem>{silent} << At(2026, 1, 1) << QDateTime();
    QTest::newRow("one-off ahead") << std::vector<DDayItem>{oneOff} << At(2026, 1, 1)
                                   << At(2026, 5, 5, 9, 30);
    QTest::newRow("one-off past") << std::vector<DDayItem>{oneOff} << At(2026, 5, 5, 9, 30)
                                  << QDateTime();
    QTest::newRow("yearly: later today") << std::vector<DDayItem>{yearly} << At(2027, 1, 17, 8)
                                         << At(2027, 1, 17, 9);
    QTest::newRow("yearly: at its time, next year's")
        << std::vector<DDayItem>{yearly} << At(2027, 1, 17, 9) << At(2028, 1, 17, 9);
    QTest::newRow("yearly: before its alarm date")
        << std::vector<DDayItem>{yearly} << At(2020, 1, 1) << At(2026, 1, 17, 9);
    QTest::newRow("the earliest of several")
        << std::vector<DDayItem>{oneOff, lunar, yearly} << At(2026, 2, 1) << At(2026, 4, 14, 8);
    QTest::newRow("lunar: over a year the table lacks")
        << std::vector<DDayItem>{lunar} << At(2027, 5, 1) << At(2029, 4, 11, 8);
    QTest::newRow("lunar: past the table") << std::vector<DDayItem>{lunar} << At(2029, 5, 1)
                                           << QDateTime();
}

void TestReminders::nextAfter()
{
    QFETCH(std::vector<DDayItem>, items);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, next);

    const std::optional<QDateTime> found = NextReminderAfter(items, occurs, from);
    QCOMPARE(found.value_or(QDateTime()), next);
    if (found) // what the timer aims at is what rings then
        QCOMPARE(Dues(RemindersBetween(items, occurs, from, *found)).value(0), next);
}

void TestReminders::occurrenceAgreesWithStore_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DDayItem>("item");

    QTest::newRow("solar later this year") << QDate(2026, 1, 1) << Solar(0, 5, 8);
    QTest::newRow("solar passed: next year") << QDate(2026, 6, 1) << Solar(0, 5, 8);
    QTest::newRow("solar today") << QDate(2026, 5, 8) << Solar(0, 5, 8);
    QTest::newRow("Feb 29 in a common year") << QDate(2027, 1, 1) << Solar(0, 2, 29);
    QTest::newRow("Feb 31") << QDate(2026, 1, 1) << Solar(0, 2, 31);
    QTest::newRow("one-off ahead") << QDate(2026, 1, 1) << Solar(2026, 5, 8, false);
    QTest::newRow("lunar this year") << QDate(2026, 3, 1) << Lunar(3, 1);
    QTest::newRow("lunar of last lunar year") << QDate(2026, 1, 2) << Lunar(12, 15);
    QTest::newRow("lunar over a missing year") << QDate(2027, 5, 1) << Lunar(3, 1);
}

void TestReminders::occurrenceAgreesWithStore()
{
    QFETCH(QDate, today);
    QFETCH(DDayItem, item);

    CDataMgr store(tablePath, dir.filePath(QStringLiteral("unused.xml")),
                   [today] { return today; });
    QVERIFY(store.CalcDDay(item));
    const std::optional<QDate> occurrence = OccurrenceOnOrAfter(item, store.Table(), today);
    QVERIFY(occurrence);
    QCOMPARE(*occurrence, today.addDays(item.daysLeft));
}

void TestReminders::storeCountingRingsTheSame_data()
{
    QTest::addColumn<DDayItem>("item");

    QTest::newRow("yearly") << Alarmed(Solar(1990, 1, 20), 20260117);
    QTest::newRow("yearly, alarm after the date") << Alarmed(Solar(0, 1, 20), 20260121);
    QTest::newRow("Feb 29") << Alarmed(Solar(0, 2, 29), 20250226);
    QTest::newRow("lunar") << Alarmed(Lunar(3, 1), 20260414, 800);
    QTest::newRow("lunar, late months") << Alarmed(Lunar(12, 15), 20260203);
    QTest::newRow("lunar the table lacks") << Alarmed(Lunar(5, 30), 20260505);
}

void TestReminders::storeCountingRingsTheSame()
{
    QFETCH(DDayItem, item);

    // The store counting against the asked date is a finder as good as the table's rule:
    // the next occurrence is the asked date plus the days the store counts to it.
    QDate asked;
    const CDataMgr store(tablePath, dir.filePath(QStringLiteral("unused.xml")),
                         [&asked] { return asked; });
    const OccurrenceFinder byStore = [&](const DDayItem& record,
                                         const QDate& date) -> std::optional<QDate> {
        asked = date;
        DDayItem counted = record;
        if (!store.CalcDDay(counted) || counted.daysLeft == DDAY_UNKNOWN || counted.daysLeft < 0)
            return {};
        return date.addDays(counted.daysLeft);
    };
    const std::vector<Reminder> expected =
        RemindersBetween({item}, occurs, At(2024, 1, 1), At(2032, 1, 1));
    const std::vector<Reminder> counted =
        RemindersBetween({item}, byStore, At(2024, 1, 1), At(2032, 1, 1));
    QVERIFY(!expected.empty());
    QCOMPARE(Dues(counted), Dues(expected));
    QCOMPARE(NextReminderAfter({item}, byStore, At(2027, 6, 1)),
             NextReminderAfter({item}, occurs, At(2027, 6, 1)));
}

void TestReminders::timeTheClocksSkipStillRings()
{
    // 02:30 does not exist on 2026-03-08 where clocks move an hour ahead at 02:00 (this test
    // also runs in such a zone); the ring must still come that day, not be lost.
    const DDayItem item = Alarmed(Solar(0, 3, 8), 20260308, 230);
    const std::vector<Reminder> rung =
        RemindersBetween({item}, occurs, At(2026, 3, 7), At(2026, 3, 9));
    QCOMPARE(rung.size(), size_t(1));
    QVERIFY(rung[0].due.isValid());
    QCOMPARE(rung[0].due.date(), QDate(2026, 3, 8));
    QVERIFY(rung[0].due.time() >= QTime(2, 30));
    QCOMPARE(NextReminderAfter({item}, occurs, At(2026, 3, 7)).value_or(QDateTime()), rung[0].due);
}

void TestReminders::milestonesAndLeapMonthsRing_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("rings");

    DDayItem together = Alarmed(Solar(2026, 1, 1), 20260407); // 3 days before 100일 (4/10)
    together.count = CountMode::Milestone;
    QTest::newRow("milestone: before 100일") << together << At(2026, 1, 1, 0)
                                            << At(2026, 4, 7, 9);
    QTest::newRow("milestone: then before 200일") << together << At(2026, 4, 7, 9)
                                                 << At(2026, 7, 16, 9);
    QTest::newRow("milestone: before 1주년 too") << together << At(2026, 12, 1, 0)
                                                << At(2026, 12, 29, 9);
    DDayItem firstDay = Alarmed(Solar(2027, 1, 1), 20261229);
    firstDay.count = CountMode::Up;
    QTest::newRow("counting up: once, before the first day")
        << firstDay << At(2026, 12, 1, 0) << At(2026, 12, 29, 9);
    QTest::newRow("counting up: nothing after it") << firstDay << At(2026, 12, 29, 9)
                                                   << QDateTime();
    DDayItem leap = Alarmed(Lunar(6, 10), 20250731); // 3 days before leap 6/10 (8/3)
    leap.leap = true;
    QTest::newRow("leap 6/10 in 2025: the leap month's day") << leap << At(2025, 7, 1, 0)
                                                             << At(2025, 7, 31, 9);
    QTest::newRow("leap 6/10 in 2026: the regular month's day (7/23)")
        << leap << At(2025, 8, 1, 0) << At(2026, 7, 20, 9);
}

// Rings as the store counts: its milestones and its leap months, on the shipped table.
void TestReminders::milestonesAndLeapMonthsRing()
{
    QFETCH(DDayItem, item);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, rings);
    const CDataMgr store(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"),
                         dir.filePath(QStringLiteral("unused.xml")));
    const OccurrenceFinder byStore = [&store](const DDayItem& record, const QDate& date) {
        return store.NextOccurrence(record, date);
    };
    QCOMPARE(NextReminderAfter({item}, byStore, from).value_or(QDateTime()), rings);
}

void TestReminders::keyIsStable()
{
    const DDayItem item = Alarmed(Solar(1990, 1, 20), 20260117);
    const QDateTime due = At(2027, 1, 17, 9);
    const QString key = ReminderKey(item, due);
    QCOMPARE(ReminderKey(DDayItem(item), due), key);
    DDayItem memoEdited = item;
    memoEdited.memo = QStringLiteral("새 메모");
    QCOMPARE(ReminderKey(memoEdited, due), key);

    QVERIFY(ReminderKey(item, At(2028, 1, 17, 9)) != key);
    DDayItem other = item;
    other.title = QStringLiteral("다른 제목");
    QVERIFY(ReminderKey(other, due) != key);
    DDayItem lunar = item;
    lunar.lunar = true;
    QVERIFY(ReminderKey(lunar, due) != key);
    DDayItem leap = lunar;
    leap.leap = true;
    QVERIFY(ReminderKey(leap, due) != ReminderKey(lunar, due));
    DDayItem moved = item;
    moved.day = 21;
    QVERIFY(ReminderKey(moved, due) != key);
}

void TestReminders::body_data()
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
                                             << QStringLiteral("생일 · 2/29 · 3 일");
    QTest::newRow("date that is no date") << Solar(0, 2, 32) << QDate() << At(2026, 5, 5, 9)
                                          << false << QDate(2026, 5, 5) << QStringLiteral("생일");
    // As the store counts them on the day of the occurrence.
    DDayItem together = Solar(2026, 1, 1);
    together.type = QStringLiteral("연애");
    together.count = CountMode::Milestone;
    together.milestone = 200;
    QTest::newRow("a milestone: its own day and number")
        << together << QDate(2026, 7, 19) << At(2026, 7, 16, 9) << false << QDate(2026, 7, 16)
        << QStringLiteral("연애 · 7/19 · 200일 D-3");
    together.milestone = 1;
    together.milestoneYears = true;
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
    leap.nextInLeap = true;
    QTest::newRow("leap month, in a year that has it")
        << leap << QDate(2025, 8, 3) << At(2025, 8, 3, 9) << false << QDate(2025, 8, 3)
        << QStringLiteral("생일 · 8/3 (음 윤6/10) · 0 일");
    leap.nextInLeap = false;
    QTest::newRow("leap month, in a year without it")
        << leap << QDate(2026, 7, 23) << At(2026, 7, 23, 9) << false << QDate(2026, 7, 23)
        << QStringLiteral("생일 · 7/23 (음 6/10) · 0 일");
    DDayItem longType = birthday;
    longType.type = QString(300, QLatin1Char('x'));
    QTest::newRow("long category is cut")
        << longType << QDate(2026, 12, 30) << At(2026, 12, 30, 9) << false << QDate(2026, 12, 30)
        << QString(200, QLatin1Char('x')) + QStringLiteral("… · 12/30 · 0 일");
}

void TestReminders::body()
{
    QFETCH(DDayItem, item);
    QFETCH(QDate, occurrence);
    QFETCH(QDateTime, due);
    QFETCH(bool, missed);
    QFETCH(QDate, today);
    QFETCH(QString, body);

    Reminder reminder;
    reminder.record = item;
    reminder.occurrence = occurrence;
    reminder.due = due;
    reminder.missed = missed;
    QCOMPARE(ReminderBody(reminder, today), body);
}

void TestReminders::offsetText_data()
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
    QTest::newRow("lunar the table lacks") << Alarmed(Lunar(5, 30), 20260101) << QString();
    DDayItem firstDay = Alarmed(Solar(2027, 1, 1), 20261229);
    firstDay.count = CountMode::Up;
    QTest::newRow("counting up: once, before the first day") << firstDay
                                                              << QStringLiteral("3일 전");
    DDayItem together = Alarmed(Solar(2026, 1, 1), 20260407);
    together.count = CountMode::Milestone;
    QTest::newRow("milestones: before each") << together << QStringLiteral("기념일마다 3일 전");
}

void TestReminders::offsetText()
{
    QFETCH(DDayItem, item);
    QFETCH(QString, text);
    // The store's counting, which knows milestones, as the editor has it.
    const CDataMgr store(tablePath, dir.filePath(QStringLiteral("unused.xml")));
    const OccurrenceFinder byStore = [&store](const DDayItem& record, const QDate& date) {
        return store.NextOccurrence(record, date);
    };
    QCOMPARE(AlarmOffsetText(item, byStore), text);
}

void TestReminders::dateForOffset_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("daysBefore");
    QTest::addColumn<QDate>("alarmDate");

    const DDayItem yearly = Solar(0, 1, 20);
    QTest::newRow("yearly, on the day") << yearly << QDate(2026, 1, 1) << 0 << QDate(2026, 1, 20);
    QTest::newRow("yearly, 3 days before") << yearly << QDate(2026, 1, 1) << 3
                                           << QDate(2026, 1, 17);
    QTest::newRow("yearly, 7 days before, this year's passed")
        << yearly << QDate(2026, 1, 15) << 7 << QDate(2027, 1, 13);
    QTest::newRow("yearly, 1 day before, that is today") << yearly << QDate(2026, 1, 19) << 1
                                                         << QDate(2026, 1, 19);
    QTest::newRow("lunar, 3 days before") << Lunar(3, 1) << QDate(2026, 1, 1) << 3
                                          << QDate(2026, 4, 14);
    QTest::newRow("lunar, over a year the table lacks") << Lunar(3, 1) << QDate(2027, 4, 5) << 3
                                                        << QDate(2029, 4, 11);
    QTest::newRow("one-off") << Solar(2026, 5, 8, false) << QDate(2026, 1, 1) << 7
                             << QDate(2026, 5, 1);
    QTest::newRow("one-off without a year") << Solar(0, 5, 8, false) << QDate(2026, 1, 1) << 1
                                            << QDate();
    QTest::newRow("date that is no date") << Solar(0, 13, 1) << QDate(2026, 1, 1) << 1 << QDate();
}

void TestReminders::dateForOffset()
{
    QFETCH(DDayItem, item);
    QFETCH(QDate, today);
    QFETCH(int, daysBefore);
    QFETCH(QDate, alarmDate);

    const QDate picked = AlarmDateForOffset(item, occurs, today, daysBefore);
    QCOMPARE(picked, alarmDate);
    if (picked.isValid()) { // the picked date reads back as the choice
        const DDayItem withAlarm = Alarmed(item, AlarmDateValue(picked));
        QCOMPARE(AlarmOffsetDays(withAlarm, occurs).value_or(-1), daysBefore);
    }
}

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
