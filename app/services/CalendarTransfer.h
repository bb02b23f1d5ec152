// Calendars in and out of the program, for the command line and the settings page alike: an
// export is written whole through the file policy and never onto a file of the program's own;
// an import is read within its bound and never from a FIFO or a device.
#pragma once

#include "ICalendar.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class CDataMgr;

class CCalendarTransfer
{
public:
    // The calendar feed kept beside the plan file at `planPath`.
    static QString FeedPath(const QString& planPath);
    // The files an export must never replace: the plan, the settings and the feed.
    static QStringList OwnFiles(const QString& planPath, const QString& iniPath);
    // Whether `file` is one of `own`: the same file (by device and inode, through links) when
    // both are there, else the same name. Every export asks it first, before anything is
    // read or saved: a slip in the file dialog or on the command line must not replace the
    // records or the settings with a calendar.
    static bool IsOwnFile(const QString& file, const QStringList& own);
    // Writes every record of `store` to `file` as a calendar, whole or not at all (the feed,
    // or an export IsOwnFile let through); `why` says what failed, in the system's words.
    static bool Write(const CDataMgr& store, const QString& file, const ICalendarExport& options,
                      QString* why);
    // What the panel writes its calendars with (the feed, an export from the page): the years
    // from the store's day (a fixed one in tests) on, the default number of them.
    static ICalendarExport PanelOptions(const CDataMgr& store);

    // The text of the calendar the user chose at `file` (a link to it is followed), one byte
    // past ICALENDAR_MAX_BYTES at most so that a larger one is told; none, with `why` set,
    // when it cannot be read.
    static std::optional<QByteArray> Read(const QString& file, QString* why);
    // Adds to `store` the events of the calendar `text` that it lacks, as records (sorted once,
    // saved by the next save); what was read, and why nothing was added when it is no
    // calendar (`error`).
    static ICalendarImport Import(CDataMgr& store, const QByteArray& text);
    // What an import did, in the user's words: how many were added, merged and held, and
    // what was left out or taken in part, kind by kind ("매주 반복 2, 여러 날 일정 1").
    static QString Report(const ICalendarImport& read);
};
