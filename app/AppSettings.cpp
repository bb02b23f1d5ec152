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
const QString LANGUAGE_KEY = QStringLiteral("Language");
const QString AUTO_LANGUAGE = QStringLiteral("auto");
const QString DATA_FILES[] = {QStringLiteral("wendal.xml"), QStringLiteral("wendal.ini")};
// The profile read of Filter took at most 99 characters (a 100-character buffer).
constexpr int FILTER_MAX = 99;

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

void AppSettings::LoadPanelSettings()
{
    CPanelSettings ini;
    ReadIni(ini);
    left = ini.GetInt(SECTION, QStringLiteral("left"), 0);
    top = ini.GetInt(SECTION, QStringLiteral("top"), 0);
    right = Clamped(qint64(left) + ini.GetInt(SECTION, QStringLiteral("width"), 0));
    bottom = Clamped(qint64(top) + ini.GetInt(SECTION, QStringLiteral("height"), 0));
    isTop = ini.GetInt(SECTION, QStringLiteral("IsTop"), isTop) != 0;
    startOn = ini.GetInt(SECTION, QStringLiteral("StartOn"), startOn) != 0;
    transparency = ini.GetInt(SECTION, QStringLiteral("Transparency"), transparency);
    isMini = ini.GetInt(SECTION, QStringLiteral("IsMini"), isMini) != 0;
    filter = LeftWhole(ini.GetString(SECTION, QStringLiteral("Filter"), QString()), FILTER_MAX);
    trayIcon = ini.GetInt(SECTION, QStringLiteral("TrayIcon"), 1) != 0;
    icalendarFeed = ini.GetInt(SECTION, QStringLiteral("ICalendarFeed"), 0) != 0;
    unfoldedWidth = std::max(0, ini.GetInt(SECTION, QStringLiteral("UnfoldedWidth"), 0));
    unfoldedHeight = std::max(0, ini.GetInt(SECTION, QStringLiteral("UnfoldedHeight"), 0));
    language = ini.GetString(SECTION, LANGUAGE_KEY, AUTO_LANGUAGE);
    written = IniKeys();
}

QString AppSettings::ReadLanguage()
{
    CPanelSettings ini;
    if (!ini.Load(IniFilePath()))
        return AUTO_LANGUAGE;
    return ini.GetString(SECTION, LANGUAGE_KEY, AUTO_LANGUAGE);
}

std::vector<AppSettings::IniKey> AppSettings::IniKeys() const
{
    const auto number = [](int value) { return std::optional(QString::number(value)); };
    // Only while folded: an unfolded panel's size is the Windows version's keys' own.
    const auto unfolded = [this](int value) {
        return isMini && value > 0 ? std::optional(QString::number(value)) : std::nullopt;
    };
    return {
        {QStringLiteral("left"), number(left), true},
        {QStringLiteral("top"), number(top), true},
        {QStringLiteral("width"), number(Clamped(qint64(right) - left)), true},
        {QStringLiteral("height"), number(Clamped(qint64(bottom) - top)), true},
        {QStringLiteral("IsTop"), number(isTop), true},
        {QStringLiteral("Transparency"), number(transparency), true},
        {QStringLiteral("IsMini"), number(isMini), true},
        {QStringLiteral("Filter"), filter, true},
        {QStringLiteral("StartOn"), number(startOn), true},
        // Keys of our own, after the ones the Windows version reads, which ignores them.
        {QStringLiteral("TrayIcon"), number(trayIcon), true},
        {QStringLiteral("ICalendarFeed"), number(icalendarFeed), true},
        {QStringLiteral("UnfoldedWidth"), unfolded(unfoldedWidth), false},
        {QStringLiteral("UnfoldedHeight"), unfolded(unfoldedHeight), false},
        // Written once chosen; "auto" is what its absence means.
        {LANGUAGE_KEY, language, false, AUTO_LANGUAGE},
    };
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
    std::vector<IniKey> now = IniKeys();
    for (size_t i = 0; i < now.size(); ++i) {
        const IniKey& key = now[i];
        const bool inFile = ini.Value(SECTION, key.name).has_value();
        const bool changed = written.size() != now.size() || written[i].value != key.value;
        if ((!inFile && key.value == key.absent) || (!changed && (inFile || !key.always)))
            continue;
        if (key.value)
            ini.SetString(SECTION, key.name, *key.value);
        else
            ini.Remove(SECTION, key.name);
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
