// The process-wide record of where the program and its data live, and of the panel's
// persisted options (placement, pin, transparency, collapse, filter, start-with-system, tray
// icon, calendar feed).
#pragma once

#include "Look.h"

#include <QString>

#include <optional>
#include <vector>

class CPanelSettings;

class AppSettings
{
public:
    // The one record of the process, created with the initial values on first use.
    static AppSettings& Instance();

    // A record whose program folder is fixed (tests); an empty folder means "ask the platform".
    explicit AppSettings(const QString& programDir = {});

    // Folder of the program file, ending in the path separator; cached after the first call.
    // Empty while it cannot be known yet (no application object, where the system does not
    // tell it otherwise).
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
    // saving is atomic and returns false when the file could not be written. A file that is
    // there but cannot be read is not written either, until it reads again: its keys would
    // be lost (TakeIniNotice says so once).
    void LoadPanelSettings();
    bool SavePanelSettings();
    // What the user is to be told after wendal.ini could not be read (once a run), or could
    // not be saved (once until a save works); empty otherwise.
    QString TakeIniNotice();
    // The Language key, for the translations that are chosen before the panel is made: the
    // settings are read then, once (LoadPanelSettings, unless they were).
    QString Language();
    // Whether a key would be written otherwise than the file was last read or written here.
    bool ChangedSinceWritten() const;
    // Whether LoadPanelSettings has run.
    bool Loaded() const { return !written.empty(); }
    // The panel's place as it stands counts as written: a place taken while the file holds
    // none is not written at the end unless it changes.
    void CountPlacementAsWritten();

    // The per-user start-with-system entry for the program at `path`; true when written.
    bool WriteAutoStartEntry(const QString& path);
    // Removes that entry; true also when there was none, false when it is still there.
    bool RemoveAutoStartEntry();
    // Whether this machine starts the program at `path` with the session (StartOn is what the
    // synced file says, which may be another machine's choice).
    bool AutoStartEntrySet(const QString& path);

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
    // Also beyond them: wendaly.ics, every record as a calendar, is kept beside wendal.xml
    // (files without the key: no).
    bool icalendarFeed = false;
    // The panel's size unfolded, while it is folded: the Windows version's keys then hold the
    // strip's size, as it writes them. 0 = not known.
    int unfoldedWidth = 0;
    int unfoldedHeight = 0;
    // Also beyond them: the interface's language, "auto" (the system's), "ko" or "en" (files
    // without the key: auto). Read at the start: a change applies at the next one.
    QString language = QStringLiteral("auto");
    // Also beyond them: how the panel is painted for its reader, high contrast and the text
    // size (files without the keys, or with a value this version does not know: the usual).
    bool highContrast = false;
    TextSize textSize = TextSize::Default;
    PanelLook Look() const { return {highContrast, textSize}; }

private:
    // Every key of wendal.ini as this record would write it, in the file's order; none: left
    // out of the file.
    std::vector<std::optional<QString>> IniValues() const;
    void CopyDataFrom(const QString& dir);
    // Reads wendal.ini into `ini`; false, and the user to be told, when it is there but
    // cannot be read.
    bool ReadIni(CPanelSettings& ini);

    // The keys as last read or written (empty before): what a save changes is told from it.
    std::vector<std::optional<QString>> written;
    QString programDir;
    QString dataDir;
    QString movedFrom; // the read-only folder the data were copied from, until told
    bool iniUnread = false;  // wendal.ini could not be read, until the user was told
    // A link, a FIFO or a device was at wendal.ini's name, until the user was told (once a
    // run); where the link pointed.
    bool iniNotAFile = false;
    bool iniNotAFileSeen = false;
    bool iniIsFolder = false;
    QString iniLinkTarget;
    QString iniSaveError; // why the last save failed; empty once one worked
    bool iniSaveFailureTold = false;
    bool iniToldOnce = false;
};
