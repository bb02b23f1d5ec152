/*
 * Checks when reminders ring: RemindersBetween lists the rings in a window of time, RemindersDue
 * those to show since the last check, NextReminderAfter the time to wait for. A record stores one
 * alarm date, and its distance in days to the occurrence it precedes is carried over to later
 * occurrences. Most tests compare fixed dates from rows in a _data slot; two others work the
 * expected rings out day by day from DayCounter. The fixed lunar dates rest on the small table
 * that initTestCase writes and loads, while tests of milestones and leap months use
 * ShippedCounter.
 */
#include "AlarmRecords.h"
#include "DataMgr.h"
#include "DayCounter.h"
#include "Reminders.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DDayItem)
Q_DECLARE_METATYPE(std::vector<DDayItem>)

namespace {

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

// Keeps the order of the reminders, so a comparison with a row's list also checks the order in
// which they ring.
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
    void timeTheClocksSkipStillRings();
    void milestonesAndLeapMonthsRing_data();
    void milestonesAndLeapMonthsRing();
    void ringsFollowTheRule_data();
    void ringsFollowTheRule();
    void everyReminderFollowsTheRule_data();
    void everyReminderFollowsTheRule();
    void twoInTheSameMinuteBothRing_data();
    void twoInTheSameMinuteBothRing();

    void keyIsStable();
    void dateForOffset_data();
    void dateForOffset();

private:
    // The directory is removed with the test object, so the table file in it outlasts the single
    // tests; occurrenceAgreesWithStore passes its path to a CDataMgr.
    QTemporaryDir dir;
    QString tablePath;
    // Empty until initTestCase fills it. It knows only the nine lunar dates of TABLE, so a lunar
    // date outside them has no occurrence here.
    DayCounter counter;
};

// Qt Test calls this before the other slots and runs none of them if it fails, so they may rely on
// counter being filled.
void TestReminders::initTestCase()
{
    QVERIFY(dir.isValid());
    tablePath = dir.filePath(QStringLiteral("lunartosolar.txt"));
    QFile file(tablePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(TABLE), TABLE.size());
    // Closing writes out what is still buffered; the loader opens the file by its path and would
    // otherwise find it short.
    file.close();
    LunarTable table;
    LoadLunarTableFile(tablePath, table);
    // One entry for each line of TABLE. The size is checked before the table is moved into
    // counter, since a moved-from table says nothing about what was loaded.
    QCOMPARE(table.size(), size_t(9));
    counter = DayCounter(std::move(table));
}

// The value is hour * 100 + minute, so 903 is 9:03 and 1260 would be minute 60 of hour 12. A value
// that is no time of day becomes 09:00 instead of being clamped or wrapped: 2400 does not turn
// into midnight.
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

// Each row gives a record, a window and the rings expected in it, with the occurrence that each
// ring is for. An invalid QDate as occurrence means that the ring belongs to no date that could be
// worked out.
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
    // The start of the window is outside it and the end, as in the row above, inside. Windows that
    // follow one another and share a limit therefore ring a reminder due at that limit once, not
    // twice and not never.
    QTest::newRow("one-off: window starts at its time")
        << oneOff << At(2026, 5, 5, 9, 30) << At(2026, 5, 5, 10, 0) << QList<QDateTime>{}
        << QList<QDate>{};
    QTest::newRow("one-off: window ends before it")
        << oneOff << At(2026, 5, 5, 9, 0) << At(2026, 5, 5, 9, 29, 59) << QList<QDateTime>{}
        << QList<QDate>{};
    QTest::newRow("one-off: not again a year later")
        << oneOff << At(2026, 6, 1) << At(2028, 6, 1) << QList<QDateTime>{} << QList<QDate>{};

    // Alarm on 01-17 for 01-20, so three days ahead. The year 1990 sets no limit on the rings; the
    // year of the alarm date does. With no time given to Alarmed, the ring comes at 09:00.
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
    // The alarm of 2026-01-21 is past 2026-01-20, so it counts 364 days ahead to 2027-01-20. The
    // same 364 days before 2028-01-20 give 2027-01-21.
    QTest::newRow("yearly: alarm after this year's date counts to next year's")
        << Alarmed(Solar(0, 1, 20), 20260121) << At(2026, 1, 1) << At(2028, 1, 1)
        << QList<QDateTime>{At(2026, 1, 21, 9), At(2027, 1, 21, 9)}
        << QList<QDate>{QDate(2027, 1, 20), QDate(2028, 1, 20)};
    // The occurrence is in 2028 but its ring is in 2027, so looking only at occurrences in the
    // years or days of the window would miss it.
    QTest::newRow("yearly: window across the new year")
        << Alarmed(Solar(0, 1, 1), 20261231, 2330) << At(2027, 12, 31, 23) << At(2028, 1, 1, 1)
        << QList<QDateTime>{At(2027, 12, 31, 23, 30)} << QList<QDate>{QDate(2028, 1, 1)};

    // Three days before each solar date: 04-17 gives 04-14, 04-07 gives 04-04. For 2028 there is
    // no entry, and the rings go on with 2029 instead of ending there.
    QTest::newRow("lunar: follows its solar dates, skips a year the table lacks")
        << Alarmed(Lunar(3, 1), 20260414, 800) << At(2026, 1, 1) << At(2031, 1, 1)
        << QList<QDateTime>{At(2026, 4, 14, 8), At(2027, 4, 4, 8), At(2029, 4, 11, 8)}
        << QList<QDate>{QDate(2026, 4, 17), QDate(2027, 4, 7), QDate(2029, 4, 14)};
    // From 2026-03-01 to 2027-02-07 it is 343 days, and 343 days before 2028-01-27 is 2027-02-18.
    // The distance is kept in days, not as a lunar or solar day of the month.
    QTest::newRow("lunar: alarm between occurrences counts to the next")
        << Alarmed(Lunar(1, 1), 20260301) << At(2026, 1, 1) << At(2028, 1, 1)
        << QList<QDateTime>{At(2026, 3, 1, 9), At(2027, 2, 18, 9)}
        << QList<QDate>{QDate(2027, 2, 7), QDate(2028, 1, 27)};
    // The alarm date is the occurrence itself, a distance of 0. The ring of 2027-01-22 is for
    // 12/15 of lunar year 2026, so the lunar year cannot be taken from the solar one.
    QTest::newRow("lunar: late months fall in the next solar year, across the new year")
        << Alarmed(Lunar(12, 15), 20260203) << At(2026, 12, 25) << At(2027, 1, 25)
        << QList<QDateTime>{At(2027, 1, 22, 9)} << QList<QDate>{QDate(2027, 1, 22)};

    // Three days before 02-29 and three days before 03-01 of a common year are both 02-26.
    QTest::newRow("Feb 29: 3/1 in a common year")
        << Alarmed(Solar(0, 2, 29), 20280226) << At(2028, 1, 1) << At(2030, 1, 1)
        << QList<QDateTime>{At(2028, 2, 26, 9), At(2029, 2, 26, 9)}
        << QList<QDate>{QDate(2028, 2, 29), QDate(2029, 3, 1)};
    QTest::newRow("Feb 29: alarm on the day rings 3/1 in a common year")
        << Alarmed(Solar(0, 2, 29), 20280229) << At(2029, 1, 1) << At(2029, 12, 31)
        << QList<QDateTime>{At(2029, 3, 1, 9)} << QList<QDate>{QDate(2029, 3, 1)};
    // 2027-03-01 is itself the occurrence of that common year, so the distance is 0 and the ring
    // moves to 02-29 in 2028. Repeating the alarm's own month and day would ring a day late.
    QTest::newRow("Feb 29: alarm picked on 3/1 of a common year")
        << Alarmed(Solar(0, 2, 29), 20270301) << At(2028, 1, 1) << At(2028, 12, 31)
        << QList<QDateTime>{At(2028, 2, 29, 9)} << QList<QDate>{QDate(2028, 2, 29)};

    QTest::newRow("invalid date, one-off: rings at its alarm date")
        << Alarmed(Solar(2026, 13, 1, false), 20260505) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{At(2026, 5, 5, 9)} << QList<QDate>{QDate()};
    QTest::newRow("one-off without a year: rings at its alarm date")
        << Alarmed(Solar(0, 5, 8, false), 20260505) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{At(2026, 5, 5, 9)} << QList<QDate>{QDate()};
    // Without a valid occurrence there is no distance to carry over, so the repeat has no effect
    // and later years stay silent.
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
    // Month 13 makes the alarm date unusable and nothing rings, unlike a day past the end of a
    // valid month, which the last row rolls over.
    QTest::newRow("alarm date that is no date")
        << Alarmed(Solar(0, 1, 20), 20261340) << At(2026, 1, 1) << At(2029, 1, 1)
        << QList<QDateTime>{} << QList<QDate>{};
    // The window starts in year 1, so that an alarm date of 0 taken for some very early day would
    // show up as a ring.
    QTest::newRow("alarm date 0") << Alarmed(Solar(0, 1, 20), 0) << At(1, 1, 1) << At(2029, 1, 1)
                                  << QList<QDateTime>{} << QList<QDate>{};
    // 2027 has no 02-29, so the alarm counts as 03-01, four days before the occurrence.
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

    const std::vector<Reminder> rung = RemindersBetween({item}, counter, from, to);
    QCOMPARE(Dues(rung), dues);
    QList<QDate> occurred;
    for (const Reminder& reminder : rung) {
        occurred << reminder.occurrence;
        QCOMPARE(reminder.record.title, item.title);
        // With no extra reminders in the record, the key of a ring can be worked out again from
        // the record and the due time alone.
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
    // The start is outside the window, so it lies a minute before midnight to let the ring at 0:00
    // in; the end lets in the one at 23:59.
    const std::vector<Reminder> rung =
        RemindersBetween({item}, counter, At(2026, 5, 31, 23, 59), At(2026, 6, 1, 23, 59, 59));
    QCOMPARE(Dues(rung), QList<QDateTime>{QDateTime(QDate(2026, 6, 1), rings)});
}

// RemindersDue looks back to the last check, but less than seven days. Six days and 23 hours after
// 2026-01-17 09:00 the ring is still shown as missed; at seven days exactly it is dropped.
void TestReminders::missedAtStart_data()
{
    QTest::addColumn<QDateTime>("lastChecked");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<QDateTime>>("dues");
    QTest::addColumn<bool>("missed");

    // Rings 2026-01-17 09:00.
    const QList<QDateTime> ring{At(2026, 1, 17, 9)};
    const QList<QDateTime> none;
    // Rings on time and half a minute late do not count as missed, one two days late does. The
    // rows do not say where between these the limit lies.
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
    // A null lastChecked means no earlier check: the limit of seven days alone decides how far
    // back to look.
    QTest::newRow("never checked on this machine, two days old")
        << QDateTime() << At(2026, 1, 19, 10) << ring << true;
    QTest::newRow("never checked on this machine, older than seven days")
        << QDateTime() << At(2026, 2, 1) << none << false;
    QTest::newRow("checked after it already") << At(2026, 1, 17, 10) << At(2026, 1, 18) << none
                                              << false;
    // The last check lies after now, so the window is empty. The ring due ten seconds ago is not
    // shown, as the check in March came after it.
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
    const std::vector<Reminder> rung = RemindersDue({item}, counter, lastChecked, now);
    QCOMPARE(Dues(rung), dues);
    // Where no ring is expected this loop does not run, so the missed column of those rows has no
    // effect.
    for (const Reminder& reminder : rung)
        QCOMPARE(reminder.missed, missed);
}

// The time looked for is strictly after from, and a null QDateTime in a row stands for no ring
// ahead.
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
    // A one-off due exactly at from has rung already. Returning it again would have a caller that
    // waits for the next ring wait for the same moment.
    QTest::newRow("one-off past") << std::vector<DDayItem>{oneOff} << At(2026, 5, 5, 9, 30)
                                  << QDateTime();
    QTest::newRow("yearly: later today") << std::vector<DDayItem>{yearly} << At(2027, 1, 17, 8)
                                         << At(2027, 1, 17, 9);
    QTest::newRow("yearly: at its time, next year's")
        << std::vector<DDayItem>{yearly} << At(2027, 1, 17, 9) << At(2028, 1, 17, 9);
    QTest::newRow("yearly: before its alarm date")
        << std::vector<DDayItem>{yearly} << At(2020, 1, 1) << At(2026, 1, 17, 9);
    // After 2026-02-01 the one-off rings on 05-05, the lunar record on 04-14 and the yearly one
    // not before 2027-01-17. The list is not in that order, so the first hit cannot be taken for
    // the earliest.
    QTest::newRow("the earliest of several")
        << std::vector<DDayItem>{oneOff, lunar, yearly} << At(2026, 2, 1) << At(2026, 4, 14, 8);
    // The search has to pass the whole of 2028 without an occurrence: 2029-04-14 less three days
    // is 04-11.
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

    // The missing result becomes a null QDateTime to match the rows. When there is one, the window
    // from there up to it must hold that ring first, which ties NextReminderAfter to
    // RemindersBetween.
    const std::optional<QDateTime> found = NextReminderAfter(items, counter, from);
    QCOMPARE(found.value_or(QDateTime()), next);
    if (found) // what the timer aims at is what rings then
        QCOMPARE(Dues(RemindersBetween(items, counter, from, *found)).value(0), next);
}

void TestReminders::occurrenceAgreesWithStore_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DDayItem>("item");

    QTest::newRow("solar later this year") << QDate(2026, 1, 1) << Solar(0, 5, 8);
    QTest::newRow("solar passed: next year") << QDate(2026, 6, 1) << Solar(0, 5, 8);
    QTest::newRow("solar today") << QDate(2026, 5, 8) << Solar(0, 5, 8);
    QTest::newRow("Feb 29 in a common year") << QDate(2027, 1, 1) << Solar(0, 2, 29);
    // Day 31 is accepted for February and still has an occurrence, unlike the 2/32 in
    // between_data. Which day it becomes is not fixed here, only that both ways of counting agree.
    QTest::newRow("Feb 31") << QDate(2026, 1, 1) << Solar(0, 2, 31);
    QTest::newRow("one-off ahead") << QDate(2026, 1, 1) << Solar(2026, 5, 8, false);
    QTest::newRow("lunar this year") << QDate(2026, 3, 1) << Lunar(3, 1);
    // On 2026-01-02 the next 12/15 is still that of lunar year 2025, on 2026-02-03: 32 days left.
    QTest::newRow("lunar of last lunar year") << QDate(2026, 1, 2) << Lunar(12, 15);
    QTest::newRow("lunar over a missing year") << QDate(2027, 5, 1) << Lunar(3, 1);
}

void TestReminders::occurrenceAgreesWithStore()
{
    QFETCH(QDate, today);
    QFETCH(DDayItem, item);

    // The store is given the row's day as its clock, so the result does not depend on the day the
    // test runs.
    CDataMgr store(tablePath, dir.filePath(QStringLiteral("unused.xml")),
                   [today] { return today; });
    // CalcDDay writes daysLeft into item, so it has to come before the comparison; today plus
    // daysLeft must be the day that NextOn finds.
    QVERIFY(store.CalcDDay(item));
    const std::optional<QDate> occurrence = store.Counter().NextOn(item, today);
    QVERIFY(occurrence);
    QCOMPARE(*occurrence, today.addDays(item.daysLeft));
}

void TestReminders::timeTheClocksSkipStillRings()
{
    // 02:30 does not exist on 2026-03-08 where clocks move an hour ahead at 02:00 (this test
    // also runs in such a zone); the ring must still come that day, not be lost.
    const DDayItem item = Alarmed(Solar(0, 3, 8), 20260308, 230);
    // The window spans two days, so a ring moved to another day would still be found and then fail
    // the check of its date.
    const std::vector<Reminder> rung =
        RemindersBetween({item}, counter, At(2026, 3, 7), At(2026, 3, 9));
    QCOMPARE(rung.size(), size_t(1));
    QVERIFY(rung[0].due.isValid());
    QCOMPARE(rung[0].due.date(), QDate(2026, 3, 8));
    // Where the time exists the ring is at 02:30; where it is skipped it may come later that day,
    // but not earlier.
    QVERIFY(rung[0].due.time() >= QTime(2, 30));
    // Both functions have to settle on the same moment for the skipped time, or a timer set by one
    // would not match the ring listed by the other.
    QCOMPARE(NextReminderAfter({item}, counter, At(2026, 3, 7)).value_or(QDateTime()), rung[0].due);
}

void TestReminders::milestonesAndLeapMonthsRing_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("rings");

    // The first day counts as day 1, so day 100 of 2026-01-01 is 04-10 and day 200 is 07-19. The
    // three days' distance taken from the first milestone then holds for the others, and for the
    // year's date of 2027-01-01.
    DDayItem together = Alarmed(Solar(2026, 1, 1), 20260407); // 3 days before 100일 (4/10)
    together.count = CountMode::Milestone;
    QTest::newRow("milestone: before 100일") << together << At(2026, 1, 1, 0)
                                            << At(2026, 4, 7, 9);
    QTest::newRow("milestone: then before 200일") << together << At(2026, 4, 7, 9)
                                                 << At(2026, 7, 16, 9);
    QTest::newRow("milestone: before 1주년 too") << together << At(2026, 12, 1, 0)
                                                << At(2026, 12, 29, 9);
    // A count up has one day to ring for, so after 2026-12-29 09:00 there is nothing left, in
    // later years either.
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
    // 2026 has no leap sixth month, so the record falls back to the regular 6/10, and the distance
    // of three days found on the leap day is kept.
    QTest::newRow("leap 6/10 in 2026: the regular month's day (7/23)")
        << leap << At(2025, 8, 1, 0) << At(2026, 7, 20, 9);
}

// Rings as the store counts: its milestones and its leap months, on the shipped table.
void TestReminders::milestonesAndLeapMonthsRing()
{
    QFETCH(DDayItem, item);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, rings);
    // The shipped table is needed here, as TABLE has no entry for 6/10 at all.
    QCOMPARE(NextReminderAfter({item}, ShippedCounter(), from).value_or(QDateTime()), rings);
}

void TestReminders::ringsFollowTheRule_data()
{
    QTest::addColumn<DDayItem>("item");

    const struct
    {
        const char* name;
        CountMode count;
    } counts[] = {{"days left", CountMode::Down},
                  {"counting up", CountMode::Up},
                  {"milestones", CountMode::Milestone}};
    for (const auto& count : counts) {
        for (const bool repeat : {true, false}) {
            // Three ways of counting, repeat on and off and three calendars make 18 rows.
            for (const int calendar : {0, 1, 2}) { // solar, lunar, lunar leap month
                DDayItem item = calendar == 0 ? Solar(2025, 3, 10, repeat) : Lunar(6, 10);
                if (calendar != 0) {
                    item.year = 2025; // a year with a leap 6th month
                    item.repeat = repeat;
                    item.leap = calendar == 2;
                }
                item.count = count.count;
                item.alarm = true;
                // addRow builds the row's name in printf style, so a failure names the
                // combination.
                QTest::addRow("%s, %s, %s", count.name, repeat ? "repeat" : "once",
                              calendar == 0   ? "solar"
                              : calendar == 1 ? "lunar"
                                              : "leap")
                    << item;
            }
        }
    }
}

// Two years of rings against the counting rule asked day by day: a recurring record rings
// three days before every day it comes round on, one that comes once three days before its
// only day. Its alarm is set three days before the first such day in the window.
void TestReminders::ringsFollowTheRule()
{
    QFETCH(DDayItem, item);
    const DayCounter rule = ShippedCounter();
    const QDate start(2025, 1, 1);
    const QDate end(2027, 1, 1);
    // Looking from three days after start keeps the alarm date at start or later. A record that
    // comes once is asked through Count instead, which gives its date.
    const std::optional<QDate> first =
        DayCounter::Recurs(item) ? rule.NextOn(item, start.addDays(3))
                                 : std::optional<QDate>(rule.Count(item, start).date);
    QVERIFY(first && first->isValid());
    item.alarmDate = AlarmDateValue(first->addDays(-3));

    QList<QDate> expected;
    for (QDate day = first->addDays(-3); day < end; day = day.addDays(1)) {
        const QDate occurrence = day.addDays(3);
        // NextOn gives the first occurrence on or after a day, so a day is an occurrence exactly
        // when NextOn returns that same day. An empty result equals no day.
        if (DayCounter::Recurs(item) ? rule.NextOn(item, occurrence) == occurrence
                                     : occurrence == *first)
            expected << day;
    }
    QList<QDate> rung;
    for (const Reminder& reminder :
         RemindersBetween({item}, rule, start.startOfDay(), end.startOfDay())) {
        rung << reminder.due.date();
        // Checked for each ring, so that a right due date joined to a wrong occurrence does not
        // pass.
        QCOMPARE(reminder.occurrence, reminder.due.date().addDays(3));
    }
    QCOMPARE(rung, expected);
    // Milestones ring before each (every 100 days and every year), whatever their repeat box
    // says; a count up rings once.
    if (item.count == CountMode::Milestone)
        QVERIFY(rung.size() >= 6);
    if (item.count == CountMode::Up)
        QCOMPARE(rung.size(), 1);
}

Q_DECLARE_METATYPE(QList<ExtraReminder>)

void TestReminders::everyReminderFollowsTheRule_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QList<ExtraReminder>>("others");

    DDayItem yearly = Solar(2025, 3, 10);
    DDayItem once = Solar(2025, 9, 10, false);
    DDayItem lunar = Lunar(3, 1);
    DDayItem leap = Lunar(6, 10);
    leap.year = 2025; // a year with a leap 6th month
    leap.leap = true;
    DDayItem milestones = Solar(2025, 2, 1);
    milestones.count = CountMode::Milestone;
    const std::pair<const char*, DDayItem> records[] = {
        {"solar yearly", yearly}, {"once", once}, {"lunar", lunar},
        {"leap", leap},           {"milestones", milestones}};
    // The names count the first reminder too, which the test adds itself: "two" is one extra
    // entry, {days before, time}.
    const std::pair<const char*, QList<ExtraReminder>> sets[] = {
        {"two", {{0, 800}}},
        {"three", {{30, 1830}, {0, 2359}}},
        // Longer than a milestone's hundred days: each rings for the milestone it counts to.
        {"three, one far ahead", {{150, 700}, {1, 900}}},
    };
    for (const auto& [recordName, record] : records) {
        for (const auto& [setName, set] : sets) {
            DDayItem item = record;
            item.alarm = true;
            QTest::addRow("%s, %s reminders", recordName, setName) << item << set;
        }
    }
}

// Two years of rings against the counting rule asked day by day: each reminder rings its own
// days before every occurrence the first reminder rings for (before the one occurrence of a
// record that comes once), at its own time, and each ring once.
void TestReminders::everyReminderFollowsTheRule()
{
    QFETCH(DDayItem, item);
    QFETCH(QList<ExtraReminder>, others);
    const DayCounter rule = ShippedCounter();
    const QDate start(2025, 1, 1);
    const QDate end(2027, 1, 1);
    const bool recurs = DayCounter::Recurs(item);
    const std::optional<QDate> first =
        recurs ? rule.NextOn(item, start.addDays(3))
               : std::optional<QDate>(rule.Count(item, start).date);
    QVERIFY(first && first->isValid());
    // The record's own reminder is set three days ahead at 12:00. The extra ones carry their
    // distance themselves and do not depend on this date.
    item.alarmDate = AlarmDateValue(first->addDays(-3));
    item.alarmTime = 1200;
    item.reminders = others;

    // The first reminder is written as an entry like the others, so one loop can work out the
    // rings of all.
    QList<ExtraReminder> all = {{3, 1200}};
    all += others;
    QList<std::pair<QDateTime, QDate>> expected; // when, and the occurrence it is for
    for (const ExtraReminder& reminder : all) {
        // A ring comes before its occurrence, so occurrences after end still count: with 150 days
        // ahead, those up to 2027-05-30 can ring within the window.
        for (QDate occurrence = *first; occurrence < end.addDays(reminder.days);
             occurrence = occurrence.addDays(1)) {
            if (recurs ? rule.NextOn(item, occurrence) != occurrence : occurrence != *first)
                continue;
            const QDateTime due(occurrence.addDays(-reminder.days),
                                QTime(reminder.time / 100, reminder.time % 100));
            // The same limits as RemindersBetween has, start outside and end inside. For the
            // yearly 2025-03-10, the ring 150 days ahead falls on 2024-10-11 and is left out.
            if (due > start.startOfDay() && due <= end.startOfDay())
                expected.append({due, occurrence});
        }
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const std::vector<Reminder> rings =
        RemindersBetween({item}, rule, start.startOfDay(), end.startOfDay());
    QList<std::pair<QDateTime, QDate>> rung;
    QSet<QString> keys;
    for (const Reminder& reminder : rings) {
        rung.append({reminder.due, reminder.occurrence});
        keys.insert(reminder.key);
    }
    // Sorted by time and then by occurrence on both sides, so the comparison does not hang on the
    // order in which rings of the same moment are returned.
    std::stable_sort(rung.begin(), rung.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    QCOMPARE(rung, expected);
    // The set drops equal keys, so the sizes match only if no two rings share one.
    QCOMPARE(keys.size(), qsizetype(rings.size()));
    // Keeps the test from passing on two empty lists. The record that comes once just reaches the
    // limit, with one ring for each reminder.
    QVERIFY(rung.size() >= all.size());

    // The next ring after each is the one that follows it.
    for (qsizetype i = 0; i + 1 < rung.size(); ++i) {
        // Two rings of one moment have the same next time, which lies after both, so only the last
        // of them can be checked against its follower.
        if (rung[i + 1].first == rung[i].first)
            continue;
        QCOMPARE(NextReminderAfter({item}, rule, rung[i].first).value_or(QDateTime()),
                 rung[i + 1].first);
    }
}

void TestReminders::twoInTheSameMinuteBothRing_data()
{
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDateTime>("at");

    // On the day of one year's date, and a year ahead of the next one's.
    DDayItem yearly = Alarmed(Solar(2000, 5, 1), 20260501);
    // 365 days before 2027-05-01 is 2026-05-01, the day the first reminder rings for this year's
    // date.
    yearly.reminders = {{365, 900}};
    QTest::newRow("yearly: this year's day and next year's") << yearly << At(2026, 5, 1, 9);
    // On the 100일 and a hundred days before the 200일.
    DDayItem milestones = Alarmed(Solar(2026, 1, 1), 20260410);
    milestones.count = CountMode::Milestone;
    // Day 200 is 2026-07-19, and a hundred days before it is 04-10, which is day 100.
    milestones.reminders = {{100, 900}};
    QTest::newRow("milestones: 100일 and 200일") << milestones << At(2026, 4, 10, 9);
    // Two others of the same minute.
    DDayItem others = Alarmed(Solar(2000, 5, 1), 20260424);
    // The first reminder rings a week ahead, on 04-24, and stays out of the window; the two rings
    // expected come from the extra entries alone.
    others.reminders = {{0, 900}, {365, 900}};
    QTest::newRow("yearly: two after the first") << others << At(2026, 5, 1, 9);
}

// Rings of one record due in the same minute, each for its own occurrence, are rung both, under
// keys of their own; the same reminder given twice rings once.
void TestReminders::twoInTheSameMinuteBothRing()
{
    QFETCH(DDayItem, item);
    QFETCH(QDateTime, at);
    const DayCounter rule = ShippedCounter();
    item.reminders += item.reminders; // a repeated entry is the same reminder
    // The window is the one minute up to and including at, so rings at other times cannot add to
    // the count.
    const std::vector<Reminder> rings = RemindersBetween({item}, rule, at.addSecs(-60), at);
    QCOMPARE(rings.size(), size_t(2));
    QCOMPARE(rings[0].due, at);
    QCOMPARE(rings[1].due, at);
    // Record and due time are the same for both, so the key of one of them at least has to hold
    // more than these two.
    QVERIFY(rings[0].key != rings[1].key);
    QVERIFY(rings[0].occurrence != rings[1].occurrence);
    // Both dates must be days the record really comes round on, not just different ones.
    for (const Reminder& reminder : rings)
        QCOMPARE(rule.NextOn(item, reminder.occurrence), std::optional(reminder.occurrence));
}

// A key depends on the due time and on what identifies the record: title, calendar, leap month and
// day are shown to change it, while an edited memo is not.
void TestReminders::keyIsStable()
{
    const DDayItem item = Alarmed(Solar(1990, 1, 20), 20260117);
    const QDateTime due = At(2027, 1, 17, 9);
    const QString key = ReminderKey(item, due);
    // Taken from a copy, the key must be the same, so it may not rest on where the record lies in
    // memory.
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
    // Built from the lunar record, so that the leap flag is the only difference between the two
    // keys.
    DDayItem leap = lunar;
    leap.leap = true;
    QVERIFY(ReminderKey(leap, due) != ReminderKey(lunar, due));
    DDayItem moved = item;
    moved.day = 21;
    QVERIFY(ReminderKey(moved, due) != key);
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
    // Seven days before 2026-01-20 is 01-13, already past on 01-15, so the date before next year's
    // occurrence is picked.
    QTest::newRow("yearly, 7 days before, this year's passed")
        << yearly << QDate(2026, 1, 15) << 7 << QDate(2027, 1, 13);
    // An alarm date that is today still counts; only days before today are passed over.
    QTest::newRow("yearly, 1 day before, that is today") << yearly << QDate(2026, 1, 19) << 1
                                                         << QDate(2026, 1, 19);
    QTest::newRow("lunar, 3 days before") << Lunar(3, 1) << QDate(2026, 1, 1) << 3
                                          << QDate(2026, 4, 14);
    // 2027-04-04 was the day before today and 2028 has no entry, so the pick is three days before
    // 2029-04-14.
    QTest::newRow("lunar, over a year the table lacks") << Lunar(3, 1) << QDate(2027, 4, 5) << 3
                                                        << QDate(2029, 4, 11);
    QTest::newRow("one-off") << Solar(2026, 5, 8, false) << QDate(2026, 1, 1) << 7
                             << QDate(2026, 5, 1);
    // Without a year a one-off has no occurrence to count back from, so the result is an invalid
    // date, not today or the alarm date as it stands.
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

    const QDate picked = AlarmDateForOffset(item, counter, today, daysBefore);
    QCOMPARE(picked, alarmDate);
    if (picked.isValid()) { // the picked date reads back as the choice
        const DDayItem withAlarm = Alarmed(item, AlarmDateValue(picked));
        // A missing offset becomes -1, which no row uses, so it cannot pass for the 0 of an alarm
        // on the day itself.
        QCOMPARE(AlarmOffsetDays(withAlarm, counter).value_or(-1), daysBefore);
    }
}

// Runs the slots with no GUI application. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
