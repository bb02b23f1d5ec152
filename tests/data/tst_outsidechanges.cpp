// The plan file changed by another writer while the store holds it (a sync tool, a text
// editor, the other machine): followed when nothing is unsaved, merged into every save, and
// never written over.
#include "DataMgr.h"
#include "StoreTitles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

DDayItem Named(const QString& title, int day = 5)
{
    DDayItem item;
    item.title = title;
    item.type = QStringLiteral("생일");
    item.month = 5;
    item.day = quint16(day);
    return item;
}

} // namespace

class TestOutsideChanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveMergesOutsideChanges_data();
    void saveMergesOutsideChanges();
    void followDisk();
    void unsavedChangesAreMergedWhenFollowing();
    void conflictCopy();
    void fileBrokenElsewhereIsKeptBeforeTheSave();
    void fileGoneElsewhereKeepsOurs();
    void followingABrokenOrGoneFileKeepsOurs_data();
    void followingABrokenOrGoneFileKeepsOurs();

private:
    // The file as another program writes it: the titles given, in that order.
    void WriteOutside(const QStringList& titles, const QString& path = {});
    QStringList OnDisk() const;
    std::unique_ptr<CDataMgr> store;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestOutsideChanges::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    store = std::make_unique<CDataMgr>(dir->filePath("none.txt"), dir->filePath("wendal.xml"),
                                       [] { return QDate(2026, 1, 1); });
    WriteOutside({"A", "B", "C"});
    QVERIFY(store->LoadPlan());
    QVERIFY(!store->ChangedOnDisk());
}

void TestOutsideChanges::WriteOutside(const QStringList& titles, const QString& path)
{
    std::list<DDayItem> items;
    for (const QString& title : titles) {
        const bool changed = title.endsWith(u'\'');
        DDayItem item = Named(title.left(1));
        if (changed)
            item.memo = QStringLiteral("changed elsewhere");
        items.push_back(item);
    }
    PlanSaveError error;
    QVERIFY2(WritePlanDocument(path.isEmpty() ? store->PlanPath() : path, items, &error),
             qPrintable(error.detail));
}

QStringList TestOutsideChanges::OnDisk() const
{
    CDataMgr reread(dir->filePath("none.txt"), store->PlanPath(), [] { return QDate(2026, 1, 1); });
    reread.LoadPlan();
    QStringList titles;
    for (int i = 0; i < int(reread.GetCount()); ++i) {
        const DDayItem* item = reread.GetItem(i);
        titles << item->title + (item->memo.isEmpty() ? QString() : QStringLiteral("'"));
    }
    titles.sort();
    return titles;
}

void TestOutsideChanges::saveMergesOutsideChanges_data()
{
    QTest::addColumn<QStringList>("outside"); // what another writer left, after we read A, B, C
    QTest::addColumn<QString>("ours");        // "add X", "update A", "delete B"
    QTest::addColumn<QStringList>("saved");   // sorted titles; ' = the outside change of B

    QTest::newRow("added elsewhere, we add") << QStringList{"A", "B", "C", "D"} << "add X"
                                             << QStringList{"A", "B", "C", "D", "X"};
    QTest::newRow("deleted elsewhere, we change another")
        << QStringList{"A", "C"} << "update A" << QStringList{"C", "Z"};
    QTest::newRow("changed elsewhere, we delete it: the change stays")
        << QStringList{"A", "B'", "C"} << "delete B" << QStringList{"A", "B'", "C"};
    QTest::newRow("deleted elsewhere, we delete it too")
        << QStringList{"A", "C"} << "delete B" << QStringList{"A", "C"};
    QTest::newRow("changed elsewhere, we change it too: both kept")
        << QStringList{"A", "B'", "C"} << "update B" << QStringList{"A", "B'", "C", "Z"};
    QTest::newRow("rewritten the same elsewhere") << QStringList{"A", "B", "C"} << "add X"
                                                  << QStringList{"A", "B", "C", "X"};
}

void TestOutsideChanges::saveMergesOutsideChanges()
{
    QFETCH(QStringList, outside);
    QFETCH(QString, ours);
    QFETCH(QStringList, saved);

    WriteOutside(outside);
    const QString title = ours.section(u' ', 1);
    const auto idOf = [this](const QString& t) {
        for (int i = 0; i < int(store->GetCount()); ++i)
            if (store->GetItem(i)->title == t)
                return store->IdAt(i);
        return 0u;
    };
    if (ours.startsWith(QLatin1String("add"))) {
        DDayItem item = Named(title);
        store->AddItem(item);
    } else if (ours.startsWith(QLatin1String("update"))) {
        QVERIFY(store->UpdateItem(idOf(title), Named(QStringLiteral("Z"))));
    } else {
        QVERIFY(store->RemoveItem(idOf(title)));
    }
    QVERIFY(store->HasUnsavedChanges());
    QVERIFY(store->SavePlan());
    QVERIFY(!store->HasUnsavedChanges());
    QCOMPARE(OnDisk(), saved);
    // What is held is what was saved.
    QStringList held;
    for (int i = 0; i < int(store->GetCount()); ++i)
        held << store->GetItem(i)->title + (store->GetItem(i)->memo.isEmpty() ? "" : "'");
    held.sort();
    QCOMPARE(held, saved);
    QVERIFY(!store->ChangedOnDisk()); // our own save is no outside change
}

void TestOutsideChanges::followDisk()
{
    QCOMPARE(store->FollowDisk(), CDataMgr::DiskChange::None);
    const quint32 a = store->IdAt(0);
    const quint32 b = store->IdAt(1);
    WriteOutside({"A", "B'", "C", "D"});
    QVERIFY(store->ChangedOnDisk());
    QCOMPARE(store->FollowDisk(), CDataMgr::DiskChange::Reloaded);
    QCOMPARE(Titles(*store), (QStringList{"A", "B", "C", "D"}));
    // A record that did not change keeps its id (an editor open on it keeps it); one changed
    // elsewhere is another record now.
    QCOMPARE(store->FindItem(a)->title, QStringLiteral("A"));
    QVERIFY(!store->FindItem(b));
    QCOMPARE(store->FollowDisk(), CDataMgr::DiskChange::None);
    QVERIFY(!store->HasUnsavedChanges());
}

void TestOutsideChanges::unsavedChangesAreMergedWhenFollowing()
{
    DDayItem x = Named("X");
    store->AddItem(x); // as if its save had failed
    WriteOutside({"A", "C", "D"});
    QCOMPARE(store->FollowDisk(), CDataMgr::DiskChange::Merged);
    QCOMPARE(OnDisk(), (QStringList{"A", "C", "D", "X"}));
    QVERIFY(!store->HasUnsavedChanges());
}

void TestOutsideChanges::conflictCopy()
{
    const QString copy = dir->filePath("wendal.sync-conflict-20261222-101010-ABCDEFG.xml");
    WriteOutside({"A", "B", "E", "E"}, copy);
    QFile original(copy);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    const std::vector<DDayItem> added = store->AddMissingFrom(copy);
    QCOMPARE(int(added.size()), 2);
    QCOMPARE(added[0].title, QStringLiteral("E"));
    QVERIFY(store->SavePlan());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C", "E", "E"}));
    QVERIFY(store->AddMissingFrom(copy).empty()); // merged once: nothing more to add
    original.seek(0);
    QCOMPARE(original.readAll(), before); // the copy stays as it was
}

void TestOutsideChanges::fileBrokenElsewhereIsKeptBeforeTheSave()
{
    for (int round = 1; round <= 2; ++round) {
        QFile broken(store->PlanPath());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QStringLiteral("<?xml version=\"1.0\"?><WENDALY><DDAY/><anniversary>"
                                    "<item title=\"K%1\" month=\"1\" day=\"1\"/><item title=")
                         .arg(round)
                         .toUtf8());
        broken.close();
        DDayItem x = Named(QStringLiteral("X%1").arg(round));
        store->AddItem(x);
        QVERIFY(store->SavePlan());
        // What is held is saved over it; the file itself is kept, a second one beside the first.
        const QString backup = store->PlanPath() + (round == 1 ? ".bak" : ".bak.2");
        QCOMPARE(store->TakeBackupNotice(), backup);
        QFile kept(backup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains(QStringLiteral("K%1").arg(round).toUtf8()));
        const QStringList saved = OnDisk();
        QVERIFY(saved.contains(QStringLiteral("X%1").arg(round)));
        for (const char* held : {"A", "B", "C"})
            QVERIFY2(saved.contains(QLatin1String(held)), held);
    }
}

void TestOutsideChanges::fileGoneElsewhereKeepsOurs()
{
    QVERIFY(QFile::remove(store->PlanPath()));
    DDayItem x = Named("X");
    store->AddItem(x);
    QVERIFY(store->SavePlan());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C", "X"}));
}

void TestOutsideChanges::followingABrokenOrGoneFileKeepsOurs_data()
{
    QTest::addColumn<QByteArray>("outside"); // what is left of the file; empty: it is gone
    QTest::addColumn<int>("change");         // what FollowDisk says
    QTest::newRow("cut off in a record")
        << QByteArray("<?xml version=\"1.0\"?><WENDALY><DDAY/><anniversary>"
                      "<item title=\"A\" month=\"5\" day=\"5\"/><item title=")
        << int(CDataMgr::DiskChange::Broken);
    QTest::newRow("not XML") << QByteArray("\x01\x02 garbage") << int(CDataMgr::DiskChange::Broken);
    QTest::newRow("gone") << QByteArray() << int(CDataMgr::DiskChange::None);
}

// A half-written or deleted file is no reason to drop what is held: it may be all that is
// left of those records. They stay shown, are saved with the next change, and before the
// program ends.
void TestOutsideChanges::followingABrokenOrGoneFileKeepsOurs()
{
    QFETCH(QByteArray, outside);
    QFETCH(int, change);
    if (outside.isEmpty()) {
        QVERIFY(QFile::remove(store->PlanPath()));
    } else {
        QFile file(store->PlanPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(outside);
    }
    QCOMPARE(int(store->FollowDisk()), change);
    QCOMPARE(Titles(*store), (QStringList{"A", "B", "C"}));
    QVERIFY(store->KeepsWhatTheFileLost());
    QCOMPARE(int(store->FollowDisk()), change == int(CDataMgr::DiskChange::Broken)
                                           ? int(CDataMgr::DiskChange::None)
                                           : change); // the same broken file: nothing new

    QVERIFY(store->SavePlan());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C"}));
    QVERIFY(!store->KeepsWhatTheFileLost());
    QCOMPARE(store->TakeBackupNotice().isEmpty(), outside.isEmpty());
}

QTEST_GUILESS_MAIN(TestOutsideChanges)
#include "tst_outsidechanges.moc"
