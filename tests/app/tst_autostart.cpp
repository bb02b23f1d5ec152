/*
 * Writes, reads back and removes the desktop entry that starts the program at login, in a
 * temporary home. The entry is judged as a launcher would see it: EntryKeys picks the raw values
 * out of the file and ExecArguments undoes the escaping, so the tests do not depend on one
 * particular way of quoting. Some tests go through AppSettings and others call CAutoStart
 * directly; both act on the same path. Because that path is shared by all tests, the autostart
 * folder is cleared before and after each one.
 */
#include "AppSettings.h"
#include "AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The lines of a desktop file as key -> raw value, for the main group only.
QMap<QString, QString> EntryKeys(const QString& path)
{
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The group header must be the very first line. Anything else gives an empty map, so the
    // lookups in the tests find empty values and do not match.
    if (lines.isEmpty() || lines.front() != QStringLiteral("[Desktop Entry]"))
        return keys;
    for (const QString& line : lines) {
        // Cut at the first '=', so a value may hold further ones. Lines without '=' (the header,
        // blank lines) and lines that begin with it are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

// What a launcher makes of an Exec value: string escapes undone, then the arguments split with
// the quoting rules undone and %% turned back into %.
QStringList ExecArguments(const QString& value)
{
    // Two passes, because the value is escaped twice. A file holding "/opt/a\\$b" in quotes
    // becomes "/opt/a\$b" after this pass, and the quoting pass below then gives /opt/a$b. An
    // unknown escape yields the character after the backslash.
    QString s;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            s += n == u's' ? QChar(u' ') : n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t')
               : n == u'r' ? QChar(u'\r') : n;
        } else {
            s += value[i];
        }
    }
    QStringList args;
    QString arg;
    // `any` tells that an argument has begun, even an empty one: a pair of quotes with nothing
    // between gives an empty argument, while several blanks in a row give none.
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            else if (c == u'\\' && i + 1 < s.size())
                arg += s[++i];
            else
                arg += c;
        } else if (c == u'"') {
            inQuotes = any = true;
        } else if (c == u' ') {
            if (any)
                args << arg;
            arg.clear();
            any = false;
        } else {
            arg += c;
            any = true;
        }
    }
    if (any)
        args << arg;
    // Done after splitting, on whole arguments: /opt/100%%u becomes /opt/100%u, a literal percent
    // and not a field code.
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

} // namespace

class TestAutoStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entryStartsTheProgram_data();
    void entryStartsTheProgram();
    void rewriteReplacesTheEntry();
    void removeDeletesAndIsHarmlessWhenAbsent();
    void blockedFolderReportsFailure();
    void removeThatFailsIsReported();
    void isSetWhenTheEntryStartsThisProgram_data();
    void isSetWhenTheEntryStartsThisProgram();

private:
    QTemporaryDir home;
    QString configDir;
};

void TestAutoStart::initTestCase()
{
    // A home of this run alone: parallel runs must not share the test config folder.
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(configDir.startsWith(home.path() + QStringLiteral("/.qttest")));
}

void TestAutoStart::init()
{
    // Clears what was there before the first test too, not just what the previous one left.
    cleanup();
}

void TestAutoStart::cleanup()
{
    const QString autostart = configDir + QStringLiteral("/autostart");
    // A test may leave a plain file where the folder belongs, which removeRecursively would not
    // take away.
    if (QFileInfo(autostart).isDir())
        QDir(autostart).removeRecursively();
    else
        QFile::remove(autostart);
}

// Paths that break a careless writer: blanks, characters special to a shell, quotes, percent
// signs, text beyond ASCII, and control characters that would end or split the line.
void TestAutoStart::entryStartsTheProgram_data()
{
    QTest::addColumn<QString>("program");

    QTest::newRow("plain") << QStringLiteral("/usr/bin/wendaly");
    QTest::newRow("spaces") << QStringLiteral("/home/me/My Programs/wendaly");
    QTest::newRow("shell characters") << QStringLiteral("/opt/a$HOME`id`;|&<>*?#()~/wendaly");
    QTest::newRow("quotes and backslash") << QStringLiteral("/opt/it's \"here\"\\now/wendaly");
    QTest::newRow("percent is no field code") << QStringLiteral("/opt/100%u/%f/wendaly");
    QTest::newRow("Hangul") << QStringLiteral("/home/사용자/기념일/wendaly");
    QTest::newRow("tab and newline") << QStringLiteral("/opt/a\tb\nc/wendaly");
}

void TestAutoStart::entryStartsTheProgram()
{
    QFETCH(QString, program);
    AppSettings s(QDir::tempPath());
    QVERIFY(s.WriteAutoStartEntry(program));
    const QString path = configDir + QStringLiteral("/autostart/wendaly.desktop");
    // The expected path is spelled out, so a change of the entry's name or folder shows here and
    // not just as a mismatch between two calls.
    QCOMPARE(CAutoStart::EntryPath(), path);
    const auto keys = EntryKeys(path);
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Wendaly"));
    QCOMPARE(ExecArguments(keys.value(QStringLiteral("Exec"))), QStringList{program});
}

void TestAutoStart::rewriteReplacesTheEntry()
{
    QVERIFY(CAutoStart::Write(QStringLiteral("/old/place/wendaly")));
    QVERIFY(CAutoStart::Write(QStringLiteral("/new/place/wendaly")));
    const auto keys = EntryKeys(CAutoStart::EntryPath());
    QCOMPARE(ExecArguments(keys.value(QStringLiteral("Exec"))),
             QStringList{QStringLiteral("/new/place/wendaly")});
    // Hidden files are listed too, so a temporary file left behind by a rewrite would be noticed.
    QCOMPARE(QDir(configDir + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("wendaly.desktop")});
}

void TestAutoStart::removeDeletesAndIsHarmlessWhenAbsent()
{
    AppSettings s(QDir::tempPath());
    QVERIFY(s.WriteAutoStartEntry(QStringLiteral("/usr/bin/wendaly")));
    QVERIFY(QFile::exists(CAutoStart::EntryPath()));
    QVERIFY(s.RemoveAutoStartEntry());
    QVERIFY(!QFile::exists(CAutoStart::EntryPath()));
    // Nothing is left to remove now, and that counts as success.
    QVERIFY(s.RemoveAutoStartEntry());
    QVERIFY(!QFile::exists(CAutoStart::EntryPath()));
}

void TestAutoStart::blockedFolderReportsFailure()
{
    // A plain file where the autostart folder belongs: nothing can be written below it.
    QVERIFY(QDir().mkpath(configDir));
    QFile blocker(configDir + QStringLiteral("/autostart"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!CAutoStart::Write(QStringLiteral("/usr/bin/wendaly")));
    QVERIFY(QFileInfo(configDir + QStringLiteral("/autostart")).isFile());
}

void TestAutoStart::removeThatFailsIsReported()
{
    // Something that cannot be unlinked where the entry belongs (a folder holding a file):
    // whatever it is, it is still there.
    QVERIFY(QDir().mkpath(CAutoStart::EntryPath()));
    // A file inside keeps the folder at the entry's path from being removed even by a call that
    // deletes empty folders.
    QFile inside(CAutoStart::EntryPath() + QStringLiteral("/kept"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.close();
    QVERIFY(!CAutoStart::Remove());
    QVERIFY(QFileInfo::exists(CAutoStart::EntryPath()));
}

void TestAutoStart::isSetWhenTheEntryStartsThisProgram_data()
{
    QTest::addColumn<QString>("written"); // the program the entry was written for; empty: none
    QTest::addColumn<QString>("extraLine");
    QTest::addColumn<bool>("set");

    const QString program = QStringLiteral("/opt/기념 일/wendaly");
    QTest::newRow("no entry") << QString() << QString() << false;
    QTest::newRow("this program") << program << QString() << true;
    QTest::newRow("another copy") << QStringLiteral("/usr/bin/wendaly") << QString() << false;
    // By the desktop entry standard, Hidden=true means the entry is to be treated as if it were
    // deleted.
    QTest::newRow("hidden") << program << QStringLiteral("Hidden=true") << false;
    QTest::newRow("switched off by the desktop")
        << program << QStringLiteral("X-GNOME-Autostart-enabled=false") << false;
    // The appended Exec belongs to another group and must not replace the one in the main group.
    QTest::newRow("another group's Exec")
        << program << QStringLiteral("[Desktop Action x]\nExec=/usr/bin/true") << true;
}

void TestAutoStart::isSetWhenTheEntryStartsThisProgram()
{
    QFETCH(QString, written);
    QFETCH(QString, extraLine);
    QFETCH(bool, set);
    if (!written.isEmpty()) {
        QVERIFY(CAutoStart::Write(written));
        // Appended to a finished entry, and closed at the end of this block, so the line is on
        // disk before IsSet reads it.
        QFile entry(CAutoStart::EntryPath());
        QVERIFY(entry.open(QIODevice::Append));
        entry.write(extraLine.toUtf8() + '\n');
    }
    QCOMPARE(CAutoStart::IsSet(QStringLiteral("/opt/기념 일/wendaly")), set);
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
