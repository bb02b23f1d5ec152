// The process-wide record of where the program and its data live, and of the panel's
// persisted options (placement, pin, transparency, collapse, filter, start-with-system).
#pragma once

#include <QString>

class AppSettings
{
public:
    // The one record of the process, created with the initial values on first use.
    static AppSettings& Instance();

    // A record whose program folder is fixed (tests); an empty folder means "ask the platform".
    explicit AppSettings(const QString& programDir = {});

    // Folder of the program file, ending in the path separator; cached after the first call.
    QString ProgramDir();
    // Folder of wendal.xml / wendal.ini, ending in the separator: the program folder when it and
    // the files in it can be written (portable use), else the per-user data folder. Files found
    // in a program folder that cannot be written are copied to the per-user folder first
    // (unless it holds its own), and TakeMovedNotice says so once.
    QString DataDir();
    // What the user is to be told after DataDir() moved the data to a copy; empty otherwise
    // and after the first call.
    QString TakeMovedNotice();
    // lunartosolar.txt beside the program, else the installed copy.
    QString LunarTablePath();
    QString PlanFilePath() { return DataDir() + QStringLiteral("wendal.xml"); }
    QString IniFilePath() { return DataDir() + QStringLiteral("wendal.ini"); }

    // wendal.ini, section "wendal". Loading never fails (missing keys keep their values);
    // saving is atomic and returns false when the file could not be written.
    void LoadPanelSettings();
    bool SavePanelSettings();

    // The per-user start-with-system entry for the program at `path`; true when written.
    bool WriteAutoStartEntry(const QString& path);
    // Removes that entry; harmless when there is none.
    void RemoveAutoStartEntry();

    // Panel's normal-position rectangle in screen coordinates; width or height 0 = none saved.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isTop = true;
    int transparency = 5;
    bool isMini = false;
    QString filter;
    bool startOn = false;
    // Beyond the Windows version's keys: the tray icon is shown (files without the key: yes).
    bool trayIcon = true;

private:
    void CopyDataFrom(const QString& dir);

    QString programDir;
    QString dataDir;
    QString movedFrom; // the read-only folder the data were copied from, until told
};
