// Records with alarms, the times they ring at and the shipped lunar table, as the tests of the
// reminders and of their words build them.
#pragma once

#include "DDayItem.h"
#include "DayCounter.h"

#include <QDateTime>
#include <QtTest>

inline DDayItem Solar(int year, int month, int day, bool repeat = true)
{
    DDayItem item;
    item.year = quint16(year);
    item.month = quint16(month);
    item.day = quint16(day);
    item.repeat = repeat;
    item.title = QStringLiteral("t");
    item.type = QStringLiteral("생일");
    return item;
}

inline DDayItem Lunar(int month, int day)
{
    DDayItem item = Solar(0, month, day);
    item.lunar = true;
    return item;
}

inline DDayItem Alarmed(DDayItem item, qint32 alarmDate, qint32 alarmTime = 900)
{
    item.alarm = true;
    item.alarmDate = alarmDate;
    item.alarmTime = alarmTime;
    return item;
}

inline QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The counting rule on the lunar table the program ships.
inline DayCounter ShippedCounter()
{
    LunarTable table;
    LoadLunarTableFile(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"), table);
    return DayCounter(std::move(table));
}
