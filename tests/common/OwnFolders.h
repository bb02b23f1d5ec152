// Points HOME and the XDG folders of the test process at folders below one temporary folder
// of its own. QStandardPaths' test mode moves only the locations it knows, below the real
// HOME; the state folder found by hand and the runtime folder (locks) it leaves alone.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <utility>

// Makes the folders below `root` and sets the variables; false when a folder cannot be made.
inline bool UseOwnFolders(const QString& root)
{
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"},   {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& [variable, name] : folders) {
        const QString path = QDir(root).filePath(QString::fromLatin1(name));
        if (!QDir().mkpath(path))
            return false;
        qputenv(variable, QFile::encodeName(path));
    }
    // Qt takes a runtime folder only when it is the user's alone.
    return QFile::setPermissions(QDir(root).filePath(QStringLiteral("run")),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
