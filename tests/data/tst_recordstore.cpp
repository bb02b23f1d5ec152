/*
 * Checks that CRecordStore hands back records as they were put in, whatever is done to their
 * neighbours. Records enter through Append and Set and are read whole through At and Load, or in
 * part through Title, Type, HasAlarm and Counted. Described turns a record into one line of text,
 * so that two records are compared as strings. The longest test repeats its changes on a plain
 * vector, holds the store to it, and then uses BytesHeld to see that replaced texts do not pile
 * up.
 */
#include "RecordStore.h"

#include <QtTest>

namespace {

// Every field of a record, for comparing whole records with a readable difference.
QString Described(const DDayItem& item)
{
    QStringList extras;
    for (const ExtraAttribute& extra : item.extraAttributes)
        extras << extra.name + u'=' + extra.value;
    extras << QString::fromLatin1(ExtraRemindersText(item.reminders));
    // Each of the three pieces is numbered from %1 again because its arguments are filled in
    // before the pieces are joined. The texts used here must not hold a percent sign followed by a
    // digit, as the arg calls after the first would fill that in too.
    return QStringLiteral("title=%1|type=%2|memo=%3|extras=%4|uid=%5|id=%6|date=%7-%8-%9")
               .arg(item.title, item.type, item.memo, extras.join(u';'), item.uid.toString())
               .arg(item.id)
               .arg(item.year)
               .arg(item.month)
               .arg(item.day)
           + QStringLiteral("|lunar=%1 repeat=%2 alarm=%3 leap=%4 count=%5|alarm=%6 %7")
                 .arg(item.lunar)
                 .arg(item.repeat)
                 .arg(item.alarm)
                 .arg(item.leap)
                 .arg(int(item.count))
                 .arg(item.alarmDate)
                 .arg(item.alarmTime)
           + QStringLiteral("|next=%1-%2-%3 days=%4 milestone=%5 kind=%6 inLeap=%7")
                 .arg(item.nextYear)
                 .arg(item.nextMonth)
                 .arg(item.nextDay)
                 .arg(item.daysLeft)
                 .arg(item.milestone)
                 .arg(int(item.nextKind))
                 .arg(item.nextInLeap);
}

DDayItem Record(const QString& title, const QString& type = QStringLiteral("생일"))
{
    DDayItem item;
    item.title = title;
    item.type = type;
    item.year = 1990;
    item.month = 3;
    item.day = 2;
    return item;
}

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryField_data();
    void keepsEveryField();
    void loadingIntoAUsedRecordLeavesNothingOfIt();
    void changesKeepTheOthersAndGiveRoomBack();
    void reorderAndCategories();
};

void TestRecordStore::keepsEveryField_data()
{
    QTest::addColumn<DDayItem>("item");

    QTest::newRow("empty texts") << Record(QString(), QString());

    DDayItem full = Record(QStringLiteral("어머니 생신 🎂"), QStringLiteral("가족"));
    full.memo = QStringLiteral("꽃집에 미리 주문\n케이크는 초콜릿으로\r\t]]>\"&<");
    full.lunar = true;
    full.leap = true;
    full.repeat = false;
    full.alarm = true;
    full.alarmDate = 20270114;
    full.alarmTime = 2359;
    full.count = CountMode::Milestone;
    full.uid = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    full.id = 0xFFFFFFFFu;
    full.nextYear = 2027;
    full.nextMonth = 2;
    full.nextDay = 28;
    full.daysLeft = -123456;
    full.milestone = 65535;
    full.nextKind = CountKind::Years;
    full.nextInLeap = true;
    // An extra attribute may bear the name of a field, and its value may be empty; both have to
    // come back as extras.
    full.extraAttributes = {{QStringLiteral("colour"), QStringLiteral("#ff0000")},
                            {QStringLiteral("count"), QStringLiteral("weeks")},
                            {QStringLiteral("empty"), QString()}};
    full.reminders = {{365, 2359}, {0, 0}, {7, 900}};
    QTest::newRow("every field set") << full;

    // Values no valid record has are held as read, so that they are written back as read.
    DDayItem odd = Record(QStringLiteral("x"));
    odd.year = 65535;
    // 300 needs more than 8 bits: cut to one byte it would come back as 44.
    odd.month = 300;
    odd.day = 0;
    odd.alarmDate = -1;
    // 99999 needs more than 16 bits: cut to them it would come back as 34463.
    odd.alarmTime = 99999;
    odd.count = CountMode::Up;
    odd.nextKind = CountKind::CountUp;
    odd.daysLeft = DDAY_UNKNOWN;
    QTest::newRow("values out of range") << odd;

    // Longer than 16 bits can count, in every text.
    DDayItem big = Record(QString(70000, u'가'), QString(66000, u't'));
    // A length kept in 16 bits would read 131072 as 0 here, and the title's 70000 as 4464.
    big.memo = QString(131072, u'm');
    big.extraAttributes = {{QString(65536, u'n'), QString(100000, u'v')}};
    QTest::newRow("texts over 65,535 units") << big;
}

void TestRecordStore::keepsEveryField()
{
    QFETCH(DDayItem, item);
    CRecordStore store;
    // The item goes between two plain records, so that a write running over its own place shows in
    // At(0) or At(2).
    const DDayItem before = Record(QStringLiteral("before"));
    store.Append(before);
    store.Append(item);
    store.Append(before);
    QCOMPARE(Described(store.At(1)), Described(item));
    QCOMPARE(Described(store.At(0)), Described(before));
    QCOMPARE(Described(store.At(2)), Described(before));
    QCOMPARE(store.Title(1).toString(), item.title);
    QCOMPARE(store.Type(1), item.type);
    QCOMPARE(store.HasAlarm(1), item.alarm);
    // What is counted without the texts is the record's own.
    DDayItem counted = item;
    counted.title.clear();
    counted.type.clear();
    counted.memo.clear();
    counted.extraAttributes.clear();
    // Reminders and uid are no texts, but Counted leaves them out as well.
    counted.reminders.clear();
    counted.uid = QUuid();
    QCOMPARE(Described(store.Counted(1)), Described(counted));
}

void TestRecordStore::loadingIntoAUsedRecordLeavesNothingOfIt()
{
    CRecordStore store;
    DDayItem rich = Record(QStringLiteral("긴 제목이 있는 기념일"));
    rich.memo = QStringLiteral("메모");
    rich.extraAttributes = {{QStringLiteral("a"), QStringLiteral("b")}};
    rich.reminders = {{3, 1800}};
    rich.uid = QUuid::createUuid();
    store.Append(rich);
    store.Append(Record(QStringLiteral("짧은"), QString()));
    DDayItem into;
    store.Load(0, into);
    QCOMPARE(Described(into), Described(rich));
    // The second record is the poorer one: a field that Load did not reset would still hold what
    // the first one had.
    store.Load(1, into);
    QCOMPARE(Described(into), Described(store.At(1)));
    QVERIFY(into.memo.isEmpty());
    QVERIFY(into.extraAttributes.isEmpty());
    QVERIFY(into.reminders.isEmpty());
    QVERIFY(into.uid.isNull());
    // A copy taken before is not changed by the next load into the same record.
    DDayItem copy = into;
    // copy still shares its string buffers with into, so Load must not write into them in place.
    store.Load(0, into);
    QCOMPARE(copy.title, QStringLiteral("짧은"));
}

void TestRecordStore::changesKeepTheOthersAndGiveRoomBack()
{
    // Every change leaves the old texts behind; they are given back before they pile up.
    CRecordStore store;
    // Each change to the store is made here too, so this vector says what the store must hold.
    std::vector<DDayItem> expected;
    for (int i = 0; i < 300; ++i) {
        DDayItem item = Record(QStringLiteral("기념일 %1").arg(i));
        if (i % 3 == 0)
            item.memo = QStringLiteral("메모 %1").arg(i);
        item.id = quint32(i + 1);
        store.Append(item);
        expected.push_back(item);
    }
    CRecordStore fresh;
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < expected.size(); i += 2) {
            // The letter changes with the round, so a title left over from an earlier round cannot
            // pass for the present one.
            expected[i].title = QString(200, QChar(u'가' + round)) + QString::number(i);
            store.Set(i, expected[i]);
        }
        // Removed from the middle and from the end, and one added.
        for (const bool last : {false, true}) {
            // round * 5 steps through places 0 to 195. Two records go and one comes in each round,
            // so 300 records end as 260.
            const size_t at = last ? expected.size() - 1 : size_t(round * 5) % expected.size();
            store.Erase(at);
            expected.erase(expected.begin() + qsizetype(at));
        }
        DDayItem added = Record(QString(300, u'새'));
        added.memo = QStringLiteral("추가");
        store.Append(added);
        expected.push_back(added);
    }
    QCOMPARE(store.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(Described(store.At(i)), Described(expected[i]));
        fresh.Append(expected[i]);
    }
    // fresh was filled with the final records only, so it gives the size to measure against; both
    // are shrunk first to compare like with like.
    store.ShrinkToFit();
    fresh.ShrinkToFit();
    // 40 rounds of changes would hold some 20 times the texts if nothing were given back.
    QVERIFY2(store.BytesHeld() < 3 * fresh.BytesHeld(),
             qPrintable(QStringLiteral("%1 bytes held, %2 fresh")
                            .arg(store.BytesHeld())
                            .arg(fresh.BytesHeld())));
    // The last one removed gives back everything.
    while (!store.empty())
        store.Erase(0);
    QCOMPARE(store.BytesHeld(), size_t(0));
}

void TestRecordStore::reorderAndCategories()
{
    CRecordStore store;
    const QStringList types{QStringLiteral("생일"), QStringLiteral("제사"), QStringLiteral("생일"),
                            QString()};
    for (int i = 0; i < types.size(); ++i)
        store.Append(Record(QStringLiteral("r%1").arg(i), types[i]));
    // Entry i names the old place of the record that moves to i: the leading 3 brings r3 to place
    // 0.
    store.Reorder({3, 1, 0, 2});
    QStringList titles;
    for (size_t i = 0; i < store.size(); ++i)
        titles << store.Title(i).toString();
    QCOMPARE(titles, (QStringList{"r3", "r1", "r0", "r2"}));
    // The places are those after the reorder, in ascending order: r0 and r2 now stand at 2 and 3.
    QCOMPARE(store.WithType(QStringLiteral("생일")), (std::vector<quint32>{2, 3}));
    // An empty category finds the records without one, not every record.
    QCOMPARE(store.WithType(QString()), std::vector<quint32>{0});
    QVERIFY(store.WithType(QStringLiteral("없는 분류")).empty());
    // A category is held once, however many records have it.
    QCOMPARE(store.At(2).type.constData(), store.At(3).type.constData());
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
