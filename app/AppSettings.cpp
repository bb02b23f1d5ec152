#include "AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString WithSeparator(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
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
    if (programDir.isEmpty())
        programDir = WithSeparator(QCoreApplication::applicationDirPath());
    return programDir;
}

QString AppSettings::DataDir()
{
    if (!dataDir.isEmpty())
        return dataDir;
    const QString dir = ProgramDir();
    const bool holdsData = QFileInfo::exists(dir + QStringLiteral("wendal.xml"))
                           || QFileInfo::exists(dir + QStringLiteral("wendal.ini"));
    // An installed program never keeps data beside itself, even when run by root.
    const bool installed = QDir(dir) == QDir(QStringLiteral(WENDALY_BINDIR));
    if (holdsData || (!installed && QFileInfo(dir).isWritable())) {
        dataDir = dir;
    } else {
        const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(userDir);
        dataDir = WithSeparator(userDir);
    }
    return dataDir;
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
