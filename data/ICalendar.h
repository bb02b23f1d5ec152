// Records as iCalendar (RFC 5545) text and back. Every exported date is one the counting rule
// gives, so a calendar shows a lunar or 2/29 record on the day the panel counts; a record's
// alarm becomes an alarm at the moment the widget rings. Each event also carries the record
// it was made of in properties of our own, which other calendars ignore and an import reads
// back as that very record. Pure: the clock is given.
#pragma once

#include "DDayItem.h"
#include "DayCounter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

// The largest calendar file read: far beyond any real one, small enough to hold at once.
inline constexpr qsizetype ICALENDAR_MAX_BYTES = 16 * 1024 * 1024;
// Years of occurrences written for records no plain yearly rule repeats, unless asked.
inline constexpr int ICALENDAR_DEFAULT_YEARS = 10;

struct ICalendarExport
{
    ICalendarExport(QDateTime now = {}, int years = ICALENDAR_DEFAULT_YEARS, bool lunarRule = false)
        : now(std::move(now)), years(years), lunarRule(lunarRule)
    {
    }

    QDateTime now;    // stamped on every event; the years written start with its local year
    int years;
    // Lunar yearly records as one event with a lunar rule (RSCALE=DANGI) instead of one event
    // per occurrence: only some calendars read it, and some servers refuse it.
    bool lunarRule;
    // A milestone's name ("100일", "3주년"), put after the title of its event; none: the title
    // alone.
    std::function<QString(CountKind kind, quint16 number)> milestoneName;
};

// The calendar of `records`: a solar yearly date as one all-day event repeated yearly; a
// lunar, leap-month or 2/29 yearly date and a milestone record as one all-day event per
// occurrence in the years asked for; a record that comes once as one all-day event. Each
// event's UID is the record's uid with the occurrence's year (the lunar year for a lunar
// date; "-yearly" for a repeated event, the milestone for a milestone), so a corrected day
// updates the same event. Handed to `sink` in pieces as it is made; false as soon as the sink
// says so.
bool WriteICalendar(const std::vector<DDayItem>& records, const DayCounter& counter,
                    const ICalendarExport& options,
                    const std::function<bool(QByteArrayView)>& sink);
// The same, whole.
QByteArray WriteICalendar(const std::vector<DDayItem>& records, const DayCounter& counter,
                          const ICalendarExport& options);

// What an event holds that a record cannot: the event is left out (Skipped) or taken without
// it (Partly).
enum class ImportLoss : quint8 {
    // Skipped
    Weekly,     // FREQ=WEEKLY
    Monthly,    // FREQ=MONTHLY, or a yearly rule on a day of every month
    Daily,      // FREQ=DAILY and shorter
    OtherRule,  // every other year, a weekday, a week number, several days, another scale
    MultiDay,   // an event of several days
    Override,   // RECURRENCE-ID: a change of one occurrence of another event
    NoDate,     // no start, or one no calendar date
    NoTitle,    // no SUMMARY
    // Partly
    ExceptDates,     // EXDATE: days left out of a series
    ExtraDates,      // RDATE: days added to a series
    OngoingEnd,      // UNTIL/COUNT of a series still running: kept yearly, with no end
    ExtraCategories, // CATEGORIES after the first
    ExtraAlarms,     // VALARMs after the first
    AlarmUnmapped,   // an alarm the widget cannot ring so (after a yearly day, a fixed time)
};
inline constexpr int IMPORT_LOSS_KINDS = int(ImportLoss::AlarmUnmapped) + 1;
inline constexpr ImportLoss FIRST_PARTLY_LOSS = ImportLoss::ExceptDates;

struct ICalendarImport
{
    QString error; // why the text was not read (then nothing else is set)
    std::vector<DDayItem> records; // new records, in the file's order
    int skipped = 0; // events not added: held already, or that no record can hold
    int held = 0;    // events of records already held (by uid, or by title and day)
    int merged = 0;  // events made one record with another (one record's years, a lunar series)
    // Events by what of them no record holds: a Skipped kind counts events left out, a
    // Partly kind events taken without that part.
    std::array<int, IMPORT_LOSS_KINDS> losses{};

    int Lost(ImportLoss loss) const { return losses[size_t(loss)]; }
};

// The records of the events in `text` that `held` lacks. Events carrying the record they
// were exported from give back that record, one of all the events of one record uid. Others:
// a yearly all-day event as a yearly solar record (one per month of a rule's months; an ended
// series as a one-time record of its last day), a lunar yearly rule (RSCALE=DANGI) as a
// yearly lunar record, any other single event as a one-time record on its local date, and
// single events of one title in different years that all fall on one lunar date as one
// yearly lunar record. An event whose title and day are those of a held record's occurrence
// is held. An alarm that maps onto the record's becomes its alarm (a recurring one's alarm
// date the first on or after `today`). Text that is no calendar, is broken or too long gives
// an error and no records. Linear in the events and the records held.
ICalendarImport ReadICalendar(const QByteArray& text, const DayCounter& counter,
                              const std::vector<DDayItem>& held, const QDate& today);

