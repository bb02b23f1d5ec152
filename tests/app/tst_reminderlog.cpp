/*
 * Exercises CReminderLog on real files in one temporary directory: where the log lives by default,
 * how its file is tied to a data folder, what survives a save and a load, what pruning drops, and
 * what becomes of a file that cannot be read or written. The two data folders are made once, and
 * init then gives each test and data row a fresh state path, so no log file carries over. That
 * state folder is not created in advance: tests that write a file by hand must make it first,
 * while the others leave it to Save.
 */
#include "ReminderLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestReminderLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultFolder_data();
    void defaultFolder();
    void defaultFolderInTestMode();
    void oneFilePerDataFolder();
    void roundTrip();
    void pruneByAgeAndCount();
    void unreadableFileStartsEmpty_data();
    void unreadableFileStartsEmpty();
    void brokenFilesAreKeptAsideEach();
    void failedSaveIsReported();

private:
    QTemporaryDir dir;
    QString state;
    QString dataA;
    QString dataB;
    // Never reset, since init runs before each test and each data row: the paths go state-1,
    // state-2 and so on without repeating.
    int runs = 0;
};

// Runs once before the tests. If a check here fails, Qt Test runs none of them, so the rest can
// rely on both data folders being there.
void TestReminderLog::initTestCase()
{
    QVERIFY(dir.isValid());
    dataA = dir.filePath(QStringLiteral("data-a"));
    dataB = dir.filePath(QStringLiteral("data-b"));
    QVERIFY(QDir().mkpath(dataA));
    QVERIFY(QDir().mkpath(dataB));
}

void TestReminderLog::init()
{
    // A state folder of its own for every test and row.
    state = dir.filePath(QStringLiteral("state-%1").arg(++runs));
}

// The rows hold placeholders for paths known only at run time: @ becomes the temporary directory
// and ~ the test's home.
void TestReminderLog::defaultFolder_data()
{
    QTest::addColumn<QString>("xdgState"); // "-" leaves it unset
    QTest::addColumn<QString>("expected"); // relative to the test's HOME

    QTest::newRow("XDG_STATE_HOME") << QStringLiteral("@/xdg-state")
                                    << QStringLiteral("@/xdg-state/Wendaly");
    QTest::newRow("unset: ~/.local/state") << QStringLiteral("-")
                                           << QStringLiteral("~/.local/state/Wendaly");
    QTest::newRow("relative is ignored") << QStringLiteral("relative/state")
                                         << QStringLiteral("~/.local/state/Wendaly");
    // This row sets the variable to an empty value, unlike the "-" row, which removes it.
    QTest::newRow("empty is ignored") << QString() << QStringLiteral("~/.local/state/Wendaly");
}

void TestReminderLog::defaultFolder()
{
    QFETCH(QString, xdgState);
    QFETCH(QString, expected);

    // The home folder is never created, as only paths are compared.
    const QString home = dir.filePath(QStringLiteral("home"));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    // qgetenv gives empty bytes both for an unset variable and for an empty one, so whether it was
    // set is recorded separately.
    const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("HOME", home.toLocal8Bit());
    xdgState.replace(QLatin1Char('@'), dir.path());
    if (xdgState == QLatin1String("-"))
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", xdgState.toLocal8Bit());

    const QString folder = CReminderLog::DefaultFolder();

    // The environment belongs to the whole process. It is put back before the comparison because a
    // failing QCOMPARE returns at once and would leave later tests with the wrong HOME.
    qputenv("HOME", oldHome);
    if (hadState)
        qputenv("XDG_STATE_HOME", oldState);
    else
        qunsetenv("XDG_STATE_HOME");
    expected.replace(QLatin1Char('@'), dir.path()).replace(QLatin1Char('~'), home);
    QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(expected));
}

void TestReminderLog::defaultFolderInTestMode()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = CReminderLog::DefaultFolder();
    // Test mode is global too, so it ends before the checks, either of which may return early.
    QStandardPaths::setTestModeEnabled(false);
    QVERIFY2(folder.startsWith(QDir::home().filePath(QStringLiteral(".qttest"))),
             qPrintable(folder));
    QVERIFY(folder.endsWith(QLatin1String("/Wendaly")));
}

void TestReminderLog::oneFilePerDataFolder()
{
    const CReminderLog a(dataA, state);
    QCOMPARE(QFileInfo(a.FilePath()).absolutePath(), QFileInfo(state).absoluteFilePath());
    QVERIFY(!a.FilePath().startsWith(dataA));
    // The same folder named another way is the same log.
    QCOMPARE(CReminderLog(dataA + QStringLiteral("/"), state).FilePath(), a.FilePath());
    // Resolves to data-a again. If the file name came from the raw spelling, each spelling would
    // have its own log and forget what rang under another.
    QCOMPARE(CReminderLog(dataA + QStringLiteral("/../data-a/."), state).FilePath(), a.FilePath());
    QVERIFY(CReminderLog(dataB, state).FilePath() != a.FilePath());
}

void TestReminderLog::roundTrip()
{
    // The 250 ms catch a save that drops milliseconds: it would read back as 09:00:00.000 and fail
    // the comparison below.
    const QDateTime checked(QDate(2026, 1, 17), QTime(9, 0, 0, 250));
    const QDateTime due(QDate(2026, 1, 17), QTime(9, 0));
    {
        CReminderLog log(dataA, state);
        QVERIFY(!log.Load()); // nothing yet
        QVERIFY(!log.LastChecked().isValid());
        log.SetLastChecked(checked);
        log.MarkRung(QStringLiteral("k1"), due);
        log.MarkRung(QStringLiteral("k2"), due.addDays(-1));
        QVERIFY2(log.Save(), qPrintable(log.Error()));
    }
    // The first log is gone by now, so whatever this one knows came from the file.
    CReminderLog log(dataA, state);
    QVERIFY(log.Load());
    QCOMPARE(log.LastChecked(), checked);
    QVERIFY(log.HasRung(QStringLiteral("k1")));
    QVERIFY(log.HasRung(QStringLiteral("k2")));
    QVERIFY(!log.HasRung(QStringLiteral("k3")));
    QCOMPARE(log.RungCount(), 2);
    // Another data folder has a log of its own.
    CReminderLog other(dataB, state);
    // Both logs share the state folder, so only the file name keeps them apart.
    QVERIFY(!other.Load());
    QVERIFY(!other.HasRung(QStringLiteral("k1")));
}

void TestReminderLog::pruneByAgeAndCount()
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    CReminderLog log(dataA, state);
    // One second beyond the age limit, while the next key is a minute inside it, so the cut must
    // fall between them.
    log.MarkRung(QStringLiteral("old"), now.addDays(-CReminderLog::KEEP_DAYS).addSecs(-1));
    log.MarkRung(QStringLiteral("recent"), now.addDays(-CReminderLog::KEEP_DAYS).addSecs(60));
    log.MarkRung(QStringLiteral("ahead"), now.addDays(30)); // a clock set back keeps these
    log.Prune(now);
    QVERIFY(!log.HasRung(QStringLiteral("old")));
    QVERIFY(log.HasRung(QStringLiteral("recent")));
    QVERIFY(log.HasRung(QStringLiteral("ahead")));

    // With "recent" and "ahead" still there, this makes MAX_KEYS + 12 marks, none of them too old.
    // Pruning by count must drop 12: "recent" first, then n0 to n10.
    for (int i = 0; i < CReminderLog::MAX_KEYS + 10; ++i)
        log.MarkRung(QStringLiteral("n%1").arg(i), now.addSecs(i));
    log.Prune(now);
    QCOMPARE(log.RungCount(), CReminderLog::MAX_KEYS);
    QVERIFY(!log.HasRung(QStringLiteral("recent"))); // the oldest go first
    QVERIFY(log.HasRung(QStringLiteral("ahead")));
    QVERIFY(log.HasRung(QStringLiteral("n%1").arg(CReminderLog::MAX_KEYS + 9)));
}

void TestReminderLog::unreadableFileStartsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("not JSON") << QByteArray("lastChecked=yesterday\n");
    QTest::newRow("cut short") << QByteArray("{\"lastChecked\": \"2026-01-17T");
    // Valid JSON but not an object, so parsing without an error is not enough for Load.
    QTest::newRow("an array") << QByteArray("[1, 2, 3]");
    QTest::newRow("too large") << QByteArray(5 * 1024 * 1024, ' ');
}

void TestReminderLog::unreadableFileStartsEmpty()
{
    QFETCH(QByteArray, content);

    CReminderLog log(dataA, state);
    QVERIFY(QDir().mkpath(state));
    QFile file(log.FilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    // A mark made before loading must be gone afterwards: a failed Load empties the log instead of
    // leaving old marks in it.
    log.MarkRung(QStringLiteral("k"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    QVERIFY(!log.Load());
    QVERIFY(!log.Error().isEmpty());
    QVERIFY(!log.LastChecked().isValid());
    QCOMPARE(log.RungCount(), 0);
    // Kept aside as it was.
    QCOMPARE(log.KeptAside(), log.FilePath() + QStringLiteral(".broken"));
    QFile kept(log.KeptAside());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    // The file was moved, not copied, so the next Save cannot overwrite the content kept aside.
    QVERIFY(!QFile::exists(log.FilePath()));
    // And it is written anew.
    log.SetLastChecked(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    QVERIFY(log.Save());
    QVERIFY(log.Load());
    QCOMPARE(log.LastChecked(), QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
}

void TestReminderLog::brokenFilesAreKeptAsideEach()
{
    CReminderLog log(dataA, state);
    QVERIFY(QDir().mkpath(state));
    QStringList kept;
    for (const QByteArray& content : {QByteArray("{\"rung\": ["), QByteArray("{\"last"),
                                      QByteArray("{\"la")}) {
        // The Load of the pass before moved the file away, so this creates a new one at the same
        // path. The contents differ so that a replaced copy would show.
        QFile file(log.FilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(!log.Load());
        kept << log.KeptAside();
        QFile aside(log.KeptAside());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
    }
    // One name each; none replaced another.
    QCOMPARE(kept, (QStringList{log.FilePath() + QStringLiteral(".broken"),
                                log.FilePath() + QStringLiteral(".broken.2"),
                                log.FilePath() + QStringLiteral(".broken.3")}));
    // A log that is simply not there yet is nothing to keep.
    CReminderLog fresh(dataB, state);
    QVERIFY(!fresh.Load());
    // The state folder holds three broken files by now, but they belong to the log of dataA.
    QVERIFY(fresh.KeptAside().isEmpty());
}

void TestReminderLog::failedSaveIsReported()
{
    CReminderLog log(dataA, state);
    log.SetLastChecked(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    QVERIFY(log.Save());
    // Hidden files are listed as well, so a leftover temporary whose name starts with a dot would
    // be counted. The one entry is the log itself.
    QCOMPARE(QDir(state).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left

    // A log whose folder is a plain file cannot be written at all.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile plain(blocked);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    // No folder can be made beneath a plain file, whatever the user's rights, so this save fails
    // even when the tests run as root.
    CReminderLog cannot(dataA, blocked + QStringLiteral("/state"));
    QStringList reports;
    cannot.SetSaveFailureReport([&reports](const QString& why) { reports << why; });
    cannot.SetLastChecked(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    cannot.MarkRung(QStringLiteral("k"), QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    QVERIFY(!cannot.Save());
    QVERIFY(!cannot.Error().isEmpty());
    QVERIFY(!cannot.Save());
    // Save must not remove the file in its way to make room for the folder.
    QVERIFY(QFileInfo(blocked).isFile());
    // Said once a run, and what rang is still known.
    QCOMPARE(reports.size(), 1);
    QVERIFY(cannot.HasRung(QStringLiteral("k")));
}

QTEST_GUILESS_MAIN(TestReminderLog)
#include "tst_reminderlog.moc"
