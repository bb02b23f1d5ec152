// The text form of alarm times: value hh*100+mm <-> "오전 9:30" / "오후 1:30".
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The text of a stored alarm time value, in the drop-down's form ("오전 12:05", "오후 1:30";
// "12:05 AM" in English).
// A value that is no time of day is shown as the time it rings at (오전 9:00).
QString FormatAlarmTime(int value);

// The value (0..2359) of a typed alarm time: "오전/오후 h:mm" or "AM/PM" before or after the
// time (any case), 24-hour "h:mm"/"hh:mm", "hmm"/"hhmm" ("930", "1530"), the hour in 시
// ("오후 3시", "15시 30분", "3시 반"), or a bare hour before AM/PM ("9 AM", "9pm"). Nothing
// for any other text, which must not be stored as some other time.
std::optional<int> ParseAlarmTime(const QString& text);

// The 48 texts the alarm time drop-down offers: 0:00, 0:30, 1:00, ..., 23:30.
QStringList AlarmTimeTexts();
