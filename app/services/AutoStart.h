// CAutoStart: the per-user entry that starts the program with the user's session — an XDG
// autostart desktop file on Linux, the HKCU Run value "Wendaly" on Windows.
#pragma once

#include <QString>

class CAutoStart
{
public:
    // Writes the entry for the program file at programPath; true when it was written.
    static bool Write(const QString& programPath);
    // Removes the entry; true also when there was none, false when it is still there.
    static bool Remove();
    // Whether this machine starts the program file at programPath with the session: the entry
    // is there, starts that file and is not switched off.
    static bool IsSet(const QString& programPath);

#ifndef Q_OS_WIN
    // $XDG_CONFIG_HOME/autostart/wendaly.desktop
    static QString EntryPath();
    // The desktop file for programPath.
    static QByteArray DesktopEntry(const QString& programPath);
    // programPath as one quoted argument of an Exec key, string escapes applied.
    static QString ExecValue(const QString& programPath);
#endif
};
