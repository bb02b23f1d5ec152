// One anniversary as the user entered it, plus when it next comes round and how many days
// remain until then. A plain value: the store keeps copies, the editor assigns whole records.
#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

// How a record counts its days ("count" attribute of the plan file; absent = Down).
enum class CountMode : quint8 {
    Down,      // days until the date next comes round (D-N)
    Up,        // days since the date ("count"="up": D+N, the date itself is day 1, D+1)
    Milestone, // days until the next 100-day or yearly milestone ("count"="milestone")
};

// What a count reached, as the one counting rule tells it (never stored).
enum class CountKind : quint8 {
    DaysLeft, // the record's next date (or a one-off's own)
    CountUp,  // the first day of a count up: D-N before it, D+N (day N) from it on
    FirstDay, // a milestone record's first day, still to come or today (day 1)
    Hundreds, // a milestone of N×100 days (N일)
    Years,    // a yearly milestone (N주년)
};

// An attribute of a plan file's item that this version does not know, kept as read.
struct ExtraAttribute
{
    QString name;
    QString value;
};

// A reminder beyond the first (which the alarm fields hold, as the Windows version reads
// them): `days` before each occurrence (0 = on the day) at `time` (hh*100+mm).
struct ExtraReminder
{
    quint16 days = 0;
    quint16 time = 0;
    friend bool operator==(const ExtraReminder&, const ExtraReminder&) = default;
};

// What a record may hold beyond its first reminder, and how far ahead one may ring.
inline constexpr qsizetype MAX_EXTRA_REMINDERS = 10;
inline constexpr int MAX_REMINDER_DAYS = 365;

struct DDayItem
{
    quint16 year = 0;   // 0 = no year (repeating records only); unused for lunar records
    quint16 month = 0;  // 1..12 (lunar month for a lunar record)
    quint16 day = 0;    // 1..31 (lunar day for a lunar record)
    bool lunar = false;
    QString title;
    QString type;       // the category
    QString memo;
    bool repeat = true; // solar date recurs every year; lunar records always recur
    bool alarm = false;
    qint32 alarmDate = 0; // yyyymmdd, 0 when the alarm is off
    qint32 alarmTime = 0; // hhmm on a 24-hour clock, 0 when the alarm is off
    // The reminders after the first ("alarms"), rung only while the alarm is on.
    QList<ExtraReminder> reminders;
    CountMode count = CountMode::Down;
    bool leap = false;    // a lunar date in a leap month ("leap"="1"); unused for solar records
    // The record's own id in the file ("uid", a random UUID; null until the store first
    // saves or exports it): calendar events made of the record are named after it. Not a
    // field the record is matched by (see SameStored): the Windows version drops it on save.
    // Held as its 16 bytes, not as text: a store of many records holds one each.
    QUuid uid;
    // Written back as they were read, so a newer version's data survive a save by this one.
    QList<ExtraAttribute> extraAttributes;

    // Given by the store to every record it holds, never stored: how a window keeps hold of
    // one record while the view is re-filtered or re-sorted under it. 0 = none.
    quint32 id = 0;

    // Computed by CDataMgr::CalcDDay, never stored.
    quint16 nextYear = 0;
    quint16 nextMonth = 0;
    quint16 nextDay = 0;
    qint32 daysLeft = 0;  // 0 = today, < 0 = past (non-repeating, or counting up), 9999 = not countable
    quint16 milestone = 0; // the number of the milestone counted to (see Occurrence::number)
    CountKind nextKind = CountKind::DaysLeft;
    bool nextInLeap = false;     // leap record: the next date lies in the leap month itself
};

// The count given to a lunar date the table cannot place, and to a record whose date is not
// a date at all (kept and shown so the user can fix it).
inline constexpr qint32 DDAY_UNKNOWN = 9999;

// `text` without the characters XML 1.0 cannot carry (C0 controls other than tab, LF and CR,
// lone surrogates, U+FFFE and U+FFFF): a record's texts never hold them, so that a written
// plan file always reads back.
QString StripXmlForbidden(const QString& text);

// The reminders of an "alarms" value ("7@0900;0@0800": days before @ hhmm). The value may
// come from anywhere: an entry that is not two such numbers in range is skipped, and reading
// stops at MAX_EXTRA_REMINDERS kept.
QList<ExtraReminder> ParseExtraReminders(QStringView text);
// The "alarms" value of `reminders`, each time in four digits.
QByteArray ExtraRemindersText(const QList<ExtraReminder>& reminders);

// A new record uid: a random UUID.
inline QUuid NewRecordUid()
{
    return QUuid::createUuid();
}
