// The user's change applied to what another writer left in the plan file, and a conflict
// copy's records merged: nothing added elsewhere disappears, nothing deleted elsewhere returns.
#include "PlanMerge.h"

#include <QtTest>

namespace {

// "B" is a record titled B; "B'" the same record with its memo changed (another record to
// the file, which matches by every field).
DDayItem R(const QString& name)
{
    DDayItem item;
    item.title = name.left(1);
    item.type = QStringLiteral("생일");
    item.month = 5;
    item.day = 5;
    if (name.endsWith(u'\''))
        item.memo = QStringLiteral("changed");
    if (name.endsWith(u'2'))
        item.day = 20;
    return item;
}

std::vector<DDayItem> Records(const QStringList& names)
{
    std::vector<DDayItem> records;
    for (const QString& name : names)
        records.push_back(R(name));
    return records;
}

// The uid numbered n.
QUuid U(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

QStringList Names(const std::vector<DDayItem>& records)
{
    QStringList names;
    for (const DDayItem& r : records)
        names << r.title + (r.memo.isEmpty() ? QString() : QStringLiteral("'"))
                     + (r.day == 20 ? QStringLiteral("2") : QString());
    return names;
}

} // namespace

class TestPlanMerge : public QObject
{
    Q_OBJECT

private slots:
    void sameStored();
    void applyChange_data();
    void applyChange();
    void missingFrom_data();
    void missingFrom();
    void uids();
};

void TestPlanMerge::sameStored()
{
    const DDayItem a = R("A");
    QVERIFY(SameStored(a, a));
    DDayItem counted = a; // computed fields and ids are not stored
    counted.id = 7;
    counted.daysLeft = 12;
    counted.nextYear = 2030;
    QVERIFY(SameStored(a, counted));
    const auto differs = [&a](auto change) {
        DDayItem b = a;
        change(b);
        return !SameStored(a, b);
    };
    QVERIFY(differs([](DDayItem& b) { b.title += u'x'; }));
    QVERIFY(differs([](DDayItem& b) { b.year = 1999; }));
    QVERIFY(differs([](DDayItem& b) { b.lunar = true; }));
    QVERIFY(differs([](DDayItem& b) { b.repeat = false; }));
    QVERIFY(differs([](DDayItem& b) { b.alarmTime = 930; }));
    QVERIFY(differs([](DDayItem& b) { b.count = CountMode::Up; }));
    QVERIFY(differs([](DDayItem& b) { b.leap = true; }));
    QVERIFY(differs([](DDayItem& b) { b.extraAttributes = {{"colour", "red"}}; }));
    QVERIFY(differs([](DDayItem& b) { b.reminders = {{7, 900}}; }));
}

void TestPlanMerge::applyChange_data()
{
    QTest::addColumn<QStringList>("disk");   // what the file holds now
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("outcome");

    const int add = PlanChange::Add, update = PlanChange::Update, remove = PlanChange::Delete;
    const int applied = int(ChangeOutcome::Applied), asNew = int(ChangeOutcome::AddedAsNew),
              gone = int(ChangeOutcome::AlreadyGone);
    const QStringList base = {"A", "B", "C"};
    // Our side: the user read A, B, C. The disk: unchanged, or changed elsewhere meanwhile.
    QTest::newRow("add, disk unchanged") << base << add << "" << "X" << QStringList{"A", "B", "C", "X"} << applied;
    QTest::newRow("add, a record added elsewhere")
        << QStringList{"A", "B", "C", "D"} << add << "" << "X" << QStringList{"A", "B", "C", "D", "X"} << applied;
    QTest::newRow("add, a record deleted elsewhere")
        << QStringList{"A", "C"} << add << "" << "X" << QStringList{"A", "C", "X"} << applied;
    QTest::newRow("update, disk unchanged") << base << update << "B" << "B2" << QStringList{"A", "B2", "C"} << applied;
    QTest::newRow("update, another record added elsewhere")
        << QStringList{"D", "A", "B", "C"} << update << "B" << "B2" << QStringList{"D", "A", "B2", "C"} << applied;
    QTest::newRow("update, another record deleted elsewhere")
        << QStringList{"A", "C"} << update << "A" << "A2" << QStringList{"A2", "C"} << applied;
    QTest::newRow("update, the same record changed elsewhere: both kept")
        << QStringList{"A", "B'", "C"} << update << "B" << "B2" << QStringList{"A", "B'", "C", "B2"} << asNew;
    QTest::newRow("update, the same record deleted elsewhere: kept as new")
        << QStringList{"A", "C"} << update << "B" << "B2" << QStringList{"A", "C", "B2"} << asNew;
    QTest::newRow("update, equal records: the first one")
        << QStringList{"A", "B", "B", "C"} << update << "B" << "B2" << QStringList{"A", "B2", "B", "C"} << applied;
    QTest::newRow("delete, disk unchanged") << base << remove << "B" << "" << QStringList{"A", "C"} << applied;
    QTest::newRow("delete, another record added elsewhere")
        << QStringList{"A", "B", "C", "D"} << remove << "A" << "" << QStringList{"B", "C", "D"} << applied;
    QTest::newRow("delete, deleted elsewhere too") << QStringList{"A", "C"} << remove << "B" << ""
                                                   << QStringList{"A", "C"} << gone;
    QTest::newRow("delete, changed elsewhere: the change stays")
        << QStringList{"A", "B'", "C"} << remove << "B" << "" << QStringList{"A", "B'", "C"} << gone;
    QTest::newRow("delete, equal records: one goes")
        << QStringList{"A", "B", "B", "C"} << remove << "B" << "" << QStringList{"A", "B", "C"} << applied;
}

void TestPlanMerge::applyChange()
{
    QFETCH(QStringList, disk);
    QFETCH(int, kind);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, result);
    QFETCH(int, outcome);

    std::vector<DDayItem> records = Records(disk);
    const PlanChange change{PlanChange::Kind(kind), R(before), R(after)};
    QCOMPARE(int(ApplyChange(records, change)), outcome);
    QCOMPARE(Names(records), result);
}

void TestPlanMerge::missingFrom_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("other");
    QTest::addColumn<QStringList>("missing");

    QTest::newRow("one new record") << QStringList{"A", "B"} << QStringList{"A", "B", "C"} << QStringList{"C"};
    QTest::newRow("nothing new") << QStringList{"A", "B"} << QStringList{"B", "A"} << QStringList{};
    QTest::newRow("a changed record is another record")
        << QStringList{"A", "B"} << QStringList{"A", "B'"} << QStringList{"B'"};
    QTest::newRow("twice there, once here: one to add")
        << QStringList{"A"} << QStringList{"A", "A"} << QStringList{"A"};
    QTest::newRow("twice here, once there: nothing")
        << QStringList{"A", "A"} << QStringList{"A"} << QStringList{};
    QTest::newRow("an empty copy") << QStringList{"A"} << QStringList{} << QStringList{};
    QTest::newRow("into an empty file") << QStringList{} << QStringList{"C", "A"} << QStringList{"C", "A"};
}

void TestPlanMerge::missingFrom()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, other);
    QFETCH(QStringList, missing);

    const std::vector<DDayItem> ours = Records(records);
    std::vector<DDayItem> theirs;
    for (const QString& name : std::as_const(other))
        theirs.push_back(R(name));
    const std::vector<DDayItem> found = MissingFrom(ours, theirs);
    QCOMPARE(Names(found), missing);
}

QTEST_GUILESS_MAIN(TestPlanMerge)
// A uid is the record's own name, not a field it is matched by: the Windows version drops it.
void TestPlanMerge::uids()
{
    const DDayItem windows = R("A"); // as read from a file the Windows version saved
    DDayItem mine = R("A");
    mine.uid = U(1);
    QVERIFY(SameStored(windows, mine));

    // Of two records stored alike, the one of the uid changed is the one updated.
    DDayItem twin = R("A");
    twin.uid = U(2);
    std::vector<DDayItem> records = {mine, twin};
    DDayItem after = R("B");
    after.uid = U(2);
    QCOMPARE(ApplyChange(records, {PlanChange::Update, twin, after}), ChangeOutcome::Applied);
    QCOMPARE(Names(records), (QStringList{"A", "B"}));
    QCOMPARE(records[1].uid, U(2));

    // An edit made before the record had a uid keeps the one given on disk meanwhile.
    records = {mine};
    QCOMPARE(ApplyChange(records, {PlanChange::Update, windows, R("B")}), ChangeOutcome::Applied);
    QCOMPARE(records[0].title, QStringLiteral("B"));
    QCOMPARE(records[0].uid, U(1));

    // Changed here and elsewhere: both versions are kept, the one changed elsewhere keeps the
    // uid.
    DDayItem elsewhere = R("A'");
    elsewhere.uid = U(1);
    DDayItem here = R("B");
    here.uid = U(1);
    records = {elsewhere};
    QCOMPARE(ApplyChange(records, {PlanChange::Update, mine, here}), ChangeOutcome::AddedAsNew);
    QCOMPARE(Names(records), (QStringList{"A'", "B"}));
    QCOMPARE(records[0].uid, U(1));
    QCOMPARE(records[1].uid, QUuid());

    // A conflict copy: the same record without a uid or with another one matches it; another
    // version of a held record comes in without the uid held.
    DDayItem otherMachine = R("A");
    otherMachine.uid = U(9);
    DDayItem edited = R("A'");
    edited.uid = U(1);
    DDayItem added = R("C");
    added.uid = U(3);
    const std::vector<DDayItem> missing = MissingFrom({mine}, {otherMachine, edited, added});
    QCOMPARE(Names(missing), (QStringList{"A'", "C"}));
    QCOMPARE(missing[0].uid, QUuid());
    QCOMPARE(missing[1].uid, U(3));
    QVERIFY(MissingFrom({mine}, {windows}).empty());
}

#include "tst_planmerge.moc"
