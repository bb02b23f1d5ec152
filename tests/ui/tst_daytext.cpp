/*
 * Compares the Korean and English wording of day counts, lunar dates, reminder bodies and alarm
 * offsets with fixed texts. Rows come from the `_data` slots; a test makes its text once with no
 * translator, which gives Korean, and once more through InEnglish(), which has the translator in
 * place during the call. Reminder bodies and offsets rest on one shared DayCounter, loaded with
 * the translator in initTestCase() before any row runs. The current day is handed in or fixed by
 * the row's dates, so the expected counts do not depend on when the tests run.
 */
#include "AlarmRecords.h"
#include "DayText.h"

#include <QtTest>

// The rows carry whole records, and a column type must be known to Qt's meta-type system before
// addColumn() and QFETCH can hold it.
Q_DECLARE_METATYPE(DDayItem)

class TestDayText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void count_data();
    void count();
    void lunarDate_data();
    void lunarDate();
    void body_data();
    void body();
    void offsetText_data();
    void offsetText();

private:
    // What `make` says in English.
    template<class Make>
    QString InEnglish(Make make)
    {
        // `make` has to run between these two calls, since a text is translated at the moment it
        // is made. The finished string is returned and compared by the caller after the translator
        // is gone, so a failed comparison cannot leave later rows in English.
        QCoreApplication::installTranslator(&english);
        const QString text = make();
        QCoreApplication::removeTranslator(&english);
        return text;
    }

    // Filled in initTestCase(); a lunar record cannot be placed on a solar date without its table.
    DayCounter counter;
    QTranslator english;
};

void TestDayText::initTestCase()
{
    // An empty table would show up later as many wrong lunar dates, so it is checked here, where a
    // failure stops the whole run.
    counter = ShippedCounter();
    QVERIFY(!counter.Table().empty());
    QVERIFY(english.load(QStringLiteral(":/i18n/wendaly_en.qm")));
}

void TestDayText::count_data()
{
    // The kind travels as an int and is cast back in count(). `days` counts from today to the day
    // meant: positive ahead, 0 on the day, negative once past. Counting up numbers the first day
    // 1, so -27 gives 1 + 27 = D+28 and -99 gives D+100, while 3 days before it is still D-3.
    // English ordinals follow the last digit except for 11 to 13, also within 111.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("korean");
    QTest::addColumn<QString>("english");

    // Starts a row and hands it back so that the two texts can be appended. It returns a pointer
    // because a lambda's deduced return type would drop the reference; the row itself belongs to
    // Qt Test's table and outlives the call.
    const auto row = [](const char* name, CountKind kind, int number, int days) {
        return &(QTest::newRow(name) << int(kind) << number << days);
    };
    *row("days left", CountKind::DaysLeft, 0, 12) << "12 일" << "12 days";
    *row("one day left", CountKind::DaysLeft, 0, 1) << "1 일" << "1 day";
    *row("days left: the day", CountKind::DaysLeft, 0, 0) << "0 일" << "D-day";
    *row("a one-off past", CountKind::DaysLeft, 0, -2) << "-2 일" << "-2 days";
    *row("a one-off past by a day", CountKind::DaysLeft, 0, -1) << "-1 일" << "-1 day";
    *row("not countable", CountKind::CountUp, 0, DDAY_UNKNOWN) << "9999 일" << "9999 days";
    *row("up: before the first day", CountKind::CountUp, 0, 3) << "D-3" << "D-3";
    *row("up: the first day is D+1", CountKind::CountUp, 0, 0) << "D+1" << "D+1";
    *row("up: the 28th day", CountKind::CountUp, 0, -27) << "D+28" << "D+28";
    *row("up: the hundredth day is D+100", CountKind::CountUp, 0, -99) << "D+100" << "D+100";
    *row("first day to come", CountKind::FirstDay, 1, 278) << "1일 D-278" << "1 day D-278";
    *row("100 days ahead", CountKind::Hundreds, 100, 59) << "100일 D-59" << "100 days D-59";
    *row("1000 days, on the day", CountKind::Hundreds, 1000, 0) << "1000일 D-day"
                                                              << "1000 days D-day";
    *row("a milestone passed, in a late note", CountKind::Hundreds, 200, -1) << "200일 D+1"
                                                                           << "200 days D+1";
    *row("1st year", CountKind::Years, 1, 0) << "1주년 D-day" << "1st anniversary D-day";
    *row("2nd year", CountKind::Years, 2, 5) << "2주년 D-5" << "2nd anniversary D-5";
    *row("3rd year", CountKind::Years, 3, 3) << "3주년 D-3" << "3rd anniversary D-3";
    *row("4th year", CountKind::Years, 4, 3) << "4주년 D-3" << "4th anniversary D-3";
    *row("11th year", CountKind::Years, 11, 3) << "11주년 D-3" << "11th anniversary D-3";
    *row("12th year", CountKind::Years, 12, 3) << "12주년 D-3" << "12th anniversary D-3";
    *row("13th year", CountKind::Years, 13, 3) << "13주년 D-3" << "13th anniversary D-3";
    *row("21st year", CountKind::Years, 21, 3) << "21주년 D-3" << "21st anniversary D-3";
    *row("22nd year", CountKind::Years, 22, 3) << "22주년 D-3" << "22nd anniversary D-3";
    *row("23rd year", CountKind::Years, 23, 3) << "23주년 D-3" << "23rd anniversary D-3";
    *row("111th year", CountKind::Years, 111, 3) << "111주년 D-3" << "111th anniversary D-3";
}

void TestDayText::count()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(int, days);
    QFETCH(QString, korean);
    QFETCH(QString, english);
    // Both languages go through this one lambda, so they cannot differ in their arguments. A
    // `days` value of 0 or below is passed on with its sign.
    const auto make = [&] { return CountText(CountKind(kind), quint16(number), days); };
    QCOMPARE(make(), korean);
    QCOMPARE(InEnglish(make), english);
}

void TestDayText::lunarDate_data()
{
    // The date is fixed at 6/10 in lunarDate(), so the leap flag is the one thing that changes the
    // text.
    QTest::addColumn<bool>("leap");
    QTest::addColumn<QString>("korean");
    QTest::addColumn<QString>("english");
    QTest::newRow("ordinary month") << false << "(음 6/10)" << "(lunar 6/10)";
    QTest::newRow("leap month") << true << "(음 윤6/10)" << "(lunar leap 6/10)";
}

void TestDayText::lunarDate()
{
    QFETCH(bool, leap);
    QFETCH(QString, korean);
    QFETCH(QString, english);
    QCOMPARE(LunarDateText(6, 10, leap), korean);
    QCOMPARE(InEnglish([&] { return LunarDateText(6, 10, leap); }), english);
}

void TestDayText::body_data()
{
    // `due` is when the reminder was to ring, `occurrence` the day it is about, and `today` the
    // day the text is read. The count runs from `today` to `occurrence`.
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QDate>("occurrence");
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("english");

    const DDayItem birthday = Solar(1990, 12, 30);
    // From 12/18 to 12/30 is 12 days. The category is the user's own text, so it stays Korean in
    // the English body too.
    QTest::newRow("12 days ahead") << birthday << QDate(2026, 12, 30) << At(2026, 12, 18, 9)
                                   << false << QDate(2026, 12, 18)
                                   << QStringLiteral("생일 · 12/30 · 12 일")
        << QStringLiteral("생일 · 12/30 · 12 days");
    QTest::newRow("on the day") << birthday << QDate(2026, 12, 30) << At(2026, 12, 30, 9) << false
                                << QDate(2026, 12, 30) << QStringLiteral("생일 · 12/30 · 0 일")
        << QStringLiteral("생일 · 12/30 · D-day");
    // A missed reminder gets a line in front with the time it was due. The count still starts from
    // today: 12/20 to 12/30 gives 10, where the due day would have given 12.
    QTest::newRow("missed") << birthday << QDate(2026, 12, 30) << At(2026, 12, 18, 9, 5) << true
                            << QDate(2026, 12, 20)
                            << QStringLiteral("놓친 알림 · 12/18 09:05\n생일 · 12/30 · 10 일")
        << QStringLiteral("Missed reminder · 12/18 09:05\n생일 · 12/30 · 10 days");
    DDayItem withMemo = birthday;
    // The memo's first line alone is shown, with its blanks trimmed. The \r of the line end must
    // not survive in the text either.
    withMemo.memo = QStringLiteral("  케이크 주문  \r\n둘째 줄");
    QTest::newRow("memo's first line") << withMemo << QDate(2026, 12, 30) << At(2026, 12, 27, 9)
                                       << false << QDate(2026, 12, 27)
                                       << QStringLiteral("생일 · 12/30 · 3 일\n케이크 주문")
        << QStringLiteral("생일 · 12/30 · 3 days\n케이크 주문");
    DDayItem seollal = Lunar(1, 1);
    seollal.type = QStringLiteral("명절");
    QTest::newRow("lunar") << seollal << QDate(2026, 2, 17) << At(2026, 2, 17, 9) << false
                           << QDate(2026, 2, 17) << QStringLiteral("명절 · 2/17 (음 1/1) · 0 일")
        << QStringLiteral("명절 · 2/17 (lunar 1/1) · D-day");
    // A yearly 2/29 falls on 3/1 in 2029, which has no such day. From 2/26 that is 3 days: 27, 28
    // and 3/1.
    QTest::newRow("Feb 29 in a common year") << Solar(0, 2, 29) << QDate(2029, 3, 1)
                                             << At(2029, 2, 26, 9) << false << QDate(2029, 2, 26)
                                             << QStringLiteral("생일 · 3/1 · 3 일")
        << QStringLiteral("생일 · 3/1 · 3 days");
    // The null occurrence keeps body() from counting at all, and the text is then the category
    // with no date and no number after it.
    QTest::newRow("date that is no date") << Solar(0, 2, 32) << QDate() << At(2026, 5, 5, 9)
                                          << false << QDate(2026, 5, 5) << QStringLiteral("생일")
        << QStringLiteral("생일");
    // As the store counts them on the day of the occurrence.
    DDayItem together = Solar(2026, 1, 1);
    together.type = QStringLiteral("연애");
    // The start day is day 1, so the 200th day of 2026-01-01 is 199 days later, 7/19. Three days
    // before it, on 7/16, the text is 200일 D-3.
    together.count = CountMode::Milestone;
    QTest::newRow("a milestone: its own day and number")
        << together << QDate(2026, 7, 19) << At(2026, 7, 16, 9) << false << QDate(2026, 7, 16)
        << QStringLiteral("연애 · 7/19 · 200일 D-3")
        << QStringLiteral("연애 · 7/19 · 200 days D-3");
    QTest::newRow("a yearly milestone on the day")
        << together << QDate(2027, 1, 1) << At(2027, 1, 1, 9) << false << QDate(2027, 1, 1)
        << QStringLiteral("연애 · 1/1 · 1주년 D-day")
        << QStringLiteral("연애 · 1/1 · 1st anniversary D-day");
    DDayItem firstDay = Solar(2027, 1, 1);
    // Before the first day a record that counts up counts down to it: 12/29 to 1/1 is D-3.
    firstDay.count = CountMode::Up;
    QTest::newRow("counting up, before its first day")
        << firstDay << QDate(2027, 1, 1) << At(2026, 12, 29, 9) << false << QDate(2026, 12, 29)
        << QStringLiteral("생일 · 1/1 · D-3")
        << QStringLiteral("생일 · 1/1 · D-3");
    DDayItem leap = Lunar(6, 10);
    // The mark 윤 follows the year of the occurrence and not just the record's flag: 2025 has a
    // leap sixth month, so 8/3 is written as leap.
    leap.leap = true;
    QTest::newRow("leap month, in a year that has it")
        << leap << QDate(2025, 8, 3) << At(2025, 8, 3, 9) << false << QDate(2025, 8, 3)
        << QStringLiteral("생일 · 8/3 (음 윤6/10) · 0 일")
        << QStringLiteral("생일 · 8/3 (lunar leap 6/10) · D-day");
    // In 2026 the same record falls in the ordinary sixth month, and the mark is left out although
    // `leap` is still set.
    QTest::newRow("leap month, in a year without it")
        << leap << QDate(2026, 7, 23) << At(2026, 7, 23, 9) << false << QDate(2026, 7, 23)
        << QStringLiteral("생일 · 7/23 (음 6/10) · 0 일")
        << QStringLiteral("생일 · 7/23 (lunar 6/10) · D-day");
    DDayItem longType = birthday;
    // 300 characters become 200 and an ellipsis; the date and the count after them are kept whole.
    longType.type = QString(300, QLatin1Char('x'));
    QTest::newRow("long category is cut")
        << longType << QDate(2026, 12, 30) << At(2026, 12, 30, 9) << false << QDate(2026, 12, 30)
        << QString(200, QLatin1Char('x')) + QStringLiteral("… · 12/30 · 0 일")
        << QString(200, QLatin1Char('x')) + QStringLiteral("… · 12/30 · D-day");
}

void TestDayText::body()
{
    QFETCH(DDayItem, item);
    QFETCH(QDate, occurrence);
    QFETCH(QDateTime, due);
    QFETCH(bool, missed);
    QFETCH(QDate, today);
    QFETCH(QString, body);
    QFETCH(QString, english);

    // As the scheduler makes it: counted on the day it is for, on the shipped table.
    Reminder reminder;
    // `counted` keeps its default for an invalid occurrence, as there is no day to count on. It is
    // computed for the occurrence's day, while the number of days in the text comes from `today`.
    reminder.record = item;
    reminder.occurrence = occurrence;
    if (occurrence.isValid())
        reminder.counted = counter.Count(item, occurrence);
    reminder.due = due;
    reminder.missed = missed;
    QCOMPARE(ReminderBody(reminder, today), body);
    QCOMPARE(InEnglish([&] { return ReminderBody(reminder, today); }), english);
}

void TestDayText::offsetText_data()
{
    // The alarm date is a number in the form yyyymmdd. The text tells how far it lies from the
    // occurrence it belongs to, and is empty when one of the two is no real date.
    QTest::addColumn<DDayItem>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");

    QTest::newRow("yearly, 3 days before") << Alarmed(Solar(0, 1, 20), 20260117)
                                           << QStringLiteral("매년 3일 전")
        << QStringLiteral("3 days before, every year");
    QTest::newRow("yearly, on the day") << Alarmed(Solar(0, 1, 20), 20260120)
                                        << QStringLiteral("매년 당일")
        << QStringLiteral("On the day, every year");
    // 2026-01-21 is already past that year's 1/20, so it is measured to 2027-01-20, which is 364
    // days on. A yearly record therefore has no "days after".
    QTest::newRow("yearly, a day after: next year's, 364 days before")
        << Alarmed(Solar(0, 1, 20), 20260121) << QStringLiteral("매년 364일 전")
        << QStringLiteral("364 days before, every year");
    // The lunar date goes through the table first: 3/1 of 2026 is 4/17, seven days after the
    // alarm.
    QTest::newRow("lunar, 7 days before") << Alarmed(Lunar(3, 1), 20260410)
                                          << QStringLiteral("매년 7일 전")
        << QStringLiteral("7 days before, every year");
    QTest::newRow("one-off, 1 day before") << Alarmed(Solar(2026, 5, 8, false), 20260507)
                                           << QStringLiteral("1일 전")
        << QStringLiteral("1 day before");
    QTest::newRow("one-off, on the day") << Alarmed(Solar(2026, 5, 8, false), 20260508)
                                         << QStringLiteral("당일")
        << QStringLiteral("On the day");
    // A one-off date has no later occurrence to belong to, so here 5/10 against 5/8 does read as
    // two days after.
    QTest::newRow("one-off, 2 days after") << Alarmed(Solar(2026, 5, 8, false), 20260510)
                                           << QStringLiteral("2일 후")
        << QStringLiteral("2 days after");
    QTest::newRow("date that is no date") << Alarmed(Solar(0, 2, 32), 20260101) << QString()
        << QString();
    // 20261340 would be month 13 and day 40.
    QTest::newRow("alarm date that is no date") << Alarmed(Solar(0, 1, 20), 20261340) << QString()
        << QString();
    // A lunar month has 29 or 30 days, so there is no occurrence to measure from in any year.
    QTest::newRow("lunar 31st, which no month has") << Alarmed(Lunar(5, 31), 20260101) << QString()
        << QString();
    DDayItem firstDay = Alarmed(Solar(2027, 1, 1), 20261229);
    // The record repeats, yet counting up has a single first day, so the text has no "every year":
    // 12/29 to 1/1 is 3 days.
    firstDay.count = CountMode::Up;
    QTest::newRow("counting up: once, before the first day") << firstDay
                                                              << QStringLiteral("3일 전")
        << QStringLiteral("3 days before");
    // The 100th day from 1/1 is 4/10, three days after the alarm on 4/7. The offset holds for the
    // milestones that follow as well.
    DDayItem together = Alarmed(Solar(2026, 1, 1), 20260407);
    together.count = CountMode::Milestone;
    QTest::newRow("milestones: before each") << together << QStringLiteral("기념일마다 3일 전")
        << QStringLiteral("3 days before, at every milestone");
}

void TestDayText::offsetText()
{
    QFETCH(DDayItem, item);
    QFETCH(QString, text);
    QFETCH(QString, english);
    // The counter is passed for the lunar rows, whose solar day has to be looked up.
    QCOMPARE(AlarmOffsetText(item, counter), text);
    QCOMPARE(InEnglish([&] { return AlarmOffsetText(item, counter); }), english);
}

QTEST_GUILESS_MAIN(TestDayText)
#include "tst_daytext.moc"
