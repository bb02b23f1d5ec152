#include "LunarTable.h"

#include <QtTest>

using Rows = QList<std::pair<quint32, quint32>>;

namespace {

Rows Parse(const QByteArray& text)
{
    LunarTable table;
    ParseLunarTable(text, table);
    return Rows(table.begin(), table.end());
}

} // namespace

class TestLunarTable : public QObject
{
    Q_OBJECT

private slots:
    void rowFormat_data();
    void rowFormat();
    void missingFile();
    void shippedTable();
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
    QTest::newRow("empty") << QByteArray("") << Rows{};
}

void TestLunarTable::rowFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(Rows, rows);
    QCOMPARE(Parse(text), rows);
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
    LoadLunarTableFile(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"), table);
    QCOMPARE(table.begin()->first, 19000101u);
    QCOMPARE(table.rbegin()->first, 20501118u);
    QCOMPARE(table.at(20260101), 20260217u);
    QCOMPARE(table.at(20260815), 20260925u);
    QCOMPARE(table.at(20250601), 20250625u); // the regular month, not its leap month
}

QTEST_GUILESS_MAIN(TestLunarTable)
#include "tst_lunartable.moc"
