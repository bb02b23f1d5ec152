#include "ReminderLog.h"

#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString APP_FOLDER = QStringLiteral("Wendaly");
constexpr int FORMAT_VERSION = 1;
// A log is a few hundred bytes a ring; anything far larger is not ours.
constexpr qint64 MAX_FILE_SIZE = 4 * 1024 * 1024;

QString AbsoluteFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString TimeText(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime TimeOf(const QJsonValue& value)
{
    QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return when.isValid() ? when.toLocalTime() : QDateTime();
}

} // namespace

CReminderLog::CReminderLog(const QString& dataFolder, const QString& stateFolder)
    : dataFolder(AbsoluteFolder(dataFolder))
{
    const QByteArray hash =
        QCryptographicHash::hash(this->dataFolder.toUtf8(), QCryptographicHash::Sha256);
    filePath = QDir(stateFolder).filePath(
        QStringLiteral("reminders-%1.json").arg(QString::fromLatin1(hash.toHex().left(16))));
}

QString CReminderLog::DefaultFolder()
{
#ifdef Q_OS_WIN
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(APP_FOLDER);
#else
    // Qt 6.4 has no state location of its own; this is the XDG one.
    QString base;
    if (QStandardPaths::isTestModeEnabled()) {
        base = QDir::home().filePath(QStringLiteral(".qttest/state"));
    } else {
        base = qEnvironmentVariable("XDG_STATE_HOME");
        if (base.isEmpty() || QDir::isRelativePath(base))
            base = QDir::home().filePath(QStringLiteral(".local/state"));
    }
    return QDir(base).filePath(APP_FOLDER);
#endif
}

bool CReminderLog::Load()
{
    lastChecked = QDateTime();
    rung.clear();
    error.clear();
    keptAside.clear();
    // A link, a FIFO or a device at its name is never read; like a broken file it is moved
    // out of the way (a link as a link: what it points at is not touched). One that merely
    // could not be opened now (no descriptor left, an I/O error) stays for the next start.
    QFile file;
    switch (SafeFile::OpenForReading(file, filePath, MAX_FILE_SIZE, &error)) {
    case FileOpen::Opened:
        break;
    case FileOpen::Missing:
        error = QStringLiteral("%1: no such file").arg(filePath);
        return false;
    case FileOpen::TooLarge:
        error = QStringLiteral("%1 is too large to be a reminder log").arg(filePath);
        [[fallthrough]];
    case FileOpen::Refused:
        if (SafeFile::EntryAt(filePath) != FileEntry::Folder)
            KeepAside();
        return false;
    case FileOpen::Failed:
        return false;
    }
    QJsonParseError parseError;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    file.close();
    if (file.error() != QFileDevice::NoError || !document.isObject()) {
        error = QStringLiteral("%1: %2").arg(
            filePath, file.error() != QFileDevice::NoError ? file.errorString()
                                                           : parseError.errorString());
        KeepAside();
        return false;
    }
    const QJsonObject root = document.object();
    lastChecked = TimeOf(root.value(QStringLiteral("lastChecked")));
    const QJsonArray rings = root.value(QStringLiteral("rung")).toArray();
    for (const QJsonValue& ring : rings) {
        const QJsonObject entry = ring.toObject();
        const QString key = entry.value(QStringLiteral("key")).toString();
        const QDateTime due = TimeOf(entry.value(QStringLiteral("due")));
        if (!key.isEmpty() && due.isValid())
            rung.insert(key, due);
    }
    return true;
}

bool CReminderLog::Save()
{
    error.clear();
    QJsonObject root;
    root.insert(QStringLiteral("version"), FORMAT_VERSION);
    root.insert(QStringLiteral("dataFolder"), dataFolder);
    if (lastChecked.isValid())
        root.insert(QStringLiteral("lastChecked"), TimeText(lastChecked));
    // Oldest first, so the file reads as a history and is written the same way every time.
    std::vector<std::pair<QDateTime, QString>> rings;
    rings.reserve(size_t(rung.size()));
    for (auto it = rung.cbegin(); it != rung.cend(); ++it)
        rings.emplace_back(it.value(), it.key());
    std::sort(rings.begin(), rings.end());
    QJsonArray entries;
    for (const auto& [due, key] : rings)
        entries.append(
            QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("due"), TimeText(due)}});
    root.insert(QStringLiteral("rung"), entries);

    if (!SafeFile::MakePrivateFolder(QFileInfo(filePath).absolutePath()))
        return Failed(QStringLiteral("cannot make the folder of %1").arg(filePath));
    SafeFile file(filePath);
    if (!file.Open() || !file.Write(QJsonDocument(root).toJson(QJsonDocument::Indented))
        || !file.Commit())
        return Failed(QStringLiteral("%1: %2").arg(filePath, file.ErrorString()));
    return true;
}

bool CReminderLog::Failed(const QString& why)
{
    error = why;
    if (saveFailureReport && !std::exchange(saveFailureReported, true))
        saveFailureReport(why);
    return false;
}

void CReminderLog::KeepAside()
{
    // What the broken file held may still be worth a look; the log itself starts anew.
    keptAside = SafeFile::MoveToNumbered(filePath, filePath + QStringLiteral(".broken"));
}

void CReminderLog::Prune(const QDateTime& now)
{
    const QDateTime oldest = now.addDays(-KEEP_DAYS);
    for (auto it = rung.begin(); it != rung.end();) {
        if (it.value() < oldest)
            it = rung.erase(it);
        else
            ++it;
    }
    if (rung.size() <= MAX_KEYS)
        return;
    std::vector<std::pair<QDateTime, QString>> rings;
    rings.reserve(size_t(rung.size()));
    for (auto it = rung.cbegin(); it != rung.cend(); ++it)
        rings.emplace_back(it.value(), it.key());
    std::sort(rings.begin(), rings.end());
    const size_t drop = rings.size() - size_t(MAX_KEYS);
    for (size_t i = 0; i < drop; ++i)
        rung.remove(rings[i].second);
}
