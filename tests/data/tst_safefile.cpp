#include "FileBytes.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What may be planted at a name: made by `Plant`, pointing out at `outside` for a link.
enum class Planted { Nothing, File, Link, Fifo, Folder };

bool Plant(Planted what, const QString& path, const QString& outside)
{
    switch (what) {
    case Planted::Nothing:
        return true;
    case Planted::File:
        return WriteAll(path, "old");
    case Planted::Link:
        return QFile::link(outside, path);
    case Planted::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Planted::Folder:
        return QDir().mkdir(path);
    }
    return false;
}

mode_t ModeAt(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// Runs with the umask a desktop session usually has, whatever the test's own.
struct Umask
{
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

} // namespace

Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(FileOpen)
Q_DECLARE_METATYPE(FileEntry)

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void reading_data();
    void reading();
    void commitReplacesWhatIsAtTheName_data();
    void commitReplacesWhatIsAtTheName();
    void modes_data();
    void modes();
    void stagedNamesCannotBePlanted();
    void aFailedWriteLeavesTheTargetAndNoStagedFile();
    void numberedNamesNeverReplace_data();
    void numberedNamesNeverReplace();
    void numberedNamesAreBounded();
    void leftoversOfOursAloneAreRemoved();
    void privateFolders();
    void lockIsHeldOnceAndNeverThroughALink_data();
    void lockIsHeldOnceAndNeverThroughALink();

private:
    QString Path(const QString& name) const { return dir->filePath(name); }
    // A file outside the folder under test, which nothing may read into it or write.
    QString Outside() const { return outside.filePath(QStringLiteral("id_rsa")); }

    QTemporaryDir outside;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestSafeFile::init()
{
    QVERIFY(outside.isValid());
    QFile::remove(Outside());
    QVERIFY(WriteAll(Outside(), "-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    QVERIFY(QFile::setPermissions(Outside(), QFile::ReadOwner | QFile::WriteOwner));
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestSafeFile::reading_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<FileOpen>("expected");
    QTest::addColumn<FileEntry>("entry");
    QTest::newRow("regular file") << Planted::File << qint64(100) << FileOpen::Opened << FileEntry::File;
    QTest::newRow("nothing") << Planted::Nothing << qint64(100) << FileOpen::Missing << FileEntry::Missing;
    QTest::newRow("link out") << Planted::Link << qint64(100) << FileOpen::Refused << FileEntry::Link;
    // Opened blocking, a FIFO would wait for a writer for ever.
    QTest::newRow("fifo") << Planted::Fifo << qint64(100) << FileOpen::Refused << FileEntry::Special;
    QTest::newRow("folder") << Planted::Folder << qint64(100) << FileOpen::Refused << FileEntry::Folder;
    QTest::newRow("over the bound") << Planted::File << qint64(2) << FileOpen::TooLarge << FileEntry::File;
}

void TestSafeFile::reading()
{
    QFETCH(Planted, planted);
    QFETCH(qint64, bound);
    QFETCH(FileOpen, expected);
    QFETCH(FileEntry, entry);
    const QString path = Path(QStringLiteral("wendal.ini"));
    QVERIFY(Plant(planted, path, Outside()));
    QCOMPARE(SafeFile::EntryAt(path), entry);
    QFile file;
    QString why;
    QCOMPARE(SafeFile::OpenForReading(file, path, bound, &why), expected);
    QCOMPARE(file.isOpen(), expected == FileOpen::Opened);
    QCOMPARE(why.isEmpty(), expected == FileOpen::Opened || expected == FileOpen::Missing);
    FileOpen read = FileOpen::Failed;
    const std::optional<QByteArray> bytes = SafeFile::ReadAll(path, bound, &read);
    QCOMPARE(read, expected);
    QCOMPARE(bytes.value_or("none"), expected == FileOpen::Opened ? QByteArray("old") : "none");
}

void TestSafeFile::commitReplacesWhatIsAtTheName_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("placed");
    QTest::newRow("nothing") << Planted::Nothing << true;
    QTest::newRow("regular file") << Planted::File << true;
    QTest::newRow("link out") << Planted::Link << true;
    QTest::newRow("fifo") << Planted::Fifo << true;
    // A folder is somebody's: it is not replaced.
    QTest::newRow("folder") << Planted::Folder << false;
}

void TestSafeFile::commitReplacesWhatIsAtTheName()
{
    QFETCH(Planted, planted);
    QFETCH(bool, placed);
    const QString target = Path(QStringLiteral("wendaly.ics"));
    QVERIFY(Plant(planted, target, Outside()));
    const QByteArray secret = ReadAll(Outside());

    SafeFile file(target);
    QVERIFY(file.Open());
    QVERIFY(file.Write("BEGIN:VCALENDAR\r\n"));
    QCOMPARE(file.Commit(), placed);
    QCOMPARE(file.ErrorString().isEmpty(), placed);
    QCOMPARE(SafeFile::EntryAt(target), placed ? FileEntry::File : FileEntry::Folder);
    if (placed)
        QCOMPARE(ReadAll(target), QByteArray("BEGIN:VCALENDAR\r\n"));
    // Never written through, and nothing staged is left either way.
    QCOMPARE(ReadAll(Outside()), secret);
    QCOMPARE(ModeAt(Outside()), mode_t(0600));
    const QStringList left = QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(left, QStringList{QStringLiteral("wendaly.ics")});
}

void TestSafeFile::modes_data()
{
    QTest::addColumn<int>("replaced"); // 0: no file there
    QTest::addColumn<bool>("copy");    // the mode taken from a source instead
    QTest::addColumn<int>("expected");
    QTest::newRow("new file under umask 022") << 0 << false << 0600;
    QTest::newRow("a 0600 file stays 0600") << 0600 << false << 0600;
    QTest::newRow("a portable 0644 file stays 0644") << 0644 << false << 0644;
    QTest::newRow("a copy of a 0600 file") << 0600 << true << 0600;
    QTest::newRow("a copy of a 0640 file") << 0640 << true << 0640;
}

void TestSafeFile::modes()
{
    QFETCH(int, replaced);
    QFETCH(bool, copy);
    QFETCH(int, expected);
    const Umask usual(022);
    const QString target = Path(copy ? QStringLiteral("wendal.xml.bak") : QStringLiteral("wendal.xml"));
    const QString source = Path(QStringLiteral("wendal.xml"));
    if (replaced) {
        QVERIFY(WriteAll(source, "old"));
        QCOMPARE(::chmod(QFile::encodeName(source).constData(), mode_t(replaced)), 0);
    }
    SafeFile file(target);
    QVERIFY(file.Open(copy ? source : QString()));
    QVERIFY(file.Write("new"));
    QVERIFY(copy ? !file.CommitNumbered().isEmpty() : file.Commit());
    QCOMPARE(ModeAt(target), mode_t(expected));
}

void TestSafeFile::stagedNamesCannotBePlanted()
{
    // An older version's staged name was the process number: anyone could plant a link there.
    const QString target = Path(QStringLiteral("wendal.xml"));
    const QString predictable = target + SafeFile::STAGED_INFIX + QString::number(::getpid());
    QVERIFY(QFile::link(Outside(), predictable));
    SafeFile first(target);
    SafeFile second(target);
    QVERIFY(first.Open() && second.Open());
    QVERIFY(first.StagedPath() != second.StagedPath());
    for (const SafeFile* file : {&first, &second}) {
        QVERIFY(file->StagedPath() != predictable);
        QVERIFY(SafeFile::IsStagedName(QFileInfo(file->StagedPath()).fileName()));
        QCOMPARE(SafeFile::EntryAt(file->StagedPath()), FileEntry::File);
    }
    QVERIFY(first.Write("mine") && first.Commit());
    QCOMPARE(ReadAll(target), QByteArray("mine"));
    QCOMPARE(SafeFile::EntryAt(predictable), FileEntry::Link);
    QVERIFY(ReadAll(Outside()).startsWith("-----BEGIN"));
}

void TestSafeFile::aFailedWriteLeavesTheTargetAndNoStagedFile()
{
    const QString target = Path(QStringLiteral("wendal.ini"));
    QVERIFY(WriteAll(target, "[wendal]\nleft=1\n"));
    {
        SafeFile file(target);
        QVERIFY(file.Open());
        QVERIFY(file.Write("[wendal]\nleft="));
        // Not committed: gone with the object, the target as it was.
    }
    QCOMPARE(ReadAll(target), QByteArray("[wendal]\nleft=1\n"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("wendal.ini")});
    // A file never opened commits nothing.
    SafeFile unopened(target);
    QVERIFY(!unopened.Commit());
    QCOMPARE(ReadAll(target), QByteArray("[wendal]\nleft=1\n"));
}

void TestSafeFile::numberedNamesNeverReplace_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("move");
    for (const bool move : {false, true}) {
        const char* how = move ? "move" : "commit";
        QTest::addRow("%s past a file", how) << Planted::File << move;
        QTest::addRow("%s past a link out", how) << Planted::Link << move;
        QTest::addRow("%s past a fifo", how) << Planted::Fifo << move;
        QTest::addRow("%s past a folder", how) << Planted::Folder << move;
    }
}

void TestSafeFile::numberedNamesNeverReplace()
{
    QFETCH(Planted, planted);
    QFETCH(bool, move);
    const QString base = Path(QStringLiteral("wendal.xml.bak"));
    QVERIFY(Plant(planted, base, Outside()));
    QVERIFY(WriteAll(base + QStringLiteral(".2"), "earlier backup"));
    QString kept;
    if (move) {
        const QString from = Path(QStringLiteral("copy.xml"));
        QVERIFY(WriteAll(from, "kept"));
        kept = SafeFile::MoveToNumbered(from, base);
        QVERIFY(!QFile::exists(from));
    } else {
        SafeFile file(base);
        QVERIFY(file.Open() && file.Write("kept"));
        kept = file.CommitNumbered();
    }
    QCOMPARE(kept, base + QStringLiteral(".3"));
    QCOMPARE(ReadAll(kept), QByteArray("kept"));
    QCOMPARE(ReadAll(base + QStringLiteral(".2")), QByteArray("earlier backup"));
    QCOMPARE(SafeFile::EntryAt(base), planted == Planted::File     ? FileEntry::File
                                      : planted == Planted::Link   ? FileEntry::Link
                                      : planted == Planted::Folder ? FileEntry::Folder
                                                                   : FileEntry::Special);
    QVERIFY(ReadAll(Outside()).startsWith("-----BEGIN"));
    // A copy of the same bytes already kept is that copy: no second one.
    SafeFile again(base);
    QVERIFY(again.Open() && again.Write("kept"));
    QCOMPARE(again.CommitNumbered([](const QString& name) { return ReadAll(name) == "kept"; }), kept);
    QVERIFY(!QFile::exists(base + QStringLiteral(".4")));
}

void TestSafeFile::numberedNamesAreBounded()
{
    const QString base = Path(QStringLiteral("wendal.xml.unsaved"));
    for (int n = 1; n <= SafeFile::MAX_NUMBERED; ++n)
        QVERIFY(WriteAll(SafeFile::NumberedName(base, n), "taken"));
    SafeFile file(base);
    QVERIFY(file.Open() && file.Write("records"));
    QVERIFY(file.CommitNumbered().isEmpty());
    QVERIFY2(file.ErrorString().contains(SafeFile::NumberedName(base, SafeFile::MAX_NUMBERED)),
             qPrintable(file.ErrorString()));
    QString why;
    QVERIFY(SafeFile::MoveToNumbered(Path(QStringLiteral("wendal.xml.unsaved.7")), base, &why).isEmpty());
    QVERIFY(!why.isEmpty());
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), SafeFile::MAX_NUMBERED);
}

void TestSafeFile::leftoversOfOursAloneAreRemoved()
{
    const QStringList removed{QStringLiteral("wendal.xml.new-Ab3dE9"), QStringLiteral("wendal.xml.new-4242"),
                              QStringLiteral("wendal.ini.new-zzzzzz"), QStringLiteral("wendal.xml.bak.new-q1w2e3")};
    // Only the staged names of the program's own targets: a user's file that looks alike stays.
    const QStringList stay{QStringLiteral("wendal.xml"), QStringLiteral("wendal.xml.bak"),
                           QStringLiteral("photo.jpg.new-Ab3dE9"), QStringLiteral("wendal.xml.new-"),
                           QStringLiteral("wendal.xml.new-has space"),
                           QStringLiteral("wendal-notes.new-design")};
    for (const QString& name : removed + stay)
        QVERIFY(WriteAll(Path(name), "x"));
    // A link is removed as a name; what it points at stays.
    QVERIFY(QFile::link(Outside(), Path(QStringLiteral("wendal.xml.new-L1nk00"))));
    QVERIFY(QDir().mkdir(Path(QStringLiteral("wendal.xml.new-f0lder"))));
    SafeFile::RemoveLeftovers(dir->path(), {QStringLiteral("wendal.xml"), QStringLiteral("wendal.ini"),
                                            QStringLiteral("wendal.xml.bak")});
    QStringList expected = stay;
    expected << QStringLiteral("wendal.xml.new-f0lder");
    expected.sort();
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             expected);
    QVERIFY(ReadAll(Outside()).startsWith("-----BEGIN"));
}

void TestSafeFile::privateFolders()
{
    const Umask usual(022);
    const QString deep = Path(QStringLiteral("share/Wendaly"));
    QVERIFY(QDir().mkdir(Path(QStringLiteral("kept"))));
    QCOMPARE(::chmod(QFile::encodeName(Path(QStringLiteral("kept"))).constData(), 0755), 0);
    QVERIFY(SafeFile::MakePrivateFolder(deep));
    QVERIFY(SafeFile::MakePrivateFolder(Path(QStringLiteral("kept"))));
    QCOMPARE(ModeAt(Path(QStringLiteral("share"))), mode_t(0700));
    QCOMPARE(ModeAt(deep), mode_t(0700));
    QCOMPARE(ModeAt(Path(QStringLiteral("kept"))), mode_t(0755)); // an existing one as it is
    QVERIFY(WriteAll(Path(QStringLiteral("plain")), "x"));
    QVERIFY(!SafeFile::MakePrivateFolder(Path(QStringLiteral("plain/below"))));
}

void TestSafeFile::lockIsHeldOnceAndNeverThroughALink_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("taken");
    QTest::newRow("nothing there") << Planted::Nothing << true;
    QTest::newRow("a dead program's lock") << Planted::File << true;
    QTest::newRow("link out") << Planted::Link << false;
    QTest::newRow("fifo") << Planted::Fifo << false;
    QTest::newRow("folder") << Planted::Folder << false;
}

void TestSafeFile::lockIsHeldOnceAndNeverThroughALink()
{
    QFETCH(Planted, planted);
    QFETCH(bool, taken);
    const QString path = Path(QStringLiteral("wendaly-0123456789abcdef.lock"));
    QVERIFY(Plant(planted, path, Outside()));
    {
        FolderLock first(path);
        QCOMPARE(first.TryLock(), taken ? FolderLock::Result::Taken : FolderLock::Result::Failed);
        QCOMPARE(first.ErrorString().isEmpty(), taken);
        if (taken) {
            FolderLock second(path);
            QCOMPARE(second.TryLock(), FolderLock::Result::Held);
        }
    }
    QVERIFY(ReadAll(Outside()).startsWith("-----BEGIN"));
    QCOMPARE(ModeAt(Outside()), mode_t(0600));
    if (!taken)
        return;
    // Free once its holder is gone, and its file with it.
    QVERIFY(!QFile::exists(path));
    FolderLock later(path);
    QCOMPARE(later.TryLock(), FolderLock::Result::Taken);
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
