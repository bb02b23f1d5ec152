// Alarm time text: value <-> text, the offered list, the round trip.
#include "AlarmTime.h"

#include <QtTest>

class TestAlarmTime : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void parse_data();
    void parse();
    void offeredList();
    void roundTrip();
    void longText();
};

void TestAlarmTime::format_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight") << 0 << QStringLiteral("오전 12:00");
    QTest::newRow("half past midnight") << 30 << QStringLiteral("오전 12:30");
    QTest::newRow("other first-hour value uses hour 0") << 45 << QStringLiteral("오전 0:45");
    QTest::newRow("quarter past midnight") << 15 << QStringLiteral("오전 0:15");
    QTest::newRow("one") << 100 << QStringLiteral("오전 1:00");
    QTest::newRow("nine") << 900 << QStringLiteral("오전 9:00");
    QTest::newRow("nine thirty") << 930 << QStringLiteral("오전 9:30");
    QTest::newRow("eleven thirty") << 1130 << QStringLiteral("오전 11:30");
    QTest::newRow("noon, minutes not padded") << 1200 << QStringLiteral("오후 12:0");
    QTest::newRow("twelve thirty") << 1230 << QStringLiteral("오후 12:30");
    QTest::newRow("hours not reduced by 12") << 1300 << QStringLiteral("오후 13:0");
    QTest::newRow("thirteen thirty") << 1330 << QStringLiteral("오후 13:30");
    QTest::newRow("twenty-three thirty") << 2330 << QStringLiteral("오후 23:30");
    QTest::newRow("negative treated as unsigned") << -1 << QStringLiteral("오후 42949672:95");
}

void TestAlarmTime::format()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(FormatAlarmTime(value), text);
}

void TestAlarmTime::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("blanks only") << QStringLiteral("  : ") << 0;
    QTest::newRow("two tokens") << QStringLiteral("9:00") << 0;
    QTest::newRow("marker and hour only") << QStringLiteral("오전 9") << 0;
    QTest::newRow("midnight") << QStringLiteral("오전 12:00") << 0;
    QTest::newRow("half past midnight") << QStringLiteral("오전 12:30") << 30;
    QTest::newRow("nine") << QStringLiteral("오전 9:00") << 900;
    QTest::newRow("noon") << QStringLiteral("오후 12:0") << 1200;
    QTest::newRow("afternoon hours not moved") << QStringLiteral("오후 1:30") << 130;
    QTest::newRow("extra blanks") << QStringLiteral("   오후  13 :  30   ") << 1330;
    QTest::newRow("other first word is morning") << QStringLiteral("저녁 12:15") << 15;
    QTest::newRow("no range test") << QStringLiteral("오전 25:99") << 2599;
    QTest::newRow("leading digits only") << QStringLiteral("오전 9x:30y") << 930;
    QTest::newRow("no digits") << QStringLiteral("오전 a:b") << 0;
    QTest::newRow("signs") << QStringLiteral("오전 -1:+5") << -95;
    QTest::newRow("tab is no delimiter but leading space of a number")
        << QStringLiteral("오전 \t9:30") << 930;
    QTest::newRow("marker glued to hour is one token") << QStringLiteral("오후9:30") << 0;
}

void TestAlarmTime::parse()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ParseAlarmTime(text), value);
}

void TestAlarmTime::offeredList()
{
    const QStringList texts = AlarmTimeTexts();
    QCOMPARE(texts.size(), 48);
    QCOMPARE(texts.first(), QStringLiteral("오전 12:00"));
    QCOMPARE(texts.at(1), QStringLiteral("오전 12:30"));
    QCOMPARE(texts.at(2), QStringLiteral("오전 1:00"));
    QCOMPARE(texts.at(23), QStringLiteral("오전 11:30"));
    QCOMPARE(texts.at(24), QStringLiteral("오후 12:0"));
    QCOMPARE(texts.at(26), QStringLiteral("오후 13:0"));
    QCOMPARE(texts.last(), QStringLiteral("오후 23:30"));
}

void TestAlarmTime::roundTrip()
{
    // For every value from 0 to 2399 the text reads back as the value.
    for (int v = 0; v <= 2399; ++v) {
        if (ParseAlarmTime(FormatAlarmTime(v)) != v)
            QFAIL(qPrintable(QStringLiteral("round trip of %1 via \"%2\" gave %3")
                                 .arg(v)
                                 .arg(FormatAlarmTime(v))
                                 .arg(ParseAlarmTime(FormatAlarmTime(v)))));
    }
}

void TestAlarmTime::longText()
{
    // The 50-character buffer: only the first 49 characters are read.
    const QString padding(40, QLatin1Char(' '));
    const QString text = padding + QStringLiteral("오전 9:30"); // 47 characters
    QCOMPARE(ParseAlarmTime(text), 930);
    QCOMPARE(ParseAlarmTime(text + QStringLiteral("12345")), 3912); // minutes "3012": 49 kept
    QCOMPARE(ParseAlarmTime(QString(49, QLatin1Char(' ')) + QStringLiteral("오전 9:30")), 0);
}

QTEST_GUILESS_MAIN(TestAlarmTime)
#include "tst_alarmtime.moc"
