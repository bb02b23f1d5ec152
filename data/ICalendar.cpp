#include "ICalendar.h"

#include "Reminders.h"

#include <QHash>
#include <QSet>
#include <QTime>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <optional>

// Written by hand rather than with libical: the text written is small and fixed, and the text
// read is a handful of properties of VEVENT and VALARM, while libical would bring ICU, glib
// and libdb along for them.

namespace {

constexpr int MAX_LINE_OCTETS = 75;
constexpr int MINUTES_A_DAY = 24 * 60;
// The namespace of the uids made for records that have none, from their stored fields, and
// for records imported from events of other calendars, from the event's UID.
const QUuid UID_NAMESPACE = QUuid::fromString(u"6f1d3c2e-6a0b-4c55-9a53-8d1c5b7e2f40");
const QString YEARLY_SUFFIX = QStringLiteral("yearly");

// Writing

QString DateText(const QDate& date)
{
    return date.toString(u"yyyyMMdd");
}

// A TEXT value: backslash, semicolon, comma and line ends escaped; other control characters,
// which a TEXT value cannot carry, dropped.
QString EscapedText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; break;
        case u';': out += u"\\;"; break;
        case u',': out += u"\\,"; break;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            Q_FALLTHROUGH();
        case u'\n': out += u"\\n"; break;
        default:
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
                break;
            out += c;
        }
    }
    return out;
}

// Content lines, CRLF-ended, folded before 75 octets and never inside a character.
class LineWriter
{
public:
    void Line(const QString& line)
    {
        const QByteArray utf8 = line.toUtf8();
        qsizetype at = 0;
        int room = MAX_LINE_OCTETS;
        while (utf8.size() - at > room) {
            qsizetype cut = at + room;
            while (cut > at && (uchar(utf8[cut]) & 0xC0) == 0x80)
                --cut; // back to the first byte of the character it would split
            out += utf8.mid(at, cut - at);
            out += "\r\n ";
            at = cut;
            room = MAX_LINE_OCTETS - 1; // the space that continues the line counts
        }
        out += utf8.mid(at);
        out += "\r\n";
    }
    void Text(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            Line(QLatin1StringView(name) + u':' + EscapedText(value));
    }
    QByteArray Take() { return std::move(out); }

private:
    QByteArray out;
};

// A duration of whole minutes, as TRIGGER takes it ("-P2DT15H", "PT9H", "PT0S").
QString DurationText(qint64 minutes)
{
    if (minutes == 0)
        return QStringLiteral("PT0S");
    QString text = minutes < 0 ? QStringLiteral("-P") : QStringLiteral("P");
    const qint64 span = qAbs(minutes);
    if (span / MINUTES_A_DAY > 0)
        text += QString::number(span / MINUTES_A_DAY) + u'D';
    const qint64 rest = span % MINUTES_A_DAY;
    if (rest > 0) {
        text += u'T';
        if (rest / 60 > 0)
            text += QString::number(rest / 60) + u'H';
        if (rest % 60 > 0)
            text += QString::number(rest % 60) + u'M';
    }
    return text;
}

// When a record's alarm rings, as the widget rings it: `offsetDays` before each occurrence
// (the one occurrence of a record that comes once) at `time`, from `first` on.
struct Alarm
{
    int offsetDays = 0;
    QTime time;
    QDate first; // recurring: the first occurrence rung for
};

std::optional<Alarm> AlarmOf(const DDayItem& record, const DayCounter& counter)
{
    if (!record.alarm)
        return std::nullopt;
    const std::optional<int> offset = AlarmOffsetDays(record, counter);
    if (!offset)
        return std::nullopt;
    return Alarm{*offset, AlarmTimeOfDay(record.alarmTime),
                 AlarmDateOf(record.alarmDate).addDays(*offset)};
}

// The record's uid, or for one without (never saved) one made of its stored fields, the same
// on every export of the same record.
QString UidOf(const DDayItem& record)
{
    if (!record.uid.isNull())
        return record.uid.toString(QUuid::WithoutBraces);
    const QString fields = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f%6\x1f%7")
                               .arg(record.title, record.type, QString::number(record.year),
                                    QString::number(record.month), QString::number(record.day),
                                    QString::number(int(record.lunar) * 2 + int(record.leap)),
                                    QString::number(int(record.count)));
    return QUuid::createUuidV5(UID_NAMESPACE, fields).toString(QUuid::WithoutBraces);
}

class EventWriter
{
public:
    EventWriter(LineWriter& out, const DDayItem& record, const QString& stamp,
                const std::optional<Alarm>& alarm, QSet<QString>& uids)
        : out(out), record(record), stamp(stamp), alarm(alarm), uids(uids), uid(UidOf(record))
    {
    }

    // One all-day event on `date`; `rule` repeats it; named after the record's uid and
    // `suffix`.
    void Event(const QDate& date, const QString& suffix, const QString& rule = {})
    {
        if (date.year() < 1 || date.year() > 9999)
            return; // no date a calendar writes (a hand-edited year)
        QString eventUid = uid + u'-' + suffix;
        // Two records of one uid (a file copied by hand) still give events of their own.
        for (int n = 2; uids.contains(eventUid); ++n)
            eventUid = uid + u'-' + suffix + u'-' + QString::number(n);
        uids.insert(eventUid);

        out.Line(QStringLiteral("BEGIN:VEVENT"));
        out.Text("UID", eventUid);
        out.Line(QStringLiteral("DTSTAMP:") + stamp);
        out.Line(QStringLiteral("DTSTART;VALUE=DATE:") + DateText(date));
        out.Line(QStringLiteral("DTEND;VALUE=DATE:") + DateText(date.addDays(1)));
        if (!rule.isEmpty())
            out.Line(QStringLiteral("RRULE:") + rule);
        out.Text("SUMMARY", record.title);
        out.Text("DESCRIPTION", record.memo);
        out.Text("CATEGORIES", record.type);
        out.Line(QStringLiteral("TRANSP:TRANSPARENT"));
        // Occurrences before the first one the alarm rings for do not ring.
        if (alarm && (!DayCounter::Recurs(record) || !rule.isEmpty() || date >= alarm->first)) {
            out.Line(QStringLiteral("BEGIN:VALARM"));
            out.Line(QStringLiteral("ACTION:DISPLAY"));
            out.Text("DESCRIPTION", record.title.isEmpty() ? QStringLiteral("Wendaly") : record.title);
            const qint64 minutes = -qint64(alarm->offsetDays) * MINUTES_A_DAY
                                   + alarm->time.msecsSinceStartOfDay() / 60000;
            out.Line(QStringLiteral("TRIGGER:") + DurationText(minutes));
            out.Line(QStringLiteral("END:VALARM"));
        }
        out.Line(QStringLiteral("END:VEVENT"));
    }

private:
    LineWriter& out;
    const DDayItem& record;
    const QString& stamp;
    const std::optional<Alarm> alarm;
    QSet<QString>& uids;
    QString uid;
};

void WriteRecord(LineWriter& out, const DDayItem& record, const DayCounter& counter,
                 const ICalendarExport& options, const QString& stamp, QSet<QString>& uids)
{
    const QDate from(options.now.date().year(), 1, 1);
    const QDate until = from.addYears(qMax(0, options.years));
    EventWriter events(out, record, stamp, AlarmOf(record, counter), uids);

    if (!DayCounter::Recurs(record)) {
        const Occurrence own = counter.Count(record, from);
        if (own.status == Occurrence::Status::Counted)
            events.Event(own.date, DateText(own.date));
        return;
    }
    const std::optional<QDate> next = counter.NextOn(record, from);
    if (!next)
        return;
    // A month and day that is a date in every year repeats as it is; 2/29 does not.
    if (record.count == CountMode::Down && !record.lunar
        && QDate(2001, record.month, record.day).isValid()) {
        const QDate own = record.year == 0 ? QDate() : QDate(record.year, record.month, record.day);
        events.Event(own.isValid() && own <= *next ? own : *next, YEARLY_SUFFIX,
                     QStringLiteral("FREQ=YEARLY"));
        return;
    }
    if (options.lunarRule && record.count == CountMode::Down && record.lunar) {
        // A missing 30th or leap month falls back to the day or month before, as counted.
        events.Event(*next, YEARLY_SUFFIX,
                     QStringLiteral("RSCALE=DANGI;FREQ=YEARLY;BYMONTH=%1%2;BYMONTHDAY=%3;SKIP=BACKWARD")
                         .arg(record.month)
                         .arg(record.leap ? QStringLiteral("L") : QString())
                         .arg(record.day));
        return;
    }
    for (std::optional<QDate> day = next; day && *day < until;
         day = counter.NextOn(record, day->addDays(1)))
        events.Event(*day, DateText(*day));
}

// Reading

// One content line: its name (upper case), parameters and raw value.
struct ContentLine
{
    QString name;
    QHash<QString, QString> params; // names upper case, values unquoted
    QString value;
};

// Splits "NAME;P=V;Q="v:w":value"; false when there is no colon outside quotes.
bool ParseLine(const QString& line, ContentLine& parsed)
{
    qsizetype at = 0;
    const qsizetype end = line.size();
    while (at < end && line[at] != u';' && line[at] != u':')
        ++at;
    parsed.name = line.first(at).toUpper();
    parsed.params.clear();
    if (parsed.name.isEmpty())
        return false;
    while (at < end && line[at] == u';') {
        const qsizetype nameAt = ++at;
        while (at < end && line[at] != u'=' && line[at] != u';' && line[at] != u':')
            ++at;
        const QString param = line.sliced(nameAt, at - nameAt).toUpper();
        QString value;
        if (at < end && line[at] == u'=') {
            ++at;
            // A list of values: the first is what is read here.
            bool quoted = false;
            const qsizetype valueAt = at;
            while (at < end && (quoted || (line[at] != u';' && line[at] != u':'))) {
                if (line[at] == u'"')
                    quoted = !quoted;
                ++at;
            }
            value = line.sliced(valueAt, at - valueAt);
            value.remove(u'"');
        }
        parsed.params.insert(param, value);
    }
    if (at >= end || line[at] != u':')
        return false;
    parsed.value = line.sliced(at + 1);
    return true;
}

QString UnescapedText(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        out += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
    }
    return StripXmlForbidden(out);
}

// The first of a TEXT list (CATEGORIES): up to a comma that is not escaped.
QString FirstOfList(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\')
            ++i;
        else if (value[i] == u',')
            return value.first(i);
    }
    return value;
}

std::optional<int> Digits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9' || value > 100000000)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A start: a local date, and for a timed one its local date and time.
struct Start
{
    QDate date;
    std::optional<QDateTime> at; // timed events only
};

std::optional<Start> StartOf(const ContentLine& line)
{
    const QString& v = line.value;
    const std::optional<int> ymd = Digits(QStringView(v).first(qMin<qsizetype>(8, v.size())));
    if (v.size() < 8 || !ymd)
        return std::nullopt;
    const QDate date(*ymd / 10000, *ymd / 100 % 100, *ymd % 100);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    if (v.size() == 8)
        return Start{date, std::nullopt};
    const bool utc = v.endsWith(u'Z') || v.endsWith(u'z');
    const std::optional<int> hms = Digits(QStringView(v).sliced(9, qMax<qsizetype>(0, v.size() - 9 - utc)));
    if (v[8] != u'T' || v.size() - 9 - utc != 6 || !hms)
        return std::nullopt;
    const QTime time(*hms / 10000, *hms / 100 % 100, qMin(59, *hms % 100));
    if (!time.isValid())
        return std::nullopt;
    QDateTime at;
    if (utc) {
        at = QDateTime(date, time, Qt::UTC);
    } else if (const QString tzid = line.params.value(QStringLiteral("TZID")); !tzid.isEmpty()) {
        QByteArray id = tzid.toUtf8();
        if (id.startsWith('/'))
            id.remove(0, 1); // a globally unique id: "/Asia/Seoul"
        if (!QTimeZone::isTimeZoneIdAvailable(id))
            id = QTimeZone::windowsIdToDefaultIanaId(id);
        const QTimeZone zone(id);
        // A zone not known here: taken as the local time, as a floating time is.
        at = zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
    } else {
        at = QDateTime(date, time);
    }
    if (!at.isValid())
        return std::nullopt;
    at = at.toLocalTime();
    return Start{at.date(), at};
}

// "-P1DT15H", "PT9H", "P1W": in minutes (seconds dropped).
std::optional<qint64> ParseDuration(QStringView text)
{
    qint64 sign = 1;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        sign = text[0] == u'-' ? -1 : 1;
        text = text.sliced(1);
    }
    if (text.isEmpty() || text[0].toUpper() != u'P')
        return std::nullopt;
    qint64 seconds = 0;
    qint64 number = -1;
    bool inTime = false;
    for (const QChar c : text.sliced(1)) {
        if (c.isDigit()) {
            number = qMax<qint64>(0, number) * 10 + (c.unicode() - u'0');
            if (number > 1000000)
                return std::nullopt;
            continue;
        }
        const QChar unit = c.toUpper();
        if (unit == u'T' && number < 0 && !inTime) {
            inTime = true;
            continue;
        }
        if (number < 0)
            return std::nullopt;
        if (!inTime && unit == u'W')
            seconds += number * 7 * 86400;
        else if (!inTime && unit == u'D')
            seconds += number * 86400;
        else if (inTime && unit == u'H')
            seconds += number * 3600;
        else if (inTime && unit == u'M')
            seconds += number * 60;
        else if (inTime && unit == u'S')
            seconds += number;
        else
            return std::nullopt;
        number = -1;
    }
    if (number >= 0)
        return std::nullopt;
    return sign * (seconds / 60);
}

// What one VEVENT says that a record can carry.
struct Event
{
    QString uid;
    QString summary;
    QString description;
    QString category;
    std::optional<Start> start;
    QString rule; // RRULE as written
    bool exception = false; // a RECURRENCE-ID: a change of one occurrence of another event
    QString trigger;        // the first VALARM's
    QHash<QString, QString> triggerParams;
};

// The parts of a rule, names upper case.
QHash<QString, QString> RuleParts(const QString& rule)
{
    QHash<QString, QString> parts;
    for (const QString& part : rule.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            parts.insert(part.first(eq).toUpper(), part.sliced(eq + 1).toUpper());
    }
    return parts;
}

// The record's uid for an event: ours as exported ("<uid>-<date>", "<uid>-yearly"), or one
// made from another calendar's UID, so that the same event imported again is known by it.
QUuid RecordUidOf(const QString& eventUid)
{
    if (eventUid.isEmpty())
        return NewRecordUid();
    const qsizetype dash = eventUid.lastIndexOf(u'-');
    if (dash == 36) {
        const QUuid own = QUuid::fromString(QStringView(eventUid).first(36));
        const QStringView suffix = QStringView(eventUid).sliced(37);
        if (!own.isNull() && (suffix == YEARLY_SUFFIX || (suffix.size() == 8 && Digits(suffix))))
            return own;
    }
    return QUuid::createUuidV5(UID_NAMESPACE, eventUid);
}

// Sets the record's alarm from the event's trigger where the widget can ring it so.
void SetAlarm(DDayItem& record, const Event& event, const DayCounter& counter, const QDate& today)
{
    if (event.trigger.isEmpty() || !event.start)
        return;
    QDateTime due;
    const QString value = event.triggerParams.value(QStringLiteral("VALUE"));
    const bool fromEnd =
        event.triggerParams.value(QStringLiteral("RELATED")).compare(u"END", Qt::CaseInsensitive) == 0;
    if (value.compare(u"DATE-TIME", Qt::CaseInsensitive) == 0) {
        ContentLine at;
        at.value = event.trigger;
        const std::optional<Start> moment = StartOf(at);
        if (!moment || !moment->at || DayCounter::Recurs(record))
            return;
        due = *moment->at;
    } else {
        const std::optional<qint64> minutes = ParseDuration(event.trigger);
        if (!minutes)
            return;
        // An all-day event starts at the local midnight of its day and ends a day later.
        QDateTime start = event.start->at ? *event.start->at : event.start->date.startOfDay();
        if (fromEnd && !event.start->at)
            start = start.addDays(1);
        due = start.addSecs(*minutes * 60);
    }
    if (!due.isValid())
        return;
    const QTime time = due.time();
    const int daysBefore = int(due.date().daysTo(event.start->date));
    QDate alarmDay = due.date();
    if (DayCounter::Recurs(record)) {
        // A recurring record rings a number of days before each occurrence, never after.
        if (daysBefore < 0)
            return;
        alarmDay = AlarmDateForOffset(record, counter, today, daysBefore);
        if (!alarmDay.isValid())
            return;
    }
    record.alarm = true;
    record.alarmDate = AlarmDateValue(alarmDay);
    record.alarmTime = time.hour() * 100 + time.minute();
}

// The record an event maps to; none when it cannot be kept as one.
std::optional<DDayItem> RecordOf(const Event& event, const DayCounter& counter, const QDate& today)
{
    if (!event.start || event.exception || event.summary.isEmpty())
        return std::nullopt;
    DDayItem record;
    record.title = event.summary;
    record.memo = event.description;
    record.type = event.category;
    record.uid = RecordUidOf(event.uid);
    const QDate date = event.start->date;
    record.year = quint16(date.year());
    record.month = quint16(date.month());
    record.day = quint16(date.day());
    record.repeat = false;
    if (!event.rule.isEmpty()) {
        const QHash<QString, QString> parts = RuleParts(event.rule);
        if (parts.value(QStringLiteral("FREQ")) != u"YEARLY")
            return std::nullopt;
        // A rule that skips years or picks other days than its start's is none of ours.
        for (const char* part : {"INTERVAL", "BYDAY", "BYWEEKNO", "BYYEARDAY", "BYSETPOS"}) {
            const QString value = parts.value(QLatin1StringView(part));
            if (!value.isEmpty() && !(QLatin1StringView(part) == "INTERVAL" && value == u"1"))
                return std::nullopt;
        }
        const QString rscale = parts.value(QStringLiteral("RSCALE"));
        if (rscale.isEmpty() || rscale == u"GREGORIAN") {
            record.repeat = true;
        } else if (rscale == u"DANGI") {
            const auto lunar = counter.Table().FindSolar(quint32(AlarmDateValue(date)));
            QString month = parts.value(QStringLiteral("BYMONTH"));
            const bool leap = month.endsWith(u'L');
            if (leap)
                month.chop(1);
            const std::optional<int> m = Digits(month);
            const std::optional<int> d = Digits(parts.value(QStringLiteral("BYMONTHDAY")));
            record.lunar = true;
            record.repeat = true;
            record.leap = m ? leap : lunar && lunar->second;
            record.month = quint16(m ? *m : lunar ? int(lunar->first / 100 % 100) : 0);
            record.day = quint16(d ? *d : lunar ? int(lunar->first % 100) : 0);
            record.year = quint16(lunar ? lunar->first / 10000 : date.year());
            if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > 30)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    SetAlarm(record, event, counter, today);
    return record;
}

// Whether `a` and `b` are one record by title and dates.
bool SameDates(const DDayItem& a, const DDayItem& b)
{
    if (a.title != b.title || a.lunar != b.lunar || a.month != b.month || a.day != b.day
        || DayCounter::Recurs(a) != DayCounter::Recurs(b) || (a.lunar && a.leap != b.leap))
        return false;
    return DayCounter::Recurs(a) || a.year == b.year;
}

// Folds single events of one title, in different years and all on one lunar date, into one
// yearly lunar record in place of the first; the others are dropped.
void FoldLunarSeries(std::vector<DDayItem>& records, const DayCounter& counter,
                     const QDate& today)
{
    QHash<QString, std::vector<size_t>> byTitle;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].repeat && !records[i].lunar)
            byTitle[records[i].title].push_back(i);
    }
    std::vector<bool> dropped(records.size(), false);
    for (const std::vector<size_t>& series : std::as_const(byTitle)) {
        if (series.size() < 2)
            continue;
        DDayItem lunar = records[series.front()];
        QSet<int> years;
        bool one = true;
        for (const size_t i : series) {
            const DDayItem& r = records[i];
            const auto found = counter.Table().FindSolar(r.year * 10000u + r.month * 100u + r.day);
            if (!found || years.contains(r.year)) {
                one = false;
                break;
            }
            years.insert(r.year);
            const quint16 month = quint16(found->first / 100 % 100);
            const quint16 day = quint16(found->first % 100);
            if (i == series.front()) {
                lunar.year = quint16(found->first / 10000);
                lunar.month = month;
                lunar.day = day;
            } else if (month != lunar.month) {
                one = false;
                break;
            }
            // A 30th falls on the 29th in years without one: the series is of the 30th.
            lunar.day = qMax(lunar.day, day);
            lunar.leap = lunar.leap || found->second;
        }
        lunar.lunar = true;
        lunar.repeat = true;
        // Every event must lie on a day the yearly record is counted to.
        for (const size_t i : series) {
            const QDate day(records[i].year, records[i].month, records[i].day);
            if (!one || counter.NextOn(lunar, day) != day) {
                one = false;
                break;
            }
        }
        if (!one)
            continue;
        // The alarm, days before each occurrence as it was before the first event.
        if (lunar.alarm) {
            const QDate first(records[series.front()].year, records[series.front()].month,
                              records[series.front()].day);
            const int daysBefore = int(AlarmDateOf(lunar.alarmDate).daysTo(first));
            const QDate alarmDay = daysBefore >= 0
                                       ? AlarmDateForOffset(lunar, counter, today, daysBefore)
                                       : QDate();
            lunar.alarm = alarmDay.isValid();
            lunar.alarmDate = lunar.alarm ? AlarmDateValue(alarmDay) : 0;
            lunar.alarmTime = lunar.alarm ? lunar.alarmTime : 0;
        }
        records[series.front()] = lunar;
        for (size_t k = 1; k < series.size(); ++k)
            dropped[series[k]] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!dropped[i])
            records[kept++] = std::move(records[i]);
    }
    records.resize(kept);
}

} // namespace

QByteArray WriteICalendar(const std::vector<DDayItem>& records, const DayCounter& counter,
                          const ICalendarExport& options)
{
    LineWriter out;
    out.Line(QStringLiteral("BEGIN:VCALENDAR"));
    out.Line(QStringLiteral("VERSION:2.0"));
    out.Line(QStringLiteral("PRODID:-//Wendaly//Wendaly//KO"));
    out.Line(QStringLiteral("CALSCALE:GREGORIAN"));
    const QString stamp = options.now.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'");
    QSet<QString> uids;
    for (const DDayItem& record : records)
        WriteRecord(out, record, counter, options, stamp, uids);
    out.Line(QStringLiteral("END:VCALENDAR"));
    return out.Take();
}

ICalendarImport ReadICalendar(const QByteArray& text, const DayCounter& counter,
                              const std::vector<DDayItem>& held, const QDate& today)
{
    const auto failed = [](const QString& why) {
        ICalendarImport result;
        result.error = why;
        return result;
    };
    if (text.size() > ICALENDAR_MAX_BYTES)
        return failed(QStringLiteral("the file is larger than %1 MiB").arg(ICALENDAR_MAX_BYTES >> 20));

    // Lines end in CRLF (a bare LF is taken too); a line that begins with a blank continues
    // the one before. Unfolded as bytes: other writers fold inside a character.
    std::vector<std::pair<QByteArray, int>> lines; // with the number of the line it began on
    int number = 0;
    QByteArrayView whole(text);
    if (whole.startsWith("\xEF\xBB\xBF"))
        whole = whole.sliced(3);
    for (QByteArrayView rest = whole; !rest.isEmpty();) {
        const qsizetype lf = rest.indexOf('\n');
        QByteArrayView line = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back().first += line.sliced(1);
        else if (!line.isEmpty())
            lines.emplace_back(line.toByteArray(), number);
    }
    if (number == 0 || lines.empty() || lines.front().first.toUpper() != "BEGIN:VCALENDAR")
        return failed(QStringLiteral("not an iCalendar file (no BEGIN:VCALENDAR at its start)"));

    std::vector<Event> events;
    QStringList open; // the components begun and not ended
    ContentLine line;
    bool ended = false;
    for (const auto& [bytes, at] : lines) {
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString decoded = utf8.decode(bytes);
        if (utf8.hasError())
            return failed(QStringLiteral("line %1 is not UTF-8").arg(at));
        if (ended || !ParseLine(decoded, line))
            return failed(QStringLiteral("line %1 is broken").arg(at));
        if (line.name == u"BEGIN") {
            const QString component = line.value.toUpper();
            open.append(component);
            if (component == u"VEVENT" && open.size() == 2)
                events.emplace_back();
            continue;
        }
        if (line.name == u"END") {
            if (open.isEmpty() || open.last() != line.value.toUpper())
                return failed(QStringLiteral("line %1 ends a component that is not open").arg(at));
            open.removeLast();
            ended = open.isEmpty();
            continue;
        }
        if (open.size() < 2 || open[1] != u"VEVENT")
            continue;
        Event& event = events.back();
        if (open.size() == 3 && open[2] == u"VALARM") {
            if (line.name == u"TRIGGER" && event.trigger.isEmpty()) {
                event.trigger = line.value;
                event.triggerParams = line.params;
            }
            continue;
        }
        if (open.size() != 2)
            continue;
        if (line.name == u"UID")
            event.uid = UnescapedText(line.value);
        else if (line.name == u"SUMMARY")
            event.summary = UnescapedText(line.value);
        else if (line.name == u"DESCRIPTION")
            event.description = UnescapedText(line.value);
        else if (line.name == u"CATEGORIES" && event.category.isEmpty())
            event.category = UnescapedText(FirstOfList(line.value));
        else if (line.name == u"DTSTART")
            event.start = StartOf(line);
        else if (line.name == u"RRULE")
            event.rule = line.value;
        else if (line.name == u"RECURRENCE-ID")
            event.exception = true;
    }
    if (!ended)
        return failed(QStringLiteral("the file ends before END:VCALENDAR"));

    ICalendarImport result;
    std::vector<DDayItem> mapped;
    for (const Event& event : events) {
        if (std::optional<DDayItem> record = RecordOf(event, counter, today))
            mapped.push_back(std::move(*record));
        else
            ++result.skipped;
    }
    const size_t before = mapped.size();
    FoldLunarSeries(mapped, counter, today);
    result.skipped += int(before - mapped.size());

    QSet<QUuid> uids;
    for (const DDayItem& record : held) {
        if (!record.uid.isNull())
            uids.insert(record.uid);
    }
    for (DDayItem& record : mapped) {
        const auto same = [&record](const DDayItem& other) { return SameDates(record, other); };
        if (uids.contains(record.uid) || std::any_of(held.begin(), held.end(), same)
            || std::any_of(result.records.begin(), result.records.end(), same)) {
            ++result.skipped;
            continue;
        }
        uids.insert(record.uid);
        result.records.push_back(std::move(record));
    }
    return result;
}
