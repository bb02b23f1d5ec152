// The plan file changed by another writer while the store holds it (a sync tool, a text
// editor, the other machine): followed when nothing is unsaved, merged into every save, and
// never written over.
#include "DataMgr.h"
#include "FileBytes.h"
#include "SafeFile.h"
#include "StoreTitles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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
    void ownSaveIsNoOutsideChange_data();
    void ownSaveIsNoOutsideChange();
    void followDisk();
    void unsavedChangesAreMergedWhenFollowing();
    void conflictCopy();
    void fileBrokenElsewhereIsKeptBeforeTheSave();
    void fileGoneElsewhereKeepsOurs();
    void followingABrokenOrGoneFileKeepsOurs_data();
    void followingABrokenOrGoneFileKeepsOurs();
    void noFileInItsPlaceIsFollowed_data();
    void noFileInItsPlaceIsFollowed();
    void whatCannotBeMergedIsNeverLost_data();
    void whatCannotBeMergedIsNeverLost();
    void writeLandingDuringTheSaveIsMerged_data();
    void writeLandingDuringTheSaveIsMerged();
    void writerMergingOntoOursIsNotDoubled();
    void fileChangingUnderEverySaveIsNotWrittenOver();
    void conflictCopyStaysUnsavedUntilASaveWorks();
    void removedFolderIsMadeAgain_data();
    void removedFolderIsMadeAgain();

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
    QVERIFY(!store->Disk().ChangedOnDisk());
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
        const std::optional<DDayItem> item = reread.GetItem(i);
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
    QVERIFY(!store->Disk().ChangedOnDisk()); // our own save is no outside change
}

void TestOutsideChanges::ownSaveIsNoOutsideChange_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("memoLength");
    QTest::newRow("a few") << 3 << 0;
    QTest::newRow("a file of many pieces") << 3000 << 0;
    QTest::newRow("a memo longer than a piece") << 3 << 100000;
}

// A save knows the file it wrote however large: the next look finds no change in it, and a
// change made to it after is found.
void TestOutsideChanges::ownSaveIsNoOutsideChange()
{
    QFETCH(int, records);
    QFETCH(int, memoLength);
    for (int i = 0; i < records; ++i) {
        DDayItem item = Named(QStringLiteral("기념일 %1").arg(i), i % 28 + 1);
        item.memo = QString(memoLength, u'메');
        store->AddItem(item);
    }
    QVERIFY2(store->SavePlan(), qPrintable(store->Disk().SaveError().detail));
    QVERIFY(!store->Disk().ChangedOnDisk());
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::None);

    // Its last byte changed in place, its size and time as they were: only its bytes tell.
    QFile file(store->PlanPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    QVERIFY(file.seek(file.size() - 1) && file.write(" ") == 1);
    QVERIFY(file.flush() && file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(store->Disk().ChangedOnDisk());
}

void TestOutsideChanges::followDisk()
{
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::None);
    const quint32 a = store->IdAt(0);
    const quint32 b = store->IdAt(1);
    WriteOutside({"A", "B'", "C", "D"});
    QVERIFY(store->Disk().ChangedOnDisk());
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::Reloaded);
    QCOMPARE(Titles(*store), (QStringList{"A", "B", "C", "D"}));
    // A record that did not change keeps its id (an editor open on it keeps it); one changed
    // elsewhere is another record now.
    QCOMPARE(store->FindItem(a)->title, QStringLiteral("A"));
    QVERIFY(!store->FindItem(b));
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::None);
    QVERIFY(!store->HasUnsavedChanges());
}

void TestOutsideChanges::unsavedChangesAreMergedWhenFollowing()
{
    DDayItem x = Named("X");
    store->AddItem(x); // as if its save had failed
    WriteOutside({"A", "C", "D"});
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::Merged);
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
    const std::vector<DDayItem> added = store->Disk().AddMissingFrom(copy);
    QCOMPARE(int(added.size()), 2);
    QCOMPARE(added[0].title, QStringLiteral("E"));
    QVERIFY(store->SavePlan());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C", "E", "E"}));
    QVERIFY(store->Disk().AddMissingFrom(copy).empty()); // merged once: nothing more to add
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
        QCOMPARE(store->Disk().TakeBackupNotice(), backup);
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
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QByteArray>("outside"); // what is left of the file
    QTest::addColumn<int>("change");         // what FollowDisk says
    const auto broken = int(CPlanDisk::DiskChange::Broken);
    const auto none = int(CPlanDisk::DiskChange::None);
    QTest::newRow("cut off in a record")
        << false
        << QByteArray("<?xml version=\"1.0\"?><WENDALY><DDAY/><anniversary>"
                      "<item title=\"A\" month=\"5\" day=\"5\"/><item title=")
        << broken;
    QTest::newRow("not XML") << false << QByteArray("\x01\x02 garbage") << broken;
    QTest::newRow("declaration only") << false << QByteArray("<?xml version=\"1.0\"?>\n") << broken;
    QTest::newRow("no root element") << false << QByteArray("<?xml version=\"1.0\"?>\n<!-- -->\n")
                                     << broken;
    QTest::newRow("emptied in place") << false << QByteArray() << none;
    QTest::newRow("gone") << true << QByteArray() << none;
}

// A half-written, emptied or deleted file is no reason to drop what is held: it may be all
// that is left of those records. They stay shown, are saved with the next change, and before
// the program ends; a file that held anything is kept beside it as soon as it is seen.
void TestOutsideChanges::followingABrokenOrGoneFileKeepsOurs()
{
    QFETCH(bool, gone);
    QFETCH(QByteArray, outside);
    QFETCH(int, change);
    if (gone) {
        QVERIFY(QFile::remove(store->PlanPath()));
    } else {
        QFile file(store->PlanPath());
        QVERIFY(file.open(QIODevice::WriteOnly)); // in place, as an editor writes
        file.write(outside);
    }
    const bool kept = !outside.isEmpty();
    QCOMPARE(int(store->Disk().FollowDisk()), change);
    QCOMPARE(Titles(*store), (QStringList{"A", "B", "C"}));
    QVERIFY(store->Disk().KeepsWhatTheFileLost());
    QCOMPARE(QFile::exists(store->PlanPath() + ".bak"), kept);
    QCOMPARE(int(store->Disk().FollowDisk()), change == int(CPlanDisk::DiskChange::Broken)
                                           ? int(CPlanDisk::DiskChange::None)
                                           : change); // the same broken file: nothing new

    QVERIFY(store->SavePlan());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C"}));
    QVERIFY(!store->Disk().KeepsWhatTheFileLost());
    QCOMPARE(store->Disk().TakeBackupNotice().isEmpty(), !kept);
    if (kept) {
        QFile backup(store->PlanPath() + ".bak");
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), outside);
    }
    QVERIFY(!QFile::exists(store->PlanPath() + ".bak.2"));
}

void TestOutsideChanges::noFileInItsPlaceIsFollowed_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a link to another plan") << "link";
    QTest::newRow("a link to a FIFO") << "link to fifo";
    QTest::newRow("a FIFO") << "fifo";
}

// A sync peer can put a link (to a key, to another program's file) or a FIFO at the plan's
// name: it is never read, never copied as a backup, and a save puts the file in its place
// without writing through it.
void TestOutsideChanges::noFileInItsPlaceIsFollowed()
{
    QFETCH(QString, planted);
    const QString elsewhere = dir->filePath("elsewhere.xml");
    const QString fifo = dir->filePath("fifo");
    WriteOutside({"X", "Y"}, elsewhere);
    const QByteArray outside = ReadAll(elsewhere);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::remove(store->PlanPath()));
    if (planted == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(store->PlanPath()).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(planted == "link" ? elsewhere : fifo, store->PlanPath()));

    QCOMPARE(int(store->Disk().FollowDisk()), int(CPlanDisk::DiskChange::NotAFile));
    QCOMPARE(Titles(*store), (QStringList{"A", "B", "C"}));
    QVERIFY(store->Disk().KeepsWhatTheFileLost());
    QCOMPARE(int(store->Disk().FollowDisk()), int(CPlanDisk::DiskChange::None)); // told once
    // A start on it reads nothing, and keeps nothing of it either.
    CDataMgr fresh(dir->filePath("none.txt"), store->PlanPath(), [] { return QDate(2026, 1, 1); });
    QVERIFY(fresh.LoadPlan());
    QCOMPARE(fresh.Disk().ReadStatus(), PlanReadStatus::NotAFile);
    QCOMPARE(fresh.RecordCount(), size_t(0));

    QVERIFY2(store->SavePlan(), qPrintable(store->Disk().SaveError().detail));
    QVERIFY(!QFileInfo(store->PlanPath()).isSymLink());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C"}));
    QCOMPARE(ReadAll(elsewhere), outside);
    QVERIFY(QFileInfo(fifo).exists());
    QCOMPARE(QDir(dir->path()).entryList({"wendal*"}, QDir::AllEntries | QDir::System),
             QStringList{"wendal.xml"});
}

void TestOutsideChanges::whatCannotBeMergedIsNeverLost_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("too large to read, put there during the save") << "large during";
    QTest::newRow("too large to read, put there before the save") << "large before";
    QTest::newRow("a folder, put there during the save") << "folder during";
}

// Another writer's file that cannot be read or merged (one far larger than a plan, a folder)
// is never written over or removed: it is kept beside, or the save fails and says why.
void TestOutsideChanges::whatCannotBeMergedIsNeverLost()
{
    QFETCH(QString, how);
    const auto plant = [this, &how] {
        QVERIFY(QFile::remove(store->PlanPath()));
        if (how.startsWith("folder")) {
            QVERIFY(QDir().mkpath(store->PlanPath() + "/inside"));
            return;
        }
        QFile large(store->PlanPath());
        QVERIFY(large.open(QIODevice::WriteOnly) && large.write("<WENDALY>") > 0);
        QVERIFY(large.resize(MAX_PLAN_FILE_SIZE + 1)); // sparse: no room taken
    };
    int landed = 0;
    if (how.endsWith("during"))
        store->Disk().beforeReplaceForTest = [&] {
            if (landed++ == 0)
                plant();
        };
    else
        plant();
    DDayItem x = Named("X");
    store->AddItem(x);
    const bool saved = store->SavePlan();
    QCOMPARE(saved, how == "large before");
    QCOMPARE(store->Disk().SaveError().detail.isEmpty(), saved);
    QCOMPARE(Titles(*store), (QStringList{"A", "B", "C", "X"}));
    if (how.startsWith("folder")) {
        QVERIFY(QFileInfo::exists(store->PlanPath() + "/inside"));
        QCOMPARE(QDir(dir->path()).entryList({"wendal*"}, QDir::AllEntries | QDir::System),
                 QStringList{"wendal.xml"});
        return;
    }
    // Kept beside, whole, and said.
    QCOMPARE(QFileInfo(store->PlanPath() + ".bak").size(), MAX_PLAN_FILE_SIZE + 1);
    QCOMPARE(store->Disk().TakeBackupNotice(), store->PlanPath() + ".bak");
    if (saved)
        QCOMPARE(OnDisk(), (QStringList{"A", "B", "C", "X"}));
}

void TestOutsideChanges::writeLandingDuringTheSaveIsMerged_data()
{
    QTest::addColumn<QString>("how"); // how the other writer's version lands
    QTest::newRow("by rename") << "rename";
    QTest::newRow("in place") << "in place";
    QTest::newRow("deleted") << "delete";
}

// Another writer's version that lands after the save looked at the file, while its own is
// being put in place: it is not written over, but merged and saved again.
void TestOutsideChanges::writeLandingDuringTheSaveIsMerged()
{
    QFETCH(QString, how);
    int landed = 0;
    store->Disk().beforeReplaceForTest = [&] {
        if (landed++ > 0)
            return;
        if (how == "delete") {
            QVERIFY(QFile::remove(store->PlanPath()));
        } else if (how == "rename") {
            const QString incoming = dir->filePath("incoming.xml");
            WriteOutside({"A", "B'", "C", "D"}, incoming);
            QFile::remove(store->PlanPath());
            QVERIFY(QFile::rename(incoming, store->PlanPath()));
        } else {
            const QString incoming = dir->filePath("incoming.xml");
            WriteOutside({"A", "B'", "C", "D"}, incoming);
            QFile from(incoming);
            QFile into(store->PlanPath());
            QVERIFY(from.open(QIODevice::ReadOnly) && into.open(QIODevice::WriteOnly));
            into.write(from.readAll());
        }
    };
    DDayItem x = Named("X");
    store->AddItem(x);
    QVERIFY2(store->SavePlan(), qPrintable(store->Disk().SaveError().detail));
    QCOMPARE(landed, 2); // written again once
    const QStringList saved = how == "delete" ? QStringList{"A", "B", "C", "X"}
                                              : QStringList{"A", "B'", "C", "D", "X"};
    QCOMPARE(OnDisk(), saved);
    QVERIFY(!store->HasUnsavedChanges());
    QVERIFY(!store->Disk().ChangedOnDisk());
    // Nothing is left beside it.
    QCOMPARE(QDir(dir->path()).entryList({"wendal*"}, QDir::Files), QStringList{"wendal.xml"});
}

// A save that meets another writer twice: first one that never saw our change, then one that
// merged onto the file put in place meanwhile (ours in it already). Each change is kept once.
void TestOutsideChanges::writerMergingOntoOursIsNotDoubled()
{
    int round = 0;
    const QString incoming = dir->filePath("incoming.xml");
    store->Disk().beforeReplaceForTest = [&] {
        ++round;
        if (round == 1) {
            WriteOutside({"A", "B", "C", "D"}, incoming);
        } else if (round == 2) {
            CDataMgr other(dir->filePath("none.txt"), store->PlanPath(),
                           [] { return QDate(2026, 1, 1); });
            QVERIFY(other.LoadPlan());
            QStringList titles = Titles(other);
            QVERIFY(titles.contains("X") && !titles.contains("D"));
            WriteOutside(titles << "E", incoming);
        } else {
            return;
        }
        QFile::remove(store->PlanPath());
        QVERIFY(QFile::rename(incoming, store->PlanPath()));
    };
    DDayItem x = Named("X");
    store->AddItem(x);
    QVERIFY2(store->SavePlan(), qPrintable(store->Disk().SaveError().detail));
    QCOMPARE(round, 3);
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C", "D", "E", "X"}));
}

void TestOutsideChanges::fileChangingUnderEverySaveIsNotWrittenOver()
{
    int round = 0;
    store->Disk().beforeReplaceForTest = [&] {
        const QString incoming = dir->filePath("incoming.xml");
        WriteOutside({"A", "B", "C", QString(QChar(u'C' + ++round))}, incoming); // D, E, ...
        QFile::remove(store->PlanPath());
        QVERIFY(QFile::rename(incoming, store->PlanPath()));
    };
    DDayItem x = Named("X");
    store->AddItem(x);
    QVERIFY(!store->SavePlan());
    QCOMPARE(store->Disk().SaveError().step, PlanSaveStep::Commit);
    QVERIFY(store->HasUnsavedChanges());
    // Ours is held with what the other writer put in place last, and that version is kept
    // on disk beside the file.
    const QString last = QChar(u'C' + round);
    QStringList held = Titles(*store);
    for (const QString& title : QStringList{"A", "B", "C", "X", last})
        QVERIFY2(held.contains(title), qPrintable(title));
    CDataMgr backup(dir->filePath("none.txt"), store->PlanPath() + ".bak",
                    [] { return QDate(2026, 1, 1); });
    QVERIFY(backup.LoadPlan());
    QCOMPARE(Titles(backup), (QStringList{"A", "B", "C", last}));

    store->Disk().beforeReplaceForTest = {};
    QVERIFY(store->SavePlan());
    held.sort();
    QCOMPARE(OnDisk(), held);
}

void TestOutsideChanges::conflictCopyStaysUnsavedUntilASaveWorks()
{
    const QString copy = dir->filePath("wendal.sync-conflict-20261222-101010-ABCDEFG.xml");
    WriteOutside({"A", "E"}, copy);
    QCOMPARE(int(store->Disk().AddMissingFrom(copy).size()), 1);
    QVERIFY(store->HasUnsavedChanges());
    // The folder replaced by a file: nothing can be saved there.
    const QString folder = dir->path();
    QVERIFY(QDir(folder).removeRecursively());
    {
        QFile blocking(folder);
        QVERIFY(blocking.open(QIODevice::WriteOnly));
    }
    QVERIFY(!store->SavePlan());
    QVERIFY(store->HasUnsavedChanges());
    QVERIFY(store->Disk().AddMissingFrom(copy).empty()); // nothing more to add, still not saved
    QVERIFY(!store->SavePlan());
    QVERIFY(store->HasUnsavedChanges());

    QVERIFY(QFile::remove(folder));
    QVERIFY(store->SavePlan());
    QVERIFY(!store->HasUnsavedChanges());
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C", "E"}));
}

void TestOutsideChanges::removedFolderIsMadeAgain_data()
{
    QTest::addColumn<bool>("movedAway"); // else removed with everything in it
    QTest::newRow("removed") << false;
    QTest::newRow("moved away") << true;
}

void TestOutsideChanges::removedFolderIsMadeAgain()
{
    QFETCH(bool, movedAway);
    const QString folder = dir->path();
    QTemporaryDir elsewhere;
    if (movedAway)
        QVERIFY(QDir().rename(folder, elsewhere.filePath("moved")));
    else
        QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::FolderRemade);
    QCOMPARE(OnDisk(), (QStringList{"A", "B", "C"}));
    QVERIFY(!store->Disk().KeepsWhatTheFileLost());
    QCOMPARE(store->Disk().FollowDisk(), CPlanDisk::DiskChange::None);
}

QTEST_GUILESS_MAIN(TestOutsideChanges)
#include "tst_outsidechanges.moc"
