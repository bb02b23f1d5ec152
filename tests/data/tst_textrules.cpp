// Numbers and cut texts as every reader of files and forms takes them.
#include "TextRules.h"

#include <QtTest>

#include <limits>

// Pins down how a leading integer is read from a text and how a text is cut to a maximum number of
// UTF-16 code units. Qt Test runs each test slot once per row added by the slot of the same name
// ending in _data. The columns are fetched by name, so their names and types must agree in both
// slots.
class TestTextRules : public QObject
{
    Q_OBJECT

private slots:
    void leadingInt_data();
    void leadingInt();
    void leftWhole_data();
    void leftWhole();
};

void TestTextRules::leadingInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cBlanks");       // files: wcstol, _wtoi, atoi
    QTest::addColumn<int>("unicodeBlanks"); // typed: any Unicode space

    constexpr int MAX = std::numeric_limits<int>::max();
    constexpr int MIN = std::numeric_limits<int>::min();
    QTest::newRow("plain") << "300" << 300 << 300;
    QTest::newRow("minus sign") << "-1580" << -1580 << -1580;
    QTest::newRow("plus sign") << "+7" << 7 << 7;
    QTest::newRow("leading blanks") << "  \t\n\v\f\r12" << 12 << 12;
    QTest::newRow("stops at the first non-digit") << "12px34" << 12 << 12;
    QTest::newRow("trailing blanks") << "12  " << 12 << 12;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("no digits") << "abc" << 0 << 0;
    QTest::newRow("sign without digits") << "- 5" << 0 << 0;
    QTest::newRow("two signs") << "+-5" << 0 << 0;
    // This value still fits in 64 bits, so parsing into a wider type is not enough: the result
    // must also be limited to int.
    QTest::newRow("too large is clamped") << "99999999999" << MAX << MAX;
    // 400 digits overflow 64-bit integers too, so the limit has to hold however long the digit run
    // is.
    QTest::newRow("far too large is clamped")
        << QString(400, u'9') << MAX << MAX;
    QTest::newRow("too small is clamped") << "-99999999999" << MIN << MIN;
    QTest::newRow("int maximum exactly") << "2147483647" << MAX << MAX;
    QTest::newRow("one past the maximum") << "2147483648" << MAX << MAX;
    // The magnitude is one more than MAX, so it cannot be built up as a positive int and negated
    // afterwards.
    QTest::newRow("int minimum exactly") << "-2147483648" << MIN << MIN;
    QTest::newRow("leading zeros") << "000042" << 42 << 42;
    QTest::newRow("full-width digits are no digits") << QStringLiteral("１２") << 0 << 0;
    QTest::newRow("ideographic space: typed, not in files")
        << QStringLiteral("\u30002026") << 0 << 2026;
    QTest::newRow("no-break space: typed, not in files")
        << QStringLiteral("\u00A07") << 0 << 7;
}

void TestTextRules::leadingInt()
{
    QFETCH(QString, text);
    QFETCH(int, cBlanks);
    QFETCH(int, unicodeBlanks);
    QCOMPARE(LeadingInt(text), cBlanks);
    QCOMPARE(LeadingInt(text, LeadingBlanks::Unicode), unicodeBlanks);
    // The byte form reads Latin-1 texts as the C form does.
    if (text.size() == text.toLatin1().size() && text.toLatin1() == text.toUtf8()) {
        const QByteArray bytes = text.toLatin1();
        // Only ASCII text has equal Latin-1 and UTF-8 bytes, so the no-break space row, one byte
        // against two, does not get here.
        QCOMPARE(LeadingInt(std::string_view(bytes.constData(), size_t(bytes.size()))), cBlanks);
    }
}

void TestTextRules::leftWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");

    const QString cake = QStringLiteral("🎂"); // two code units
    QTest::newRow("short enough") << "생일" << 5 << "생일";
    QTest::newRow("exactly") << "생일" << 2 << "생일";
    QTest::newRow("cut") << "abcdef" << 3 << "abc";
    // The text has four units; keeping three would split the pair, so the result falls back to
    // two.
    QTest::newRow("cut before a pair, not inside it") << "ab" + cake << 3 << "ab";
    QTest::newRow("cut after a whole pair") << "ab" + cake + "c" << 4 << "ab" + cake;
    QTest::newRow("nothing kept") << "abc" << 0 << "";
    // No high half precedes this low half, so cutting after it splits nothing.
    QTest::newRow("a lone pair half is kept as it is") << QString(QChar(0xDC00)) + "x" << 1
                                                       << QString(QChar(0xDC00));
}

void TestTextRules::leftWhole()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(LeftWhole(text, max), expected);
}

QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
