// Records as iCalendar (RFC 5545) text and back. Every exported date is one the counting rule
// gives, so a calendar shows a lunar or 2/29 record on the day the panel counts; a record's
// alarm becomes an alarm at the moment the widget rings. Pure: the clock is given.
#pragma once

#include "DDayItem.h"
#include "DayCounter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

// The largest calendar file read: far beyond any real one, small enough to hold at once.
inline constexpr qsizetype ICALENDAR_MAX_BYTES = 16 * 1024 * 1024;
// Years of occurrences written for records no plain yearly rule repeats, unless asked.
inline constexpr int ICALENDAR_DEFAULT_YEARS = 10;

struct ICalendarExport
{
    QDateTime now;    // stamped on every event; the years written start with its local year
    int years = ICALENDAR_DEFAULT_YEARS;
    // Lunar yearly records as one event with a lunar rule (RSCALE=DANGI) instead of one event
    // per occurrence: only some calendars read it, and some servers refuse it.
    bool lunarRule = false;
};

// The calendar of `records`: a solar yearly date as one all-day event repeated yearly; a
// lunar, leap-month or 2/29 yearly date and a milestone record as one all-day event per
// occurrence in the years asked for; a record that comes once as one all-day event. Each
// event's UID is the record's uid with its date ("-yearly" for a repeated event).
QByteArray WriteICalendar(const std::vector<DDayItem>& records, const DayCounter& counter,
                          const ICalendarExport& options);

struct ICalendarImport
{
    QString error; // why the text was not read (then nothing else is set)
    std::vector<DDayItem> records; // new records, in the file's order
    int skipped = 0; // events already held (by uid, or by title and dates) or not mappable
};

// The records of the events in `text` that `held` lacks: a yearly all-day event as a yearly
// solar record, a lunar yearly rule (RSCALE=DANGI) as a yearly lunar record, any other single
// event as a one-time record on its local date, and single events of one title in different
// years that all fall on one lunar date as one yearly lunar record. An alarm that maps onto
// the record's becomes its alarm (a recurring one's alarm date the first on or after
// `today`). Text that is no calendar, is broken or too long gives an error and no records.
ICalendarImport ReadICalendar(const QByteArray& text, const DayCounter& counter,
                              const std::vector<DDayItem>& held, const QDate& today);
