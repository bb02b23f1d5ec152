// Reading lunartosolar.txt: one row per lunar day, "YYYYMMDD?YYYYMMDD" (lunar, any separator
// byte, solar), rows split at any run of CR/LF, trimmed of blanks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>

// Lunar date number (yyyymmdd) -> solar date number (yyyymmdd).
using LunarTable = std::map<quint32, quint32>;

// Adds the rows of `text` to `table`; the first row of a lunar date wins. Lines shorter than
// nine characters after trimming have no solar field and are skipped.
void ParseLunarTable(const QByteArray& text, LunarTable& table);

// ParseLunarTable over the file at `path`; a missing or unreadable file adds nothing.
void LoadLunarTableFile(const QString& path, LunarTable& table);
