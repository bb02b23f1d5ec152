// Where the program and its data live: portable folders, an installed layout, and folders
// that cannot be written (whose data move on in a copy in the per-user folder).
#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Makes the missing parent folders first. A failure ends the whole run, because a test on input
// files that are not there would prove nothing.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void folders_data();
    void folders();
    void copyIsMadeOnce();

private:
    QString UserDir() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/';
    }

    // The home folder lasts for the whole run, while `root`, the stand for one program folder and
    // its neighbours, is made anew for each row.
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> root;
};

void TestAppSettings::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_DATA_HOME");
    // The application name is part of AppDataLocation, so it has to be set before UserDir() is
    // first asked.
    QCoreApplication::setApplicationName(QStringLiteral("Wendaly"));
    QStandardPaths::setTestModeEnabled(true);
    // Guards the recursive removal in init(): the per-user folder must lie inside the temporary
    // home before anything is deleted there.
    QVERIFY(UserDir().startsWith(home.path()));
}

void TestAppSettings::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    // The per-user folder is shared by all rows, so a copy left by one row would look like an
    // earlier start's copy to the next.
    QDir(UserDir()).removeRecursively();
}

void TestAppSettings::cleanup()
{
    // Give the temporary folder back its write rights so it can be removed.
    for (const QString& path : {root->filePath("bin/wendal.xml"), root->filePath("bin")})
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    root.reset();
}

void TestAppSettings::folders_data()
{
    QTest::addColumn<QStringList>("files");  // under the temporary root; "bin/" is the program's
    QTest::addColumn<QString>("readOnly");   // "", "folder" or "file" (bin/wendal.xml)
    QTest::addColumn<bool>("inProgramDir");  // else the per-user folder
    QTest::addColumn<QString>("table");      // where the lunar table is found, under the root
    QTest::addColumn<bool>("copied");        // wendal.xml moved on to a copy, and said so

    const QString table = QStringLiteral("bin/lunartosolar.txt");
    const QString installedTable = QStringLiteral("share/wendaly/lunartosolar.txt");
    QTest::newRow("portable, empty") << QStringList{table} << "" << true << table << false;
    QTest::newRow("portable, holding the data")
        << QStringList{table, "bin/wendal.xml", "bin/wendal.ini"} << "" << true << table << false;
    QTest::newRow("installed layout") << QStringList{installedTable} << "" << false
                                      << installedTable << false;
    QTest::newRow("installed layout holding data: never beside the program")
        << QStringList{installedTable, "bin/wendal.xml"} << "" << false << installedTable << false;
    // With nothing to carry over, the data folder still changes to the per-user one, but no notice
    // is due.
    QTest::newRow("read-only folder, empty") << QStringList{table} << "folder" << false << table
                                             << false;
    QTest::newRow("read-only folder holding the data")
        << QStringList{table, "bin/wendal.xml", "bin/wendal.ini"} << "folder" << false << table
        << true;
    QTest::newRow("read-only file in a writable folder")
        << QStringList{table, "bin/wendal.xml"} << "file" << false << table << true;
}

void TestAppSettings::folders()
{
    QFETCH(QStringList, files);
    QFETCH(QString, readOnly);
    QFETCH(bool, inProgramDir);
    QFETCH(QString, table);
    QFETCH(bool, copied);

    if (!readOnly.isEmpty() && geteuid() == 0)
        QSKIP("root writes where permissions forbid it; the read-only e2e test mounts the "
              "folder read-only instead");
    const QString bin = root->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // Each file holds its own relative path, so a copy taken from the wrong file would differ in
    // the comparison below. The rights are taken away only after this, or the files could not be
    // written.
    for (const QString& file : std::as_const(files))
        Write(root->filePath(file), "<WENDALY/>" + file.toUtf8());
    if (readOnly == QLatin1String("file"))
        QVERIFY(QFile::setPermissions(root->filePath("bin/wendal.xml"), QFile::ReadOwner));
    // The execute right stays, so files inside can still be reached and read; creating and
    // removing entries is what the folder now refuses.
    if (readOnly == QLatin1String("folder"))
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));

    // Made only now, when files and rights are in place, since the folders it reports depend on
    // both.
    AppSettings settings(bin);
    QCOMPARE(settings.ProgramDir(), bin + u'/');
    QCOMPARE(settings.DataDir(), inProgramDir ? bin + u'/' : UserDir());
    // For the installed layout the expected path is the share folder beside bin, written without
    // any "..".
    QCOMPARE(settings.LunarTablePath(), QDir::cleanPath(root->filePath(table)));
    QCOMPARE(settings.PlanFilePath(), settings.DataDir() + QStringLiteral("wendal.xml"));

    const QString notice = settings.TakeMovedNotice();
    QCOMPARE(!notice.isEmpty(), copied);
    if (copied) {
        QVERIFY2(notice.contains(QDir::toNativeSeparators(UserDir())), qPrintable(notice));
        QCOMPARE(Read(settings.PlanFilePath()), Read(root->filePath("bin/wendal.xml")));
        // QFile::copy carries the source's permissions along, so a copy of a read-only plan has to
        // be given its write right before it is of use.
        QVERIFY(QFileInfo(settings.PlanFilePath()).isWritable());
        QVERIFY(settings.TakeMovedNotice().isEmpty()); // said once
    }
}

void TestAppSettings::copyIsMadeOnce()
{
    if (geteuid() == 0)
        QSKIP("root writes where permissions forbid it; the read-only e2e test covers this");
    const QString bin = root->filePath(QStringLiteral("bin"));
    // An empty table beside the program makes this a portable folder, as in the portable rows
    // above; its content does not matter here.
    Write(bin + QStringLiteral("/lunartosolar.txt"), {});
    Write(bin + QStringLiteral("/wendal.xml"), "original");
    QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
    // A copy from an earlier start, edited since: the user's newer data.
    Write(UserDir() + QStringLiteral("wendal.xml"), "edited copy");

    AppSettings settings(bin);
    QCOMPARE(settings.DataDir(), UserDir());
    // The copy already in the per-user folder wins over the program folder's "original", and as
    // nothing was moved in this start, there is no notice either.
    QCOMPARE(Read(settings.PlanFilePath()), QByteArray("edited copy"));
    QVERIFY(settings.TakeMovedNotice().isEmpty());
}

// No window is needed, so the tests run on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
