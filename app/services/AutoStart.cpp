#include "AutoStart.h"

#include "SafeFile.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QFileInfo>
#include <QStandardPaths>
#endif

namespace {

const QString ENTRY_NAME = QStringLiteral("Wendaly");
#ifndef Q_OS_WIN
// An entry is a few hundred bytes; the rest of anything larger is not read.
constexpr qint64 MAX_ENTRY_SIZE = 64 * 1024;
#endif

} // namespace

#ifdef Q_OS_WIN

namespace {

// Per user: the machine-wide key needs rights the program never has.
const QString RUN_KEY =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

} // namespace

bool CAutoStart::Write(const QString& programPath)
{
    QSettings run(RUN_KEY, QSettings::NativeFormat);
    // Quoted, so a path with spaces cannot be taken for a shorter program plus arguments.
    run.setValue(ENTRY_NAME, u'"' + QDir::toNativeSeparators(programPath) + u'"');
    run.sync();
    return run.status() == QSettings::NoError;
}

bool CAutoStart::Remove()
{
    QSettings run(RUN_KEY, QSettings::NativeFormat);
    run.remove(ENTRY_NAME);
    run.sync();
    return run.status() == QSettings::NoError && !run.contains(ENTRY_NAME);
}

bool CAutoStart::IsSet(const QString& programPath)
{
    const QSettings run(RUN_KEY, QSettings::NativeFormat);
    const QString value = run.value(ENTRY_NAME).toString();
    return QString::compare(value, u'"' + QDir::toNativeSeparators(programPath) + u'"',
                            Qt::CaseInsensitive)
           == 0;
}

#else

QString CAutoStart::EntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/wendaly.desktop");
}

QString CAutoStart::ExecValue(const QString& programPath)
{
    // Always one quoted argument: inside the quotes ", `, $ and \ take a backslash, and a
    // literal % is doubled so it is no field code.
    QString arg;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            arg += u'\\';
        if (c == u'%')
            arg += u'%';
        arg += c;
    }
    const QString quoted = u'"' + arg + u'"';
    // The string escapes of the file format come on top (undone first when read).
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        default: value += c; break;
        }
    }
    return value;
}

QByteArray CAutoStart::DesktopEntry(const QString& programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=Anniversary D-day widget\n"
                                        "Comment[ko]=기념일 D-day 위젯\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(ENTRY_NAME, ExecValue(programPath));
    return text.toUtf8();
}

bool CAutoStart::Write(const QString& programPath)
{
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    SafeFile file(path);
    return file.Open() && file.Write(DesktopEntry(programPath)) && file.Commit();
}

bool CAutoStart::Remove()
{
    const QString path = EntryPath();
    // A dangling link is an entry too.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}

bool CAutoStart::IsSet(const QString& programPath)
{
    QFile file;
    // The desktop's own folder, not ours: an entry kept elsewhere and linked in is read.
    if (SafeFile::OpenForReading(file, EntryPath(), MAX_ENTRY_SIZE, nullptr, {}, FileLinks::Follow)
        != FileOpen::Opened)
        return false;
    // Only the main group counts; a desktop may switch an entry off without removing it.
    bool inMain = false;
    bool startsProgram = false;
    bool switchedOff = false;
    const QString exec = ExecValue(programPath);
    const QStringList lines = QString::fromUtf8(file.read(MAX_ENTRY_SIZE)).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inMain || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            startsProgram = value == exec;
        else if (key == QLatin1String("Hidden"))
            switchedOff = switchedOff || value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            switchedOff = switchedOff || value == QLatin1String("false");
    }
    return startsProgram && !switchedOff;
}

#endif
