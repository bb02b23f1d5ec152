// The words of every count: what the counting rule found, as the list, the notes, the tray
// and the editor say it.
#pragma once

#include "DDayItem.h"
#include "DayCounter.h"
#include "Reminders.h"

#include <QDate>
#include <QString>
#include <QStringList>

// "D-day" on the day, "D-3" before it, "D+2" after it.
QString DayMarkText(qint32 days);

// A milestone's name: "100일", "3주년", the first day "1일"; empty for other counts.
QString MilestoneText(CountKind kind, quint16 number);

// A count `days` days before what it counts to (negative: after it): "12 일" counting down,
// "D-3" before a first day counted up from and "D+1" on it, "200일 D-3" or "1주년 D-day" for
// a milestone ("200일 D+1" in a note shown late).
QString CountText(CountKind kind, quint16 number, qint32 days);
// The count of a record as the store counted it.
QString CountText(const DDayItem& counted);
// A lunar record's own date: "(음 6/10)", "(음 윤6/10)" for a day in the leap month.
QString LunarDateText(int month, int day, bool leap);

// The text of a notification under its title: "생일 · 12/30 · 12 일" (category, the day the
// alarm is for, the count on `today`), "(음 m/d)" after a lunar record's date ("윤" only in a
// year whose leap month the day falls in), the memo's first line below it, and above both
// "놓친 알림 · 1/17 09:00" for a missed ring.
QString ReminderBody(const Reminder& reminder, const QDate& today);

// What the picked alarm date means, for the editor: "매년 3일 전" or "매년 당일" for a yearly
// date, "기념일마다 3일 전" for milestones, "3일 전", "당일" or "2일 후" for a record that
// comes once; empty when it cannot be counted. The alarm switch is not looked at.
QString AlarmOffsetText(const DDayItem& record, const DayCounter& counter);
// Every way AlarmOffsetText says an offset of `days` days (before, after, on the day; once,
// yearly, at milestones): what room its texts need.
QStringList AlarmOffsetTexts(int days);
