// The text form of alarm times: value hh*100+mm <-> "오전 9:30" / "오후 13:30".
// Pure functions, Qt Core only.
#pragma once

#include <QString>
#include <QStringList>

// The text of an alarm time value (treated as unsigned); always succeeds.
QString FormatAlarmTime(int value);

// The value of an alarm time text, read the way FormatAlarmTime writes it; 0 when it cannot
// be read. Texts longer than 49 characters are cut to their first 49.
int ParseAlarmTime(const QString& text);

// The 48 texts the alarm time drop-down offers: 0, 30, 100, ..., 2330.
QStringList AlarmTimeTexts();
