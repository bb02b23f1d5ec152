#include "AppSettings.h"
#include "AutoStart.h"
#include "PanelSettings.h"
#include "SafeFile.h"
#include "TextRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

QString WithSeparator(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

const QString SECTION = QStringLiteral("wendal");
const QString AUTO_LANGUAGE = QStringLiteral("auto");
const QString DATA_FILES[] = {QStringLiteral("wendal.xml"), QStringLiteral("wendal.ini")};
// The profile read of Filter took at most 99 characters (a 100-character buffer).
constexpr int FILTER_MAX = 99;

// A key of ours that holds one of `count` choices by number: anything else (a later
// version's choice, a hand edit) reads as the first.
int Choice(const CPanelSettings& ini, const QString& key, int count)
{
    bool ok = false;
    const int value = ini.GetString(SECTION, key, QString()).trimmed().toInt(&ok);
    return ok && value >= 0 && value < count ? value : 0;
}

// Edges and extents of a hand-edited file must not overflow when combined.
int Clamped(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

AppSettings& AppSettings::Instance()
{
    static AppSettings instance;
    return instance;
}

AppSettings::AppSettings(const QString& programDir)
    : programDir(programDir.isEmpty() ? QString() : WithSeparator(programDir))
{
}

QString AppSettings::ProgramDir()
{
    if (programDir.isEmpty()) {
#ifdef Q_OS_LINUX
        // What the application object tells, known before it is made.
        if (!QCoreApplication::instance()) {
            const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
            return program.isEmpty() ? QString() : (programDir = WithSeparator(program));
        }
#endif
        if (QCoreApplication::instance())
            programDir = WithSeparator(QCoreApplication::applicationDirPath());
    }
    return programDir;
}

QString AppSettings::DataDir()
{
    if (!dataDir.isEmpty())
        return dataDir;
    const QString dir = ProgramDir();
    // An installed program (bin/ beside share/wendaly/) never keeps data beside itself, even
    // when run by root.
    const bool installed =
        !QFileInfo::exists(dir + QStringLiteral("lunartosolar.txt"))
        && QFileInfo::exists(dir + QStringLiteral("../share/wendaly/lunartosolar.txt"));
    // Saving replaces a file through a temporary one beside it: the folder and the files in
    // it must both be writable.
    bool holdsData = false;
    bool writable = !installed && QFileInfo(dir).isWritable();
    for (const QString& name : DATA_FILES) {
        const QFileInfo file(dir + name);
        if (file.exists()) {
            holdsData = true;
            writable = writable && file.isWritable();
        }
    }
    if (writable) {
        dataDir = dir;
        return dataDir;
    }
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    SafeFile::MakePrivateFolder(userDir);
    dataDir = WithSeparator(userDir);
    if (holdsData && !installed)
        CopyDataFrom(dir);
    return dataDir;
}

void AppSettings::CopyDataFrom(const QString& dir)
{
    // The user's data in a folder that cannot be written (a CD, another user's copy): saved
    // edits would fail there for ever, so they move on in a copy. A copy made by an earlier
    // start is the user's newer data and is never replaced.
    bool copied = false;
    for (const QString& name : DATA_FILES) {
        if (SafeFile::EntryAt(dataDir + name) != FileEntry::Missing)
            continue;
        // Only a regular file of that folder: a link there could bring in any file.
        const std::optional<QByteArray> bytes = SafeFile::ReadAll(dir + name, MAX_PLAN_FILE_SIZE);
        // The copy of a read-only file would be read-only too; it is the user's own now.
        SafeFile copy(dataDir + name);
        if (bytes && copy.Open() && copy.Write(*bytes) && copy.CommitNew())
            copied = true;
    }
    if (copied)
        movedFrom = dir;
}

QString AppSettings::TakeMovedNotice()
{
    if (movedFrom.isEmpty())
        return {};
    const QString notice =
        QCoreApplication::translate("AppSettings",
                                    "%1 에는 쓸 수 없어, 그곳의 기념일과 설정을 %2 에 복사해 "
                                    "씁니다. 앞으로의 변경은 이 복사본에 저장됩니다.")
            .arg(QDir::toNativeSeparators(movedFrom), QDir::toNativeSeparators(dataDir));
    movedFrom.clear();
    return notice;
}

QString AppSettings::LunarTablePath()
{
    const QString name = QStringLiteral("lunartosolar.txt");
    const QString besideProgram = ProgramDir() + name;
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    // An installed tree, wherever its prefix was moved to, then the configured prefix.
    const QString relative = QDir::cleanPath(ProgramDir() + QStringLiteral("../share/wendaly/") + name);
    if (QFileInfo::exists(relative))
        return relative;
    return QStringLiteral(WENDALY_DATADIR "/") + name;
}

bool AppSettings::ReadIni(CPanelSettings& ini)
{
    FileOpen opened = FileOpen::Missing;
    const bool read = ini.Load(IniFilePath(), &opened);
    // A link or the like holds no settings: it is told, and a save puts the file in its place.
    if (opened == FileOpen::Refused && !std::exchange(iniNotAFileSeen, true)) {
        iniNotAFile = true;
        iniLinkTarget = SafeFile::LinkTarget(IniFilePath());
        iniIsFolder = SafeFile::EntryAt(IniFilePath()) == FileEntry::Folder;
    }
    if (read)
        return true;
    qWarning("cannot read %s", qUtf8Printable(IniFilePath()));
    iniUnread = true;
    return false;
}

QString AppSettings::TakeIniNotice()
{
    if (std::exchange(iniNotAFile, false)) {
        const QString pointsAt = iniLinkTarget;
        const QString ini = QDir::toNativeSeparators(IniFilePath());
        if (!pointsAt.isEmpty())
            return QCoreApplication::translate("AppSettings",
                                               "%1이 다른 파일을 가리키는 링크라서 읽지 "
                                               "않았습니다.\n%2 → %3\n링크가 가리키는 "
                                               "파일은 읽지도 바꾸지도 않고, 설정을 저장할 때 "
                                               "링크 자리에 설정 파일을 씁니다.")
                .arg(QFileInfo(ini).fileName(), ini, QDir::toNativeSeparators(pointsAt));
        // A folder is somebody's: it is not replaced, so nothing can be saved there.
        if (iniIsFolder)
            return QCoreApplication::translate("AppSettings",
                                               "설정 파일 %1 자리에 폴더가 있어 읽지 "
                                               "않았습니다. 그 폴더를 옮기거나 지울 때까지 "
                                               "설정을 저장할 수 없습니다.")
                .arg(ini);
        return QCoreApplication::translate("AppSettings",
                                           "설정 파일 %1 이(가) 보통 파일이 아니어서(장치 또는 "
                                           "FIFO) 읽지 않았습니다. 설정을 저장할 때 그 자리에 "
                                           "설정 파일을 씁니다.")
            .arg(ini);
    }
    if (iniUnread) {
        if (std::exchange(iniToldOnce, true))
            return {};
        return QCoreApplication::translate("AppSettings",
                                           "설정 파일 %1 을 읽을 수 없습니다. 그 안의 설정을 잃지 "
                                           "않도록, 읽을 수 있게 될 때까지 이 파일에는 아무것도 "
                                           "저장하지 않습니다.")
            .arg(QDir::toNativeSeparators(IniFilePath()));
    }
    // A save that failed is said once, until one works.
    if (iniSaveError.isEmpty() || std::exchange(iniSaveFailureTold, true))
        return {};
    return QCoreApplication::translate("AppSettings",
                                       "설정 파일 %1 을 저장하지 못했습니다. 설정이 다음에 "
                                       "바뀔 때 다시 저장합니다.\n%2")
        .arg(QDir::toNativeSeparators(IniFilePath()), iniSaveError);
}

namespace {

// One key of section "wendal": how the record takes it from the file and what it writes.
struct IniKey
{
    QLatin1StringView name;
    bool always; // written where the file lacks it, changed or not
    // What a file without it means: not written then (only where it is not `always`).
    std::optional<QLatin1StringView> absent;
    void (*read)(AppSettings& s, const CPanelSettings& ini, const QString& key);
    // None: left out of the file (taken out where it is there).
    std::optional<QString> (*value)(const AppSettings& s);
};

std::optional<QString> Number(int value)
{
    return QString::number(value);
}

// Only while folded: an unfolded panel's size is the Windows version's keys' own.
std::optional<QString> Unfolded(const AppSettings& s, int value)
{
    return s.isMini && value > 0 ? Number(value) : std::nullopt;
}

// Every key, in the order a new file has them: the Windows version's nine, then ours, which
// it ignores. The flags without a fixed default keep the record's value when missing.
const IniKey KEYS[] = {
    {QLatin1StringView("left"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) { s.left = ini.GetInt(SECTION, k, 0); },
     [](const AppSettings& s) { return Number(s.left); }},
    {QLatin1StringView("top"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) { s.top = ini.GetInt(SECTION, k, 0); },
     [](const AppSettings& s) { return Number(s.top); }},
    {QLatin1StringView("width"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.right = Clamped(qint64(s.left) + ini.GetInt(SECTION, k, 0));
     },
     [](const AppSettings& s) { return Number(Clamped(qint64(s.right) - s.left)); }},
    {QLatin1StringView("height"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.bottom = Clamped(qint64(s.top) + ini.GetInt(SECTION, k, 0));
     },
     [](const AppSettings& s) { return Number(Clamped(qint64(s.bottom) - s.top)); }},
    {QLatin1StringView("IsTop"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) { s.isTop = ini.GetInt(SECTION, k, s.isTop) != 0; },
     [](const AppSettings& s) { return Number(s.isTop); }},
    {QLatin1StringView("Transparency"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.transparency = ini.GetInt(SECTION, k, s.transparency);
     },
     [](const AppSettings& s) { return Number(s.transparency); }},
    {QLatin1StringView("IsMini"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) { s.isMini = ini.GetInt(SECTION, k, s.isMini) != 0; },
     [](const AppSettings& s) { return Number(s.isMini); }},
    {QLatin1StringView("Filter"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.filter = LeftWhole(ini.GetString(SECTION, k, QString()), FILTER_MAX);
     },
     [](const AppSettings& s) { return std::optional(s.filter); }},
    {QLatin1StringView("StartOn"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) { s.startOn = ini.GetInt(SECTION, k, s.startOn) != 0; },
     [](const AppSettings& s) { return Number(s.startOn); }},
    {QLatin1StringView("TrayIcon"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) { s.trayIcon = ini.GetInt(SECTION, k, 1) != 0; },
     [](const AppSettings& s) { return Number(s.trayIcon); }},
    {QLatin1StringView("ICalendarFeed"), true, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.icalendarFeed = ini.GetInt(SECTION, k, 0) != 0;
     },
     [](const AppSettings& s) { return Number(s.icalendarFeed); }},
    {QLatin1StringView("UnfoldedWidth"), false, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.unfoldedWidth = std::max(0, ini.GetInt(SECTION, k, 0));
     },
     [](const AppSettings& s) { return Unfolded(s, s.unfoldedWidth); }},
    {QLatin1StringView("UnfoldedHeight"), false, {},
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.unfoldedHeight = std::max(0, ini.GetInt(SECTION, k, 0));
     },
     [](const AppSettings& s) { return Unfolded(s, s.unfoldedHeight); }},
    // Written once chosen.
    {QLatin1StringView("Language"), false, QLatin1StringView("auto"),
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.language = ini.GetString(SECTION, k, AUTO_LANGUAGE);
     },
     [](const AppSettings& s) { return std::optional(s.language); }},
    {QLatin1StringView("HighContrast"), false, QLatin1StringView("0"),
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.highContrast = Choice(ini, k, 2) == 1;
     },
     [](const AppSettings& s) { return Number(s.highContrast); }},
    {QLatin1StringView("TextSize"), false, QLatin1StringView("0"),
     [](AppSettings& s, const CPanelSettings& ini, const QString& k) {
         s.textSize = TextSize(Choice(ini, k, 3));
     },
     [](const AppSettings& s) { return Number(int(s.textSize)); }},
};

} // namespace

void AppSettings::LoadPanelSettings()
{
    CPanelSettings ini;
    ReadIni(ini);
    for (const IniKey& key : KEYS)
        key.read(*this, ini, QString(key.name));
    written = IniValues();
}

QString AppSettings::Language()
{
    // Read with the rest, once: the translations are chosen before the panel is made.
    if (!Loaded())
        LoadPanelSettings();
    return language;
}

std::vector<std::optional<QString>> AppSettings::IniValues() const
{
    std::vector<std::optional<QString>> values;
    for (const IniKey& key : KEYS)
        values.push_back(key.value(*this));
    return values;
}

bool AppSettings::ChangedSinceWritten() const
{
    return written.empty() || IniValues() != written;
}

void AppSettings::CountPlacementAsWritten()
{
    const std::vector<std::optional<QString>> now = IniValues();
    if (written.size() != now.size())
        return;
    for (size_t i = 0; i < now.size(); ++i) {
        for (const char* placed : {"left", "top", "width", "height"}) {
            if (KEYS[i].name == QLatin1StringView(placed))
                written[i] = now[i];
        }
    }
}

bool AppSettings::SavePanelSettings()
{
    // Other sections and keys of the file survive the rewrite; a file that does not read
    // would be replaced by ours alone.
    CPanelSettings ini;
    if (!ReadIni(ini))
        return false;
    // Only what changed here since it was read is written: what another machine changed in
    // the synced file meanwhile (its feed, its language) stays. A key the file lacks is
    // written all the same where every file has it.
    std::vector<std::optional<QString>> now = IniValues();
    for (size_t i = 0; i < now.size(); ++i) {
        const IniKey& key = KEYS[i];
        const QString name(key.name);
        const bool inFile = ini.Value(SECTION, name).has_value();
        const bool changed = written.size() != now.size() || written[i] != now[i];
        if (!inFile && key.absent && now[i] == QString(*key.absent))
            continue;
        if (!changed && (inFile || !key.always))
            continue;
        if (now[i])
            ini.SetString(SECTION, name, *now[i]);
        else
            ini.Remove(SECTION, name);
    }
    if (!ini.Save(IniFilePath(), &iniSaveError))
        return false;
    iniSaveError.clear();
    iniSaveFailureTold = false;
    written = std::move(now);
    return true;
}

bool AppSettings::WriteAutoStartEntry(const QString& path)
{
    return CAutoStart::Write(path);
}

bool AppSettings::RemoveAutoStartEntry()
{
    return CAutoStart::Remove();
}

bool AppSettings::AutoStartEntrySet(const QString& path)
{
    return CAutoStart::IsSet(path);
}
