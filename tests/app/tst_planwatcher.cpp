// Outside changes of the plan file are noticed (replaced by rename, rewritten in place, in
// bursts), and a sync tool's conflict copies are offered once per machine.
#include "PlanWatcher.h"

#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void Write(const QString& path, const QByteArray& bytes, bool byRename)
{
    if (byRename) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qFatal("cannot write %s", qPrintable(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(0) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestPlanWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noticesChanges();
    void aBurstIsOneChange();
    void aChangeWhileTheOwnerLooksIsToldAgain_data();
    void aChangeWhileTheOwnerLooksIsToldAgain();
    void followsTheFolderByItsPath();
    void conflictNames_data();
    void conflictNames();
    void conflictCopiesOncePerMachine();

private:
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<QTemporaryDir> state;
    QString Plan() const { return data->filePath(QStringLiteral("wendal.xml")); }
};

void TestPlanWatcher::init()
{
    data = std::make_unique<QTemporaryDir>();
    state = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid() && state->isValid());
    Write(Plan(), "<WENDALY/>", true);
}

void TestPlanWatcher::noticesChanges()
{
    CPlanWatcher watcher(Plan(), state->path());
    QSignalSpy changed(&watcher, &CPlanWatcher::changed);
    // A sync tool puts a new file in place: the watch on the old one is gone with it.
    Write(Plan(), "<WENDALY>1</WENDALY>", true);
    QVERIFY(changed.wait(5000));
    // The new file is watched again: a text editor writing it in place is seen too.
    Write(Plan(), "<WENDALY>2</WENDALY>", false);
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.size(), 2);
    QVERIFY(!changed.wait(CPlanWatcher::SETTLE_MS * 2)); // and nothing more by itself
}

void TestPlanWatcher::aBurstIsOneChange()
{
    CPlanWatcher watcher(Plan(), state->path());
    QSignalSpy changed(&watcher, &CPlanWatcher::changed);
    for (int i = 0; i < 5; ++i) {
        Write(Plan(), QByteArray("<WENDALY>") + QByteArray::number(i) + "</WENDALY>", i % 2);
        QTest::qWait(50);
    }
    QVERIFY(changed.wait(5000));
    QVERIFY(!changed.wait(CPlanWatcher::SETTLE_MS * 2));
    QCOMPARE(changed.size(), 1);
}

void TestPlanWatcher::aChangeWhileTheOwnerLooksIsToldAgain_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::newRow("replaced by rename") << true;
    QTest::newRow("written in place") << false;
}

// Another program writes the file while the owner is still comparing it with what it holds
// (a large file takes a while): that change is told too, not lost with the watch renewed.
void TestPlanWatcher::aChangeWhileTheOwnerLooksIsToldAgain()
{
    QFETCH(bool, byRename);
    CPlanWatcher watcher(Plan(), state->path());
    int told = 0;
    connect(&watcher, &CPlanWatcher::changed, this, [&] {
        if (++told == 1)
            Write(Plan(), "<WENDALY>while looking</WENDALY>", byRename);
    });
    QSignalSpy changed(&watcher, &CPlanWatcher::changed);
    Write(Plan(), "<WENDALY>1</WENDALY>", true);
    QVERIFY(changed.wait(5000));
    QVERIFY(changed.wait(5000));
    QVERIFY(!changed.wait(CPlanWatcher::SETTLE_MS * 2));
    QCOMPARE(told, 2);
}

// A folder moved away and made again (a sync tool replacing it) is followed where it is now;
// the one moved away is no longer watched. The folder above is busy meanwhile (a synced folder
// of other files): that must not keep the change from being told.
void TestPlanWatcher::followsTheFolderByItsPath()
{
    CPlanWatcher watcher(Plan(), state->path());
    QSignalSpy changed(&watcher, &CPlanWatcher::changed);
    const QString busy = QDir(QFileInfo(data->path()).absolutePath())
                             .filePath(QFileInfo(data->path()).fileName() + QStringLiteral(".busy"));
    QTimer others;
    connect(&others, &QTimer::timeout, this, [&busy] {
        QFile file(busy);
        if (file.exists())
            file.remove();
        else if (file.open(QIODevice::WriteOnly))
            file.close();
    });
    others.start(CPlanWatcher::SETTLE_MS / 4);
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(data->path(), moved));
    QVERIFY(QDir().mkpath(data->path()));
    Write(Plan(), "<WENDALY>1</WENDALY>", false);
    QVERIFY(changed.wait(5000));

    Write(QDir(moved).filePath(QStringLiteral("wendal.xml")), "<WENDALY>old</WENDALY>", false);
    QVERIFY(!changed.wait(CPlanWatcher::SETTLE_MS * 2));
    Write(Plan(), "<WENDALY>2</WENDALY>", false);
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.size(), 2);
    others.stop();
    QFile::remove(busy);
}

void TestPlanWatcher::conflictNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("copy");
    QTest::newRow("Syncthing") << "wendal.sync-conflict-20261222-101010-ABCDEFG.xml" << true;
    QTest::newRow("Nextcloud") << "wendal (conflicted copy 2026-12-22 101010).xml" << true;
    QTest::newRow("Dropbox") << "wendal (Jin's conflicted copy 2026-12-22).xml" << true;
    QTest::newRow("the plan file") << "wendal.xml" << false;
    QTest::newRow("its backup") << "wendal.xml.bak" << false;
    QTest::newRow("the settings' conflict copy")
        << "wendal.sync-conflict-20261222-101010-ABCDEFG.ini" << false;
    QTest::newRow("another program's file") << "notes (conflicted copy).xml" << false;
    QTest::newRow("in other cases") << "WENDAL (Conflicted Copy).XML" << true;
    QTest::newRow("no brackets round it") << "wendal conflicted copy.xml" << false;
    QTest::newRow("an empty conflict name") << "wendal.sync-conflict-.xml" << true;
    QTest::newRow("bracket only at the start") << "wendal (conflicted copy.xml" << false;
}

void TestPlanWatcher::conflictNames()
{
    QFETCH(QString, name);
    QFETCH(bool, copy);
    QCOMPARE(CPlanWatcher::IsConflictCopy(name), copy);
}

void TestPlanWatcher::conflictCopiesOncePerMachine()
{
    const QString name = QStringLiteral("wendal.sync-conflict-20261222-101010-ABCDEFG.xml");
    const QString copy = data->filePath(name);
    Write(copy, "<WENDALY/>", true);
    // A name taken already is not written over.
    Write(copy + ".merged", "another", true);
    {
        CPlanWatcher watcher(Plan(), state->path());
        QCOMPARE(watcher.NewConflictCopies(), QStringList{copy});
        watcher.Hold(copy);
        QVERIFY(watcher.NewConflictCopies().isEmpty());
        QCOMPARE(watcher.MarkHeldMerged(), QStringList{copy + ".merged.2"});
    }
    // Moved aside as it was; nothing of this machine's state beside the plan file.
    QCOMPARE(QDir(data->path()).entryList(QDir::Files),
             (QStringList{name + ".merged", name + ".merged.2", "wendal.xml"}));
    QFile aside(copy + ".merged.2");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("<WENDALY/>"));

    // The same copy back under its name, with a time of its own (a peer that had not seen it
    // moved, a touch): the next start knows it by its content.
    QTest::qWait(20);
    Write(copy, "<WENDALY/>", true);
    CPlanWatcher again(Plan(), state->path());
    QVERIFY(again.NewConflictCopies().isEmpty());
    // One with other content is new.
    Write(copy, "<WENDALY><DDAY/></WENDALY>", true);
    QCOMPARE(again.NewConflictCopies(), QStringList{copy});
}

QTEST_GUILESS_MAIN(TestPlanWatcher)
#include "tst_planwatcher.moc"
