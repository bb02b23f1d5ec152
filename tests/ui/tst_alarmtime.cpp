// Alarm time text: value <-> text, what typing is read as and what is refused, the offered
// list, the round trip.
#include "AlarmTime.h"

#include <QtTest>

// Pins down how alarm times turn into text and back, with a time held as one number, hour * 100 +
// minute, so 1330 is half past one in the afternoon. Qt Test runs initTestCase first, then the
// test slots, calling a slot that has a _data partner once for each row of its table. The slots
// share one translator, which is loaded once and installed only around the English checks. An
// installed translator acts on the whole application, so the Korean expectations hold only while
// it is not installed.
class TestAlarmTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void format_data();
    void format();
    void parse_data();
    void parse();
    void offeredList();
    void roundTrip_data();
    void roundTrip();

private:
    // A member because installTranslator keeps just a pointer: the object has to outlive every
    // stretch in which it is installed.
    QTranslator translator; // the English interface's
};

// Loads the translation without installing it, so the slots start with the Korean source texts. A
// failure here makes Qt Test skip all the test slots.
void TestAlarmTime::initTestCase()
{
    QVERIFY(translator.load(QStringLiteral(":/i18n/wendaly_en.qm")));
}

// The texts are plain literals, which Qt Test converts from UTF-8 for a QString column, so this
// source must stay UTF-8.
void TestAlarmTime::format_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");
    QTest::newRow("midnight") << 0 << "오전 12:00" << "12:00 AM";
    QTest::newRow("half past midnight") << 30 << "오전 12:30" << "12:30 AM";
    // Hour 0 shows as 12 for any minute, not just for the half-hour values in the offered list.
    QTest::newRow("other first-hour value is 12 too") << 46 << "오전 12:46" << "12:46 AM";
    QTest::newRow("one") << 100 << "오전 1:00" << "1:00 AM";
    QTest::newRow("minutes padded") << 905 << "오전 9:05" << "9:05 AM";
    QTest::newRow("eleven thirty") << 1130 << "오전 11:30" << "11:30 AM";
    QTest::newRow("noon") << 1200 << "오후 12:00" << "12:00 PM";
    QTest::newRow("noon and three minutes") << 1203 << "오후 12:03" << "12:03 PM";
    QTest::newRow("afternoon hours on a 12-hour clock") << 1330 << "오후 1:30" << "1:30 PM";
    QTest::newRow("last minute") << 2359 << "오후 11:59" << "11:59 PM";
    // Values no time of day: shown as they ring.
    QTest::newRow("negative") << -1 << "오전 9:00" << "9:00 AM";
    QTest::newRow("hour 24") << 2400 << "오전 9:00" << "9:00 AM";
    // Hour 9, minute 60: expected to give the same 9:00 as the other invalid values, not to roll
    // over to 10:00.
    QTest::newRow("minute 60") << 960 << "오전 9:00" << "9:00 AM";
    QTest::newRow("far out") << 99999 << "오전 9:00" << "9:00 AM";
}

// Checks each value twice, first with no translator and then with the English one, so the order of
// the two comparisons matters.
void TestAlarmTime::format()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, english);
    QCOMPARE(FormatAlarmTime(value), text);
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(FormatAlarmTime(value), english);
    QCoreApplication::removeTranslator(&translator);
}

// Refusal can be written as -1 because valid results run from 0 (midnight) to 2359 and are never
// negative.
void TestAlarmTime::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: refused

    QTest::newRow("afternoon marker") << QStringLiteral("오후 3:00") << 1500;
    QTest::newRow("morning marker") << QStringLiteral("오전 9:30") << 930;
    // With a marker, 12 counts as hour 0 of its half-day: morning gives 0, afternoon gives 12.
    QTest::newRow("12 in the morning is midnight") << QStringLiteral("오전 12:00") << 0;
    QTest::newRow("12 in the afternoon is noon") << QStringLiteral("오후 12:30") << 1230;
    QTest::newRow("marker glued to the time") << QStringLiteral("오후3:00") << 1500;
    QTest::newRow("blanks anywhere") << QStringLiteral("  오후 \t 3:05  ") << 1505;
    QTest::newRow("PM after") << QStringLiteral("3:00 PM") << 1500;
    QTest::newRow("pm before") << QStringLiteral("pm 3:00") << 1500;
    QTest::newRow("Am glued after") << QStringLiteral("12:15Am") << 15;
    QTest::newRow("24-hour") << QStringLiteral("15:00") << 1500;
    QTest::newRow("24-hour, two-digit hour") << QStringLiteral("09:30") << 930;
    QTest::newRow("24-hour midnight") << QStringLiteral("0:00") << 0;
    QTest::newRow("24-hour last minute") << QStringLiteral("23:59") << 2359;
    // Without a colon the last two digits are the minutes, so three digits leave a one-digit hour:
    // 930 is 9:30.
    QTest::newRow("hhmm") << QStringLiteral("1530") << 1530;
    QTest::newRow("hmm") << QStringLiteral("930") << 930;
    // A marker beside a 24-hour hour is accepted when both name the same half of the day; 오전 13:00
    // further down is refused.
    QTest::newRow("afternoon and an agreeing 24-hour hour") << QStringLiteral("오후 13:30") << 1330;
    QTest::newRow("morning and hour 0") << QStringLiteral("오전 0:45") << 45;
    // An hour alone, as people write it.
    QTest::newRow("bare hour, AM") << QStringLiteral("9 AM") << 900;
    QTest::newRow("bare hour, am glued") << QStringLiteral("9am") << 900;
    QTest::newRow("bare hour, PM") << QStringLiteral("9 PM") << 2100;
    QTest::newRow("bare hour, p.m.") << QStringLiteral("11 p.m.") << 2300;
    QTest::newRow("bare 12 AM is midnight") << QStringLiteral("12 AM") << 0;
    QTest::newRow("bare 12 pm is noon") << QStringLiteral("12pm") << 1200;
    QTest::newRow("afternoon, hour in 시") << QStringLiteral("오후 3시") << 1500;
    QTest::newRow("morning, hour in 시") << QStringLiteral("오전 9시") << 900;
    QTest::newRow("afternoon, 시 and 분") << QStringLiteral("오후 3시 30분") << 1530;
    QTest::newRow("시 and 분 glued") << QStringLiteral("오후3시5분") << 1505;
    QTest::newRow("시 and minutes without 분") << QStringLiteral("오전 10시 15") << 1015;
    QTest::newRow("half past in 시") << QStringLiteral("오후 3시 반") << 1530;
    QTest::newRow("24-hour 시") << QStringLiteral("15시") << 1500;
    QTest::newRow("a.m. after the time") << QStringLiteral("7:45 a.m.") << 745;

    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("blanks only") << QStringLiteral("  : ") << -1;
    // After a Korean marker a lone number is not enough; it needs 시, as in the accepted 오후 3시.
    QTest::newRow("hour only") << QStringLiteral("오후 3") << -1;
    QTest::newRow("two digits") << QStringLiteral("30") << -1;
    QTest::newRow("five digits") << QStringLiteral("12345") << -1;
    QTest::newRow("one-digit minutes") << QStringLiteral("9:5") << -1;
    QTest::newRow("hour 24") << QStringLiteral("24:00") << -1;
    QTest::newRow("hhmm hour 24") << QStringLiteral("2400") << -1;
    QTest::newRow("minute 60") << QStringLiteral("12:60") << -1;
    QTest::newRow("morning and an afternoon hour") << QStringLiteral("오전 13:00") << -1;
    QTest::newRow("afternoon and hour 0") << QStringLiteral("오후 0:30") << -1;
    QTest::newRow("afternoon and hour 25") << QStringLiteral("오후 25:00") << -1;
    QTest::newRow("two markers") << QStringLiteral("오후 3:00 pm") << -1;
    QTest::newRow("other word") << QStringLiteral("저녁 12:15") << -1;
    // 분 belongs with 시 only, so it is refused after a colon time.
    QTest::newRow("trailing text") << QStringLiteral("오전 9:30분") << -1;
    QTest::newRow("sign") << QStringLiteral("-1:30") << -1;
    // Far more digits than an int can hold, which must end in a refusal and not in some overflowed
    // time.
    QTest::newRow("long text") << QString(40000, QLatin1Char('9')) << -1;
    // A bare hour is taken only with a Latin marker after it: "9 PM" is read, while this row and
    // "PM 9" are not.
    QTest::newRow("bare hour before a Korean marker") << QStringLiteral("3 오후") << -1;
    QTest::newRow("bare hour after a marker") << QStringLiteral("PM 9") << -1;
    QTest::newRow("bare hour 13 PM") << QStringLiteral("13 AM") << -1;
    QTest::newRow("시 hour 24") << QStringLiteral("24시") << -1;
    QTest::newRow("분 60") << QStringLiteral("오후 3시 60분") << -1;
    QTest::newRow("분 without 시") << QStringLiteral("30분") << -1;
    QTest::newRow("시 and a colon time") << QStringLiteral("3시 3:00") << -1;
    QTest::newRow("morning marker and an afternoon 시") << QStringLiteral("오전 15시") << -1;
}

// An empty result becomes -1, so one comparison covers both the accepted and the refused rows.
void TestAlarmTime::parse()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ParseAlarmTime(text).value_or(-1), value);
}

void TestAlarmTime::offeredList()
{
    const QStringList texts = AlarmTimeTexts();
    // Two entries for each of 24 hours. Entry i is hour i / 2 and minute i % 2 * 30, so index 23
    // is 11:30 and index 26 is 13:00, shown as 오후 1:00.
    QCOMPARE(texts.size(), 48);
    QCOMPARE(texts.first(), QStringLiteral("오전 12:00"));
    QCOMPARE(texts.at(1), QStringLiteral("오전 12:30"));
    QCOMPARE(texts.at(2), QStringLiteral("오전 1:00"));
    QCOMPARE(texts.at(23), QStringLiteral("오전 11:30"));
    QCOMPARE(texts.at(24), QStringLiteral("오후 12:00"));
    QCOMPARE(texts.at(26), QStringLiteral("오후 1:00"));
    QCOMPARE(texts.last(), QStringLiteral("오후 11:30"));
    // Every entry is a real time, in half-hour steps.
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(ParseAlarmTime(texts.at(i)), std::optional<int>(i / 2 * 100 + i % 2 * 30));
}

void TestAlarmTime::roundTrip_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Korean") << false;
    QTest::newRow("English") << true;
}

// Runs all 1440 minutes of a day through both functions in the row's language, so the parser must
// accept whatever the formatter writes.
void TestAlarmTime::roundTrip()
{
    QFETCH(bool, english);
    if (english)
        QCoreApplication::installTranslator(&translator);
    // QFAIL returns from the slot at once, so the removal sits in a guard that runs on every way
    // out. In the Korean row nothing was installed and the removal does nothing.
    const auto done = qScopeGuard([this] { QCoreApplication::removeTranslator(&translator); });
    // Every time of day reads back from its text as itself.
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            // Built from hour and minute because counting straight from 0 to 2359 would pass
            // through values such as 60 to 99, which are no time of day.
            const int v = hour * 100 + minute;
            const std::optional<int> back = ParseAlarmTime(FormatAlarmTime(v));
            // An empty optional is unequal to any int, so a refused text fails here as well and is
            // reported as -1.
            if (back != v)
                QFAIL(qPrintable(QStringLiteral("round trip of %1 via \"%2\" gave %3")
                                     .arg(v)
                                     .arg(FormatAlarmTime(v))
                                     .arg(back.value_or(-1))));
        }
    }
}

// Creates a QCoreApplication without any GUI, which is enough for installing translators.
QTEST_GUILESS_MAIN(TestAlarmTime)
#include "tst_alarmtime.moc"
