/*
 * Checks how AppSettings and CPanelSettings keep the panel's state in wendal.ini: the values that
 * loading yields, the exact lines that saving writes, and what happens when the file is missing,
 * linked, oversized, blocked or changed from outside. Most tests write a file as raw bytes, load
 * it into an AppSettings record and compare that record, or save the record and compare the bytes
 * on disk. Panel is the snapshot used for these comparisons, and PanelOf and SetPanel carry it out
 * of and into a record. Every test row works in a fresh temporary folder, so no file passes from
 * one row to the next. Two tests use CPanelSettings directly, to look at how the file itself is
 * replaced.
 */
#include "AppSettings.h"
#include "FileBytes.h"
#include "OwnFolders.h"
#include "PanelSettings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <limits>

namespace {

// The rectangle is held as edges, while the file stores left, top, width and height. Tables
// therefore expect right = left + width and bottom = top + height. The look keys, the language and
// the two switches ownKeys() covers are not in here and have tests of their own.
struct Panel
{
    int left, top, right, bottom;
    bool isTop;
    int transparency;
    bool isMini;
    QString filter;
    bool startOn;
    // QCOMPARE needs this. Being defaulted, it takes in a newly added field by itself, but
    // PanelOf, SetPanel and toString must be extended by hand.
    bool operator==(const Panel&) const = default;
};

// Fills the aggregate by position, so the order here must follow the order of Panel's fields. Two
// swapped ints would still compile.
Panel PanelOf(const AppSettings& s)
{
    return {s.left, s.top, s.right, s.bottom, s.isTop, s.transparency, s.isMini, s.filter,
            s.startOn};
}

// Changes only the record in memory; nothing reaches the file until SavePanelSettings() is called.
void SetPanel(AppSettings& s, const Panel& p)
{
    s.left = p.left;
    s.top = p.top;
    s.right = p.right;
    s.bottom = p.bottom;
    s.isTop = p.isTop;
    s.transparency = p.transparency;
    s.isMini = p.isMini;
    s.filter = p.filter;
    s.startOn = p.startOn;
}

// Qt Test finds this overload through the argument's namespace and frees the result with delete[],
// which is why the text is copied with qstrdup. The filter is the last argument put in, so a
// percent sign and digit inside it are not taken for a placeholder.
char* toString(const Panel& p) // lets QCOMPARE print a mismatch
{
    return qstrdup(QStringLiteral("(%1,%2)-(%3,%4) top%5 tr%6 mini%7 start%8 filter[%9]")
                       .arg(p.left).arg(p.top).arg(p.right).arg(p.bottom)
                       .arg(p.isTop).arg(p.transparency).arg(p.isMini).arg(p.startOn)
                       .arg(p.filter)
                       .toUtf8().constData());
}

// What a new record holds after loading with no file: an empty rectangle at 0,0, isTop on and
// transparency 5. Rows that set a few keys expect these values for the rest.
const Panel DEFAULTS{0, 0, 0, 0, true, 5, false, QString(), false};

} // namespace

// Lets a Panel travel in a QVariant, as the data tables' Panel columns need. The macro has to
// stand at global scope, after the type is complete.
Q_DECLARE_METATYPE(Panel)

class TestPanelSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void noFileGivesDefaults();
    void missingKeysKeepCurrentFlags();
    void firstRunFileLayout();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row. Renaming one without the other breaks the pair.
    void ownKeys_data();
    void ownKeys();
    void lookKeys_data();
    void lookKeys();
    void languageKey_data();
    void languageKey();
    void reading_data();
    void reading();
    void encodings_data();
    void encodings();
    void filterCut_data();
    void filterCut();
    void roundTrip_data();
    void roundTrip();
    void rewriteKeepsForeignLines();
    void outsideChangesSurviveASave();
    void aLinkIsReplacedNotWrittenThrough();

    void interruptedWriteKeepsOldFile();
    void saveReplacesTheFileWhole();
    void failedSaveIsReported();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();

private:
    // Lives as long as the test object, so the folders set up in initTestCase() last through every
    // test.
    QTemporaryDir folders;
    // Held by pointer because each test row needs a new folder, and init() replaces it.
    std::unique_ptr<QTemporaryDir> dir;
    QString IniPath() const { return dir->filePath(QStringLiteral("wendal.ini")); }
};

// Runs once before all tests. The standard paths are switched to test mode so that the person's
// own settings are neither read nor changed.
void TestPanelSettings::initTestCase()
{
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before every test and every data row. Assigning the new folder destroys the previous
// QTemporaryDir, which removes its folder with whatever the last row left there.
void TestPanelSettings::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestPanelSettings::noFileGivesDefaults()
{
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(PanelOf(s), DEFAULTS);
    // Loading alone must not create the file; only a save does.
    QVERIFY(!QFile::exists(IniPath()));
}

void TestPanelSettings::missingKeysKeepCurrentFlags()
{
    // Only the rectangle and the filter have fixed defaults; the flags keep the record's values.
    QVERIFY(WriteAll(IniPath(), "[wendal]\n"));
    AppSettings s(dir->path());
    // Every field differs from its default, so the comparison shows which ones the load reset: the
    // rectangle and filter go back to zero and empty, while 60 and the flags stay.
    SetPanel(s, {10, 20, 30, 40, false, 60, true, QStringLiteral("생일"), true});
    s.LoadPanelSettings();
    QCOMPARE(PanelOf(s), (Panel{0, 0, 0, 0, false, 60, true, QString(), true}));
}

void TestPanelSettings::firstRunFileLayout()
{
    AppSettings s(dir->path());
    // Edges 300,50 to 600,390 must be written as width 600 - 300 = 300 and height 390 - 50 = 340.
    s.left = 300;
    s.top = 50;
    s.right = 600;
    s.bottom = 390;
    QVERIFY(s.SavePanelSettings());
    // The whole file is compared, so key order and line ends count too. HighContrast, TextSize and
    // Language are absent because nothing has been chosen for them.
    QCOMPARE(ReadAll(IniPath()), QByteArray("[wendal]\n"
                                            "left=300\n"
                                            "top=50\n"
                                            "width=300\n"
                                            "height=340\n"
                                            "IsTop=1\n"
                                            "Transparency=5\n"
                                            "IsMini=0\n"
                                            "Filter=\n"
                                            "StartOn=0\n"
                                            "TrayIcon=1\n"
                                            "ICalendarFeed=0\n"));
}

void TestPanelSettings::ownKeys_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("on");

    const QByteArray windowsFile("[wendal]\nleft=1\ntop=2\nwidth=3\nheight=4\nIsTop=1\n"
                                 "Transparency=5\nIsMini=0\nFilter=\nStartOn=0\n");
    const struct
    {
        const char* key;
        bool byDefault;
    } keys[] = {{"TrayIcon", true}, {"ICalendarFeed", false}};
    for (const auto& k : keys) {
        const QByteArray key(k.key);
        // Returns a pointer because a plain lambda return would drop the reference and try to copy
        // the QTestData. The key column is already filled, so each use adds just the file and the
        // expected value.
        const auto row = [&](const char* name) {
            return &(QTest::addRow("%s: %s", k.key, name) << key);
        };
        *row("no file") << QByteArray() << k.byDefault;
        *row("a Windows file without the key") << windowsFile << k.byDefault;
        *row("off") << "[wendal]\n" + key + "=0\n" << false;
        *row("on") << "[wendal]\n" + key + "=1\n" << true;
        *row("empty value") << "[wendal]\n" + key + "=\n" << k.byDefault;
    }
}

// Runs the same checks for both switches: load, flip, save, look at the written line, then load
// again in a second record.
void TestPanelSettings::ownKeys()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, file);
    QFETCH(bool, on);
    // An empty column stands for no file at all, not for a file of zero length.
    if (!file.isEmpty())
        QVERIFY(WriteAll(IniPath(), file));
    AppSettings s(dir->path());
    // A pointer to member picks the switch under test, so the steps below need no branch for each
    // key.
    bool AppSettings::*member =
        key == "TrayIcon" ? &AppSettings::trayIcon : &AppSettings::icalendarFeed;
    s.*member = !on; // what the file says counts, not what the record held
    s.LoadPanelSettings();
    QCOMPARE(s.*member, on);
    // Written back in its place, or when new after the keys of the Windows version (our own
    // in their order); read back the same.
    s.*member = !on;
    QVERIFY(s.SavePanelSettings());
    const QByteArray written = ReadAll(IniPath());
    // The record was flipped after loading, so the file must now say the opposite of what was
    // read. With TrayIcon=1 loaded, the line becomes TrayIcon=0.
    const QByteArray line = key + '=' + (on ? "0" : "1") + '\n';
    // Exactly one line: an existing key must be changed, not added a second time.
    QCOMPARE(written.count(key + '='), 1);
    // In the rows that have the key it is the first line of the section, so finding the new line
    // right after the header proves it kept its place.
    if (file.contains(key))
        QVERIFY2(written.startsWith("[wendal]\n" + line), written.constData());
    else
        QVERIFY2(written.endsWith("StartOn=0\nTrayIcon=" + QByteArray::number(s.trayIcon)
                                  + "\nICalendarFeed=" + QByteArray::number(s.icalendarFeed)
                                  + '\n'),
                 written.constData());
    AppSettings again(dir->path());
    again.LoadPanelSettings();
    QCOMPARE(again.*member, !on);
}

void TestPanelSettings::lookKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("highContrast");
    QTest::addColumn<int>("textSize");

    // The enum is kept as an int in the table, so the column needs no metatype of its own and a
    // mismatch prints as a number.
    const int usual = int(TextSize::Default);
    QTest::newRow("no file") << QByteArray() << false << usual;
    QTest::newRow("a Windows file") << QByteArray("[wendal]\nIsTop=1\nTransparency=5\n") << false
                                    << usual;
    QTest::newRow("chosen") << QByteArray("[wendal]\nHighContrast=1\nTextSize=2\n") << true
                            << int(TextSize::Large);
    QTest::newRow("spaces around a number")
        << QByteArray("[wendal]\nHighContrast= 1\nTextSize=1 \n") << true << int(TextSize::System);
    // 2 is no known HighContrast value and 3 no known TextSize, so both fall back instead of being
    // clamped or passed on as an invalid enum value.
    QTest::newRow("a later version's choices read as the usual")
        << QByteArray("[wendal]\nHighContrast=2\nTextSize=3\n") << false << usual;
    QTest::newRow("words and negatives too")
        << QByteArray("[wendal]\nHighContrast=yes\nTextSize=-1\n") << false << usual;
}

// The look is kept in keys of its own, read leniently, and written only once chosen: a file
// of the Windows version gains nothing it does not know until the person picks a look.
void TestPanelSettings::lookKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, highContrast);
    QFETCH(int, textSize);
    if (!file.isEmpty())
        QVERIFY(WriteAll(IniPath(), file));
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(s.highContrast, highContrast);
    QCOMPARE(int(s.textSize), textSize);
    QVERIFY(s.SavePanelSettings());
    // This first save follows a load with no change, so HighContrast may be in the file only if it
    // was there before.
    QCOMPARE(ReadAll(IniPath()).contains("HighContrast="), file.contains("HighContrast="));
    // Flipping guarantees a change in every row, even where the file already had the key, so the
    // next save must write it.
    s.highContrast = !highContrast;
    s.textSize = TextSize::Large;
    QVERIFY(s.SavePanelSettings());
    const QByteArray written = ReadAll(IniPath());
    QVERIFY2(written.contains("HighContrast=" + QByteArray::number(!highContrast) + '\n'),
             written.constData());
    QVERIFY2(written.contains("TextSize=2\n"), written.constData());
    AppSettings again(dir->path());
    again.LoadPanelSettings();
    QCOMPARE(again.highContrast, !highContrast);
    QCOMPARE(again.textSize, TextSize::Large);
}

void TestPanelSettings::languageKey_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("chosen");
    // Matched at either end of the saved file: a newly added Language line comes last, while one
    // already there keeps its place at the top.
    QTest::addColumn<QByteArray>("written"); // the file's end after the save

    const QByteArray windowsFile("[wendal]\nleft=1\ntop=2\nwidth=3\nheight=4\nIsTop=1\n"
                                 "Transparency=5\nIsMini=0\nFilter=\nStartOn=0\n");
    QTest::newRow("no file: auto, not written")
        << QByteArray() << "auto" << "auto" << QByteArray("ICalendarFeed=0\n");
    QTest::newRow("a Windows file: auto, not written")
        << windowsFile << "auto" << "auto"
        << QByteArray("StartOn=0\nTrayIcon=1\nICalendarFeed=0\n");
    QTest::newRow("chosen: written after every key")
        << windowsFile << "auto" << "en"
        << QByteArray("StartOn=0\nTrayIcon=1\nICalendarFeed=0\nLanguage=en\n");
    // Language stays on its line under the header and the missing keys follow it, so the file ends
    // with ICalendarFeed=0 although a language is stored.
    QTest::newRow("read as stored") << QByteArray("[wendal]\nLanguage=ko\n") << "ko" << "ko"
                                    << QByteArray("ICalendarFeed=0\n");
    // Going back to auto rewrites the existing line; it does not remove it.
    QTest::newRow("auto stays where it was written")
        << QByteArray("[wendal]\nLanguage=en\n") << "en" << "auto"
        << QByteArray("[wendal]\nLanguage=auto\n");
}

void TestPanelSettings::languageKey()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, written);
    if (!file.isEmpty())
        QVERIFY(WriteAll(IniPath(), file));
    AppSettings s(dir->path());
    // Asked before LoadPanelSettings(), so Language() must find the stored choice without a load
    // having come first.
    QCOMPARE(s.Language(), read);
    s.LoadPanelSettings();
    QCOMPARE(s.language, read);
    s.language = chosen;
    QVERIFY(s.SavePanelSettings());
    const QByteArray text = ReadAll(IniPath());
    QVERIFY2(text.endsWith(written) || text.startsWith(written), text.constData());
    // No Language line is expected only when auto is chosen and the file never had one; every
    // other row must have exactly one.
    QCOMPARE(text.count("Language="), chosen == "auto" && !file.contains("Language") ? 0 : 1);
    AppSettings again(dir->path());
    QCOMPARE(again.Language(), chosen);
}

void TestPanelSettings::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Panel>("expected");

    QTest::newRow("all keys") << QByteArray("[wendal]\nleft=300\ntop=50\nwidth=300\nheight=340\n"
                                            "IsTop=0\nTransparency=40\nIsMini=1\nFilter=가족\n"
                                            "StartOn=1\n")
                              << Panel{300, 50, 600, 390, false, 40, true, QStringLiteral("가족"),
                                       true};
    // The zero is passed on rather than replaced: right equals left at 120, while bottom is still
    // 80 + 340 = 420. An empty extent is how the caller can tell that no rectangle was saved.
    QTest::newRow("width 0 is no saved rectangle")
        << QByteArray("[wendal]\nleft=120\ntop=80\nwidth=0\nheight=340\n")
        << Panel{120, 80, 120, 420, true, 5, false, QString(), false};
    QTest::newRow("height 0 is no saved rectangle")
        << QByteArray("[wendal]\nleft=120\ntop=80\nwidth=300\nheight=0\n")
        << Panel{120, 80, 420, 80, true, 5, false, QString(), false};
    // Negative coordinates must survive the sum: -1580 + 300 = -1280 and -200 + 340 = 140.
    QTest::newRow("negative positions (monitor left of and above the primary)")
        << QByteArray("[wendal]\nleft=-1580\ntop=-200\nwidth=300\nheight=340\n")
        << Panel{-1580, -200, -1280, 140, true, 5, false, QString(), false};
    QTest::newRow("transparency above the ceiling is loaded as stored")
        << QByteArray("[wendal]\nTransparency=120\n")
        << Panel{0, 0, 0, 0, true, 120, false, QString(), false};
    // Section and key names match in any case. With no width stored, right is 7 + 0 = 7.
    QTest::newRow("names are case-insensitive, blanks around them ignored")
        << QByteArray("[WENDAL]\n  LEFT = 7 \nistop=0\n")
        << Panel{7, 0, 7, 0, false, 5, false, QString(), false};
    QTest::newRow("empty value takes the default")
        << QByteArray("[wendal]\nIsTop=\nTransparency=\n")
        << Panel{0, 0, 0, 0, true, 5, false, QString(), false};
    // 42% reads as 42. A value without leading digits, such as yes, turns the flag off.
    QTest::newRow("digits then junk read up to the junk")
        << QByteArray("[wendal]\nTransparency=42%\nIsMini=yes\n")
        << Panel{0, 0, 0, 0, true, 42, false, QString(), false};
    QTest::newRow("CRLF line ends") << QByteArray("[wendal]\r\nleft=5\r\nFilter=a b\r\n")
                                    << Panel{5, 0, 5, 0, true, 5, false, QStringLiteral("a b"),
                                             false};
    // Only top=3 under [wendal] counts, so bottom is 3 + 0 = 3; the section ends where [later]
    // begins.
    QTest::newRow("other sections are not ours")
        << QByteArray("[other]\nleft=99\nFilter=x\n[wendal]\ntop=3\n[later]\ntop=4\n")
        << Panel{0, 3, 0, 3, true, 5, false, QString(), false};
    QTest::newRow("first of two keys counts")
        << QByteArray("[wendal]\nleft=1\nleft=2\n")
        << Panel{1, 0, 1, 0, true, 5, false, QString(), false};
    QTest::newRow("comments are no keys") << QByteArray("[wendal]\n;left=9\n#top=9\n")
                                          << DEFAULTS;
    // 2147483000 + 2147483000 is 4294966000, beyond the int maximum of 2147483647, so the right
    // edge must stop at that maximum instead of wrapping to a negative number.
    QTest::newRow("huge extent does not overflow")
        << QByteArray("[wendal]\nleft=2147483000\nwidth=2147483000\n")
        << Panel{2147483000, 0, std::numeric_limits<int>::max(), 0, true, 5, false, QString(),
                 false};
}

void TestPanelSettings::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(Panel, expected);
    QVERIFY(WriteAll(IniPath(), file));
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(PanelOf(s), expected);
}

// The same two lines are stored in four encodings, and loading must find the same Hangul filter in
// each. CP949 carries no mark at its start, so it has to be told from plain UTF-8 by its bytes.
void TestPanelSettings::encodings_data()
{
    QTest::addColumn<QByteArray>("file");

    const QString text = QStringLiteral("[wendal]\r\nFilter=생일\r\n");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8();
    QStringEncoder korean("CP949");
    // Qt knows this encoding by name only in builds with wider codec support, such as ICU. Without
    // it the row would hold no usable text, so the test fails here instead.
    QVERIFY(korean.isValid());
    QTest::newRow("Korean ANSI code page CP949") << QByteArray(korean.encode(text));
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 with BOM") << QByteArray(utf16.encode(text));
}

void TestPanelSettings::encodings()
{
    QFETCH(QByteArray, file);
    QVERIFY(WriteAll(IniPath(), file));
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(s.filter, QStringLiteral("생일"));
}

// A loaded filter keeps at most 99 UTF-16 units, counted in units and not in bytes: 99 Hangul
// syllables fit although they take 297 bytes in UTF-8.
void TestPanelSettings::filterCut_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    const QString ascii = QString(120, u'f');
    QTest::newRow("120 characters keep 99") << ascii << ascii.left(99);
    QTest::newRow("99 characters stay whole") << ascii.left(99) << ascii.left(99);
    const QString hangul = QString(120, u'생');
    QTest::newRow("120 Hangul keep 99") << hangul << hangul.left(99);
    // An emoji is two UTF-16 units; its first half alone would be a broken string.
    const QString emoji = QString(98, u'a') + QStringLiteral("😀😀");
    // The text is 98 + 2 + 2 = 102 units long. A cut at 99 would fall between the halves of the
    // first emoji, so the result is one unit shorter, at 98.
    QTest::newRow("cut through a surrogate pair drops the whole character")
        << emoji << emoji.left(98);
}

void TestPanelSettings::filterCut()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QVERIFY(WriteAll(IniPath(), "[wendal]\nFilter=" + stored.toUtf8() + '\n'));
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(s.filter, expected);
}

void TestPanelSettings::roundTrip_data()
{
    QTest::addColumn<Panel>("panel");

    QTest::newRow("defaults") << DEFAULTS;
    // The edges give width -1380 + 1580 = 200 and height -178 + 200 = 22, so negative positions
    // must still yield positive extents in the file.
    QTest::newRow("negative positions, collapsed")
        << Panel{-1580, -200, -1380, -178, false, 95, true, QStringLiteral("가족"), true};
    // Blanks around numbers are ignored on reading, but those of a filter belong to it and must
    // come back exactly.
    QTest::newRow("filter with blanks at its ends")
        << Panel{1, 2, 3, 4, true, 0, false, QStringLiteral("  친구 "), false};
    // Quotes, = and ; mean something in ini files, yet here they are part of the filter and must
    // not end, split or shorten it.
    QTest::newRow("filter in quotes and with = and ;")
        << Panel{1, 2, 3, 4, true, 100, false, QStringLiteral("\"a=b;c\""), false};
}

void TestPanelSettings::roundTrip()
{
    QFETCH(Panel, panel);
    AppSettings writer(dir->path());
    SetPanel(writer, panel);
    QVERIFY(writer.SavePanelSettings());
    AppSettings reader(dir->path());
    // Each field starts out different from the panel's. Flags missing from a file keep the
    // record's value, so a key that was not written or not read shows up as a mismatch.
    SetPanel(reader, {9, 9, 9, 9, !panel.isTop, 77, !panel.isMini, QStringLiteral("x"),
                      !panel.startOn});
    reader.LoadPanelSettings();
    QCOMPARE(PanelOf(reader), panel);
}

void TestPanelSettings::rewriteKeepsForeignLines()
{
    QVERIFY(WriteAll(IniPath(), "; kept comment\n"
                                "[other]\n"
                                "left=1\n"
                                "[wendal]\n"
                                "IsTop=0\n"
                                "custom=kept\n"
                                "left=1\n"
                                "\n"
                                "[tail]\n"
                                "x=y\n"));
    AppSettings s(dir->path());
    // Saved without a load before it, so the save itself must take the foreign lines from the
    // file. The edges give width 40 - 10 = 30 and height 60 - 20 = 40, and the left=1 under
    // [other] must stay.
    SetPanel(s, {10, 20, 40, 60, true, 30, false, QStringLiteral("일"), true});
    QVERIFY(s.SavePanelSettings());
    // Known keys change in place, missing ones join the end of the section.
    QCOMPARE(ReadAll(IniPath()), QByteArray("; kept comment\n"
                                            "[other]\n"
                                            "left=1\n"
                                            "[wendal]\n"
                                            "IsTop=1\n"
                                            "custom=kept\n"
                                            "left=10\n"
                                            "top=20\n"
                                            "width=30\n"
                                            "height=40\n"
                                            "Transparency=30\n"
                                            "IsMini=0\n"
                                            "Filter=일\n"
                                            "StartOn=1\n"
                                            "TrayIcon=1\n"
                                            "ICalendarFeed=0\n"
                                            "\n"
                                            "[tail]\n"
                                            "x=y\n"));
}

void TestPanelSettings::outsideChangesSurviveASave()
{
    const QByteArray windows = "[wendal]\nleft=10\ntop=20\nwidth=300\nheight=340\nIsTop=1\n"
                               "Transparency=5\nIsMini=0\nFilter=\nStartOn=0\n";
    QVERIFY(WriteAll(IniPath(), windows + "TrayIcon=1\nICalendarFeed=0\n"));
    AppSettings s(dir->path());
    // This load sets what later changes are measured against: a save writes the keys that differ
    // from it and leaves the others as the file has them.
    s.LoadPanelSettings();
    // Another machine turned the feed on and chose English while this panel ran; it moved
    // the panel down, and this one changed its opacity.
    QVERIFY(WriteAll(IniPath(), QByteArray(windows).replace("top=20", "top=99").replace("Transparency=5", "Transparency=50")
                                    + "TrayIcon=1\nICalendarFeed=1\nLanguage=en\n"));
    // The loaded edges were 10 and 310. Moving both to 400 and 700 keeps the width at 300, so left
    // is the only key of the rectangle that changed.
    s.left = 400;
    s.right = 700;
    // Both sides changed this key, the file to 50 and the record to 30; the record that saves last
    // wins.
    s.transparency = 30;
    QVERIFY(s.SavePanelSettings());
    const QByteArray now = ReadAll(IniPath());
    for (const char* kept : {"left=400\n", "top=99\n", "width=300\n", "Transparency=30\n",
                             "ICalendarFeed=1\n", "Language=en\n"})
        QVERIFY2(now.contains(kept), kept);
    // Nothing changed since: no key the file has is rewritten; one it lacks is filled in.
    QVERIFY(WriteAll(IniPath(), "[wendal]\nleft=1\nLanguage=ko\n"));
    QVERIFY(s.SavePanelSettings());
    // The record still holds left 400, but that was saved already, so the file's left=1 stays. The
    // missing top is filled in from the record's 20, which shows that the 99 kept from the file
    // earlier was not taken into the record.
    QVERIFY2(ReadAll(IniPath()).startsWith("[wendal]\nleft=1\nLanguage=ko\ntop=20\n"),
             ReadAll(IniPath()).constData());
}

void TestPanelSettings::aLinkIsReplacedNotWrittenThrough()
{
    const QString outside = dir->filePath(QStringLiteral("profile"));
    QVERIFY(WriteAll(outside, "[wendal]\nleft=77\nexport SECRET=1\n"));
    // On Unix this makes a symbolic link, so opening wendal.ini in the ordinary way would reach
    // the other file.
    QVERIFY(QFile::link(outside, IniPath()));
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(PanelOf(s), DEFAULTS); // never read
    const QString notice = s.TakeIniNotice();
    QVERIFY2(notice.contains(outside), qPrintable(notice));
    // Taking the notice clears it, so the same message is not shown twice.
    QVERIFY(s.TakeIniNotice().isEmpty());
    s.left = 5;
    QVERIFY(s.SavePanelSettings());
    QVERIFY(!QFileInfo(IniPath()).isSymLink());
    QVERIFY(ReadAll(IniPath()).contains("left=5\n"));
    // The link's target must keep every byte: the save replaces the link's name and does not
    // follow it.
    QCOMPARE(ReadAll(outside), QByteArray("[wendal]\nleft=77\nexport SECRET=1\n"));
}

void TestPanelSettings::interruptedWriteKeepsOldFile()
{
    const QByteArray old = "[wendal]\nleft=11\nFilter=옛값\n";
    QVERIFY(WriteAll(IniPath(), old));
    CPanelSettings ini;
    QVERIFY(ini.Load(IniPath()));
    ini.SetString(QStringLiteral("wendal"), QStringLiteral("Filter"), QString(5000, u'n'));
    {
        // The process dies after writing, before the rename.
        QSaveFile file(IniPath());
        // commit() is not called, so QSaveFile's destructor drops its temporary file and never
        // renames it over wendal.ini.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(ini.WriteTo(file));
    }
    QCOMPARE(ReadAll(IniPath()), old);
    // Hidden files are listed too, so a leftover temporary file would be noticed.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("wendal.ini")});
}

void TestPanelSettings::saveReplacesTheFileWhole()
{
    // A second name for the old file keeps what it holds only if Save puts a new file in its
    // place; a save that rewrote the old file in place would show through it.
    const QByteArray old = "[wendal]\nleft=11\n";
    QVERIFY(WriteAll(IniPath(), old));
    const QString otherName = dir->filePath(QStringLiteral("old.ini"));
    // It has to be a hard link, which shares the old file's content. QFile::link makes a symbolic
    // one, which would follow the name to the new file and prove nothing.
    QVERIFY2(::link(QFile::encodeName(IniPath()).constData(),
                    QFile::encodeName(otherName).constData()) == 0,
             "cannot make a hard link here");
    CPanelSettings ini;
    QVERIFY(ini.Load(IniPath()));
    ini.SetInt(QStringLiteral("wendal"), QStringLiteral("left"), 22);
    QVERIFY(ini.Save(IniPath()));
    QCOMPARE(ReadAll(otherName), old);
    QVERIFY(ReadAll(IniPath()).contains("left=22"));
}

void TestPanelSettings::failedSaveIsReported()
{
    // Something that is no file stands where wendal.ini belongs.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("wendal.ini")));
    AppSettings s(dir->path());
    s.LoadPanelSettings();
    // Told at the start that nothing can be saved there, and each failed save after once.
    QVERIFY(s.TakeIniNotice().contains(QStringLiteral("폴더")));
    s.left = 300;
    QVERIFY(!s.SavePanelSettings());
    QVERIFY(QFileInfo(IniPath()).isDir());
    const QString failed = s.TakeIniNotice();
    QVERIFY2(failed.contains(QDir::toNativeSeparators(IniPath())), qPrintable(failed));
    QVERIFY(!s.SavePanelSettings());
    QVERIFY(s.TakeIniNotice().isEmpty());
    // Once a save works, a later failure is said again.
    QVERIFY(QDir(IniPath()).removeRecursively());
    // A successful save also ends the silence after a reported failure, which the last check
    // relies on.
    QVERIFY(s.SavePanelSettings());
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("blocker")));
    // The folder is made under another name first, because wendal.ini is a file again by now and
    // has to be removed before the folder can take its name.
    QVERIFY(QFile::remove(IniPath()) && QDir(dir->path()).rename(QStringLiteral("blocker"), QStringLiteral("wendal.ini")));
    s.left = 301;
    QVERIFY(!s.SavePanelSettings());
    QVERIFY(!s.TakeIniNotice().isEmpty());
}

void TestPanelSettings::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no read permission") << QStringLiteral("permission");
    // Far larger than any settings file: not read, and not written over either.
    QTest::newRow("too large") << QStringLiteral("large");
}

void TestPanelSettings::unreadableFileIsLeftAlone()
{
    QFETCH(QString, fault);
    const QByteArray old = "[wendal]\nleft=11\nforeign=kept\n[other]\nx=y\n";
    QVERIFY(WriteAll(IniPath(), old));
    const QString real = dir->filePath(QStringLiteral("real.ini"));
    if (fault == QLatin1String("permission")) {
        if (::geteuid() == 0)
            QSKIP("root reads files without read permission");
        // The owner may still write, so a refused save must come from the file being unreadable,
        // not from a lack of write permission.
        QVERIFY(QFile::setPermissions(IniPath(), QFile::WriteOwner));
    } else {
        QVERIFY(QFile::rename(IniPath(), real));
        // The old content comes first and 5 << 20 = 5242880 semicolons follow. A load that read
        // just the beginning would find left=11 and miss the defaults expected below.
        QVERIFY(WriteAll(IniPath(), old + QByteArray(5 << 20, ';')));
    }
    // With read permission gone this cannot show the file's content, so for that fault the
    // comparison that counts is the one with old after mend().
    const QByteArray faulty = ReadAll(IniPath());
    // Undoes the fault: the file reads again.
    const auto mend = [&] {
        if (fault == QLatin1String("permission"))
            return QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
        // The large file must go first, since QFile::rename does not overwrite an existing one.
        return QFile::remove(IniPath()) && QFile::rename(real, IniPath());
    };

    AppSettings s(dir->path());
    s.LoadPanelSettings();
    QCOMPARE(PanelOf(s), DEFAULTS);
    s.left = 300;
    QVERIFY(!s.SavePanelSettings());
    QVERIFY(!s.SavePanelSettings());
    // Said once, naming the file.
    QVERIFY(s.TakeIniNotice().contains(QDir::toNativeSeparators(IniPath())));
    QVERIFY(s.TakeIniNotice().isEmpty());
    QCOMPARE(ReadAll(IniPath()), faulty);
    QVERIFY(mend());
    QCOMPARE(ReadAll(IniPath()), old);
    // Once it reads, it is written, its other keys kept.
    QVERIFY(s.SavePanelSettings());
    const QByteArray now = ReadAll(IniPath());
    QVERIFY(now.contains("left=300"));
    QVERIFY(now.contains("foreign=kept"));
    QVERIFY(now.contains("[other]\nx=y"));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPanelSettings)
#include "tst_panelsettings.moc"
