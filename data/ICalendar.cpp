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

// Content lines, CRLF-ended, folded before 75 octets and never inside a character; handed to
// the sink a piece at a time, so that a large export is never held whole.
class LineWriter
{
public:
    explicit LineWriter(const std::function<bool(QByteArrayView)>& sink) : sink(sink) {}

    void Line(const QString& line)
    {
        const QByteArray utf8 = line.toUtf8();
        qsizetype at = 0;
        int room = MAX_LINE_OCTETS;
        while (utf8.size() - at > room) {
            qsizetype cut = at + room;
            while (cut > at && (uchar(utf8[cut]) & 0xC0) == 0x80)
                --cut; // back to the first byte of the character it would split
            out += QByteArrayView(utf8).sliced(at, cut - at);
            out += "\r\n ";
            at = cut;
            room = MAX_LINE_OCTETS - 1; // the space that continues the line counts
        }
        out += QByteArrayView(utf8).sliced(at);
        out += "\r\n";
        if (out.size() >= PIECE_BYTES)
            Flush();
    }
    void Text(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            Line(QLatin1StringView(name) + u':' + EscapedText(value));
    }
    // False once the sink has refused a piece; nothing more is handed to it then.
    bool Flush()
    {
        if (ok && !out.isEmpty())
            ok = sink(out);
        out.clear();
        return ok;
    }

private:
    static constexpr qsizetype PIECE_BYTES = 256 * 1024;
    const std::function<bool(QByteArrayView)>& sink;
    QByteArray out;
    bool ok = true;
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
QUuid UidOf(const DDayItem& record)
{
    if (!record.uid.isNull())
        return record.uid;
    const QString fields = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f%6\x1f%7")
                               .arg(record.title, record.type, QString::number(record.year),
                                    QString::number(record.month), QString::number(record.day),
                                    QString::number(int(record.lunar) * 2 + int(record.leap)),
                                    QString::number(int(record.count)));
    return QUuid::createUuidV5(UID_NAMESPACE, fields);
}

const char* CountModeText(CountMode count)
{
    switch (count) {
    case CountMode::Down: return "down";
    case CountMode::Up: return "up";
    case CountMode::Milestone: return "milestone";
    }
    return "down";
}

// The stored fields of a record other than its texts, as X-WENDALY-RECORD carries them:
// "lunar=1 leap=0 year=1960 month=3 day=30 repeat=1 count=down alarm=1 alarmdate=20260513
// alarmtime=1830".
QString RecordFieldsText(const DDayItem& r)
{
    return QStringLiteral("lunar=%1 leap=%2 year=%3 month=%4 day=%5 repeat=%6 count=%7 alarm=%8 "
                          "alarmdate=%9 alarmtime=%10")
        .arg(int(r.lunar))
        .arg(int(r.leap))
        .arg(r.year)
        .arg(r.month)
        .arg(r.day)
        .arg(int(r.repeat))
        .arg(QLatin1StringView(CountModeText(r.count)))
        .arg(int(r.alarm))
        .arg(r.alarmDate)
        .arg(r.alarmTime);
}

class EventWriter
{
public:
    EventWriter(LineWriter& out, const DDayItem& record, const QUuid& recordUid,
                const QString& stamp, const std::optional<Alarm>& alarm)
        : out(out), record(record), stamp(stamp), alarm(alarm),
          uid(recordUid.toString(QUuid::WithoutBraces)), fields(RecordFieldsText(record))
    {
    }

    // One all-day event on `date`, repeated by `rule`, named after the record's uid and
    // `suffix`; `summary` in place of the title when given; rung for as the widget rings
    // unless `ringing` is false.
    void Event(const QDate& date, const QString& suffix, const QString& rule = {},
               const QString& summary = {}, bool ringing = true)
    {
        if (date.year() < 1 || date.year() > 9999)
            return; // no date a calendar writes (a hand-edited year)
        QString eventUid = uid + u'-' + suffix;
        // Two occurrences of one name (a lunar year that has two) still get names of their own.
        for (int n = 2; suffixes.contains(eventUid); ++n)
            eventUid = uid + u'-' + suffix + u'-' + QString::number(n);
        suffixes.insert(eventUid);

        out.Line(QStringLiteral("BEGIN:VEVENT"));
        out.Text("UID", eventUid);
        out.Line(QStringLiteral("DTSTAMP:") + stamp);
        out.Line(QStringLiteral("DTSTART;VALUE=DATE:") + DateText(date));
        out.Line(QStringLiteral("DTEND;VALUE=DATE:") + DateText(date.addDays(1)));
        if (!rule.isEmpty())
            out.Line(QStringLiteral("RRULE:") + rule);
        const QString& title = summary.isEmpty() ? record.title : summary;
        out.Text("SUMMARY", title);
        out.Text("DESCRIPTION", record.memo);
        out.Text("CATEGORIES", record.type);
        out.Line(QStringLiteral("TRANSP:TRANSPARENT"));
        // The record itself, for an import to make it again whole: other calendars ignore it.
        out.Text("X-WENDALY-UID", uid);
        out.Text("X-WENDALY-RECORD", fields);
        if (title != record.title)
            out.Text("X-WENDALY-TITLE", record.title);
        // Occurrences before the first one the alarm rings for do not ring.
        if (ringing && alarm
            && (!DayCounter::Recurs(record) || !rule.isEmpty() || date >= alarm->first)) {
            out.Line(QStringLiteral("BEGIN:VALARM"));
            out.Line(QStringLiteral("ACTION:DISPLAY"));
            out.Text("DESCRIPTION", title.isEmpty() ? QStringLiteral("Wendaly") : title);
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
    QString uid;
    QString fields;
    QSet<QString> suffixes; // this record's event names so far
};

// What names an occurrence among a record's events, whatever day it falls on: the lunar year
// of a lunar date (its 30th may become a 29th, its month a leap one), the milestone of a
// milestone record, else the solar year.
QString OccurrenceName(const DDayItem& record, const DayCounter& counter, const QDate& day)
{
    if (record.count == CountMode::Milestone) {
        const Occurrence at = counter.Count(record, day);
        switch (at.kind) {
        case CountKind::Hundreds: return QString::number(at.number) + u'd';
        case CountKind::Years: return QString::number(at.number) + u'y';
        default: return QString::number(day.year());
        }
    }
    if (record.lunar) {
        if (const auto lunar = counter.Table().FindSolar(quint32(AlarmDateValue(day))))
            return QString::number(lunar->first / 10000);
    }
    return QString::number(day.year());
}

void WriteRecord(LineWriter& out, const DDayItem& record, const QUuid& uid,
                 const DayCounter& counter, const ICalendarExport& options, const QString& stamp)
{
    const QDate from(options.now.date().year(), 1, 1);
    const QDate until = from.addYears(qMax(0, options.years));
    const std::optional<Alarm> alarm = AlarmOf(record, counter);
    EventWriter events(out, record, uid, stamp, alarm);

    if (!DayCounter::Recurs(record)) {
        const Occurrence own = counter.Count(record, from);
        if (own.status == Occurrence::Status::Counted)
            events.Event(own.date, OccurrenceName(record, counter, own.date));
        return;
    }
    const std::optional<QDate> next = counter.NextOn(record, from);
    if (!next)
        return;
    // A month and day that is a date in every year repeats as it is; 2/29 does not.
    if (record.count == CountMode::Down && !record.lunar
        && QDate(2001, record.month, record.day).isValid()) {
        QDate start = *next;
        if (alarm && alarm->first > *next) {
            // An alarm that first rings in a later year: the years before it as plain events,
            // so that no calendar rings before the widget does.
            for (QDate day = *next; day < alarm->first && day < until; day = day.addYears(1))
                events.Event(day, OccurrenceName(record, counter, day), {}, {}, false);
            start = alarm->first;
        } else if (const QDate own = record.year == 0 ? QDate()
                                                      : QDate(record.year, record.month, record.day);
                   own.isValid() && own <= *next) {
            start = own;
        }
        events.Event(start, YEARLY_SUFFIX, QStringLiteral("FREQ=YEARLY"));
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
         day = counter.NextOn(record, day->addDays(1))) {
        QString summary;
        if (record.count == CountMode::Milestone && options.milestoneName) {
            const Occurrence at = counter.Count(record, *day);
            if (const QString name = options.milestoneName(at.kind, at.number); !name.isEmpty())
                summary = record.title + QStringLiteral(" (") + name + u')';
        }
        events.Event(*day, OccurrenceName(record, counter, *day), {}, summary);
    }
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

// What one VEVENT says that a record can carry, and what of it a record cannot.
struct Event
{
    QString uid;
    QString summary;
    QString description;
    QString category;
    bool moreCategories = false;
    std::optional<Start> start;
    std::optional<Start> end;
    QString duration;
    QString rule; // RRULE as written
    bool exception = false; // a RECURRENCE-ID: a change of one occurrence of another event
    bool exceptDates = false;
    bool extraDates = false;
    int alarms = 0;
    QString trigger;        // the first VALARM's
    QHash<QString, QString> triggerParams;
    // The record it was exported from, when it is ours.
    QString recordUid;
    QString recordFields;
    QString recordTitle;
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

// The record's uid for an event of another calendar, made from its UID, so that the same
// event imported again is known by it; ours as exported before X-WENDALY-UID ("<uid>-<date>",
// "<uid>-yearly").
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

// The record X-WENDALY-RECORD describes, texts aside; none when it is not one we write.
std::optional<DDayItem> RecordOfFields(const QString& fields)
{
    DDayItem r;
    int seen = 0;
    for (const QString& part : fields.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq <= 0)
            return std::nullopt;
        const QStringView name = QStringView(part).first(eq);
        const QStringView value = QStringView(part).sliced(eq + 1);
        if (name == u"count") {
            if (value == u"down")
                r.count = CountMode::Down;
            else if (value == u"up")
                r.count = CountMode::Up;
            else if (value == u"milestone")
                r.count = CountMode::Milestone;
            else
                return std::nullopt;
            ++seen;
            continue;
        }
        const std::optional<int> n = Digits(value);
        if (!n)
            return std::nullopt;
        const auto flag = [&](bool& field) {
            field = *n != 0;
            return *n <= 1;
        };
        bool fits = true;
        if (name == u"lunar")
            fits = flag(r.lunar);
        else if (name == u"leap")
            fits = flag(r.leap);
        else if (name == u"repeat")
            fits = flag(r.repeat);
        else if (name == u"alarm")
            fits = flag(r.alarm);
        else if (name == u"year")
            r.year = quint16(*n), fits = *n <= 0xFFFF;
        else if (name == u"month")
            r.month = quint16(*n), fits = *n >= 1 && *n <= 12;
        else if (name == u"day")
            r.day = quint16(*n), fits = *n >= 1 && *n <= 31;
        else if (name == u"alarmdate")
            r.alarmDate = *n;
        else if (name == u"alarmtime")
            r.alarmTime = *n, fits = *n <= 2359;
        else
            continue; // a field of a newer version
        if (!fits)
            return std::nullopt;
        ++seen;
    }
    if (seen < 10)
        return std::nullopt;
    return r;
}

// Sets the record's alarm from the event's trigger where the widget can ring it so, for the
// occurrence on `day`.
void SetAlarm(DDayItem& record, const Event& event, const QDate& day, const DayCounter& counter,
              const QDate& today)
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
        QDateTime start = event.start->at ? QDateTime(day, event.start->at->time())
                                          : day.startOfDay();
        if (fromEnd && !event.start->at)
            start = start.addDays(1);
        due = start.addSecs(*minutes * 60);
    }
    if (!due.isValid())
        return;
    const QTime time = due.time();
    const int daysBefore = int(due.date().daysTo(day));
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

// Whether the event lasts beyond its first day.
bool SpansDays(const Event& event)
{
    const Start& start = *event.start;
    QDateTime end;
    if (event.end && event.end->at && start.at)
        end = *event.end->at;
    else if (event.end)
        end = event.end->date.startOfDay();
    else if (const std::optional<qint64> minutes = ParseDuration(event.duration))
        end = (start.at ? *start.at : start.date.startOfDay()).addSecs(*minutes * 60);
    else
        return false;
    return end.isValid() && end > start.date.addDays(1).startOfDay();
}

// The records an event of another calendar maps to, or why it maps to none; what of it they
// cannot hold is added to `partly`.
struct Mapped
{
    std::vector<DDayItem> records;
    std::optional<ImportLoss> skipped;
};

// The yearly days of a solar rule: its months (the start's when it names none) and its day.
struct YearlyDays
{
    QList<int> months;
    int day = 0;
    bool Valid(int year, int month) const { return QDate(year, month, day).isValid(); }
};

std::optional<YearlyDays> YearlyDaysOf(const QHash<QString, QString>& parts, const QDate& start,
                                       ImportLoss* why)
{
    YearlyDays days;
    const QString months = parts.value(QStringLiteral("BYMONTH"));
    const QString monthDay = parts.value(QStringLiteral("BYMONTHDAY"));
    if (months.isEmpty() && !monthDay.isEmpty()) {
        *why = ImportLoss::Monthly; // a yearly rule on a day of every month
        return std::nullopt;
    }
    for (const QString& m : months.split(u',', Qt::SkipEmptyParts)) {
        const std::optional<int> month = Digits(m);
        if (!month || *month < 1 || *month > 12) {
            *why = ImportLoss::OtherRule;
            return std::nullopt;
        }
        if (!days.months.contains(*month))
            days.months.append(*month);
    }
    if (days.months.isEmpty())
        days.months.append(start.month());
    std::sort(days.months.begin(), days.months.end());
    const std::optional<int> day = monthDay.isEmpty() ? start.day() : Digits(monthDay);
    if (!day || *day < 1 || *day > 31) {
        *why = ImportLoss::OtherRule; // several days, or days counted from a month's end
        return std::nullopt;
    }
    days.day = *day;
    return days;
}

// The last day of a yearly series (`months` on `day` from `first` on) that ends by UNTIL or
// COUNT; none when it does not end or has not ended before `today` (then `running`).
std::optional<QDate> LastOfSeries(const QHash<QString, QString>& parts, const YearlyDays& days,
                                  const QDate& start, const QDate& today, bool* ends)
{
    const QString until = parts.value(QStringLiteral("UNTIL"));
    const QString count = parts.value(QStringLiteral("COUNT"));
    *ends = !until.isEmpty() || !count.isEmpty();
    if (!until.isEmpty()) {
        const std::optional<int> ymd = Digits(QStringView(until).first(qMin<qsizetype>(8, until.size())));
        const QDate last = ymd ? QDate(*ymd / 10000, *ymd / 100 % 100, *ymd % 100) : QDate();
        if (!last.isValid() || last >= today)
            return std::nullopt;
        // Back from the end to the last day the rule gives: a 2/29 is a few years back at most.
        for (int year = last.year(); year >= start.year() && year > last.year() - 9; --year) {
            for (auto m = days.months.crbegin(); m != days.months.crend(); ++m) {
                const QDate day(year, *m, days.day);
                if (days.Valid(year, *m) && day <= last && day >= start)
                    return day;
            }
        }
        return QDate(); // ended before it began
    }
    if (!count.isEmpty()) {
        const std::optional<int> n = Digits(count);
        if (!n || *n < 1)
            return QDate();
        // Year by year up to today at most: a series counted to its end before then has ended.
        int left = *n;
        for (int year = start.year(); year <= today.year(); ++year) {
            for (const int m : days.months) {
                const QDate day(year, m, days.day);
                if (!days.Valid(year, m) || day < start)
                    continue;
                if (day >= today)
                    return std::nullopt;
                if (--left == 0)
                    return day;
            }
        }
    }
    return std::nullopt;
}

Mapped RecordsOf(const Event& event, const DayCounter& counter, const QDate& today,
                 std::array<int, IMPORT_LOSS_KINDS>& losses)
{
    const auto skipped = [](ImportLoss why) {
        Mapped m;
        m.skipped = why;
        return m;
    };
    if (event.exception)
        return skipped(ImportLoss::Override);
    if (!event.start)
        return skipped(ImportLoss::NoDate);
    if (event.summary.isEmpty())
        return skipped(ImportLoss::NoTitle);
    if (SpansDays(event))
        return skipped(ImportLoss::MultiDay);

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

    std::vector<std::pair<DDayItem, QDate>> made; // with the day its alarm is taken for
    bool ongoingEnd = false;
    if (event.rule.isEmpty()) {
        made.emplace_back(record, date);
    } else {
        const QHash<QString, QString> parts = RuleParts(event.rule);
        const QString freq = parts.value(QStringLiteral("FREQ"));
        if (freq == u"WEEKLY")
            return skipped(ImportLoss::Weekly);
        if (freq == u"MONTHLY")
            return skipped(ImportLoss::Monthly);
        if (freq == u"DAILY" || freq == u"HOURLY" || freq == u"MINUTELY" || freq == u"SECONDLY")
            return skipped(ImportLoss::Daily);
        if (freq != u"YEARLY")
            return skipped(ImportLoss::OtherRule);
        // A rule that skips years or picks days by week is none a record repeats so.
        for (const char* part : {"INTERVAL", "BYDAY", "BYWEEKNO", "BYYEARDAY", "BYSETPOS"}) {
            const QString value = parts.value(QLatin1StringView(part));
            if (!value.isEmpty() && !(QLatin1StringView(part) == "INTERVAL" && value == u"1"))
                return skipped(ImportLoss::OtherRule);
        }
        const QString rscale = parts.value(QStringLiteral("RSCALE"));
        if (rscale.isEmpty() || rscale == u"GREGORIAN") {
            ImportLoss why = ImportLoss::OtherRule;
            const std::optional<YearlyDays> days = YearlyDaysOf(parts, date, &why);
            if (!days)
                return skipped(why);
            bool ends = false;
            const std::optional<QDate> last = LastOfSeries(parts, *days, date, today, &ends);
            if (last && !last->isValid())
                return skipped(ImportLoss::NoDate); // a series with no day at all
            if (last) {
                // Ended: what is left of it is its last day.
                DDayItem once = record;
                once.year = quint16(last->year());
                once.month = quint16(last->month());
                once.day = quint16(last->day());
                made.emplace_back(once, *last);
            } else {
                ongoingEnd = ends;
                for (const int m : days->months) {
                    // The first day of the series in this month, on or after its start.
                    QDate first;
                    for (int year = date.year(); year < date.year() + 9 && !first.isValid(); ++year) {
                        if (days->Valid(year, m) && QDate(year, m, days->day) >= date)
                            first = QDate(year, m, days->day);
                    }
                    if (!first.isValid())
                        continue; // 4/31: never a day
                    DDayItem yearly = record;
                    yearly.repeat = true;
                    yearly.year = quint16(first.year());
                    yearly.month = quint16(m);
                    yearly.day = quint16(days->day);
                    if (days->months.size() > 1 && m != days->months.front())
                        yearly.uid = QUuid::createUuidV5(record.uid, QString::number(m));
                    made.emplace_back(yearly, first);
                }
                if (made.empty())
                    return skipped(ImportLoss::NoDate);
            }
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
                return skipped(ImportLoss::OtherRule);
            ongoingEnd = parts.contains(QStringLiteral("UNTIL")) || parts.contains(QStringLiteral("COUNT"));
            made.emplace_back(record, date);
        } else {
            return skipped(ImportLoss::OtherRule);
        }
    }

    Mapped mapped;
    bool unmapped = false;
    for (auto& [r, day] : made) {
        SetAlarm(r, event, day, counter, today);
        unmapped = unmapped || (!event.trigger.isEmpty() && !r.alarm);
        mapped.records.push_back(std::move(r));
    }
    const bool repeated = mapped.records.front().repeat;
    const auto lost = [&losses](ImportLoss loss, bool yes) {
        if (yes)
            ++losses[size_t(loss)];
    };
    lost(ImportLoss::ExceptDates, event.exceptDates && repeated);
    lost(ImportLoss::ExtraDates, event.extraDates);
    lost(ImportLoss::OngoingEnd, ongoingEnd);
    lost(ImportLoss::ExtraCategories, event.moreCategories);
    lost(ImportLoss::ExtraAlarms, event.alarms > 1);
    lost(ImportLoss::AlarmUnmapped, unmapped);
    return mapped;
}

// What is looked up to tell a record already held by title and dates.
QString DatesKey(const DDayItem& r)
{
    const bool recurs = DayCounter::Recurs(r);
    return QStringLiteral("%1\x1f%2%3%4\x1f%5\x1f%6\x1f%7")
        .arg(r.title)
        .arg(int(r.lunar))
        .arg(int(r.lunar && r.leap))
        .arg(int(recurs))
        .arg(r.month)
        .arg(r.day)
        .arg(recurs ? 0 : r.year);
}

// One record to add, and how many events it stands for.
struct Candidate
{
    DDayItem record;
    int events = 1;
    bool foreign = true; // made of another calendar's events
};

// Folds single events of one title, in different years and all on one lunar date, into one
// yearly lunar record in place of the first; the others are merged into it.
void FoldLunarSeries(std::vector<Candidate>& candidates, const DayCounter& counter,
                     const QDate& today)
{
    QHash<QString, std::vector<size_t>> byTitle;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const DDayItem& r = candidates[i].record;
        if (candidates[i].foreign && !r.repeat && !r.lunar)
            byTitle[r.title].push_back(i);
    }
    std::vector<bool> dropped(candidates.size(), false);
    for (const std::vector<size_t>& series : std::as_const(byTitle)) {
        if (series.size() < 2)
            continue;
        DDayItem lunar = candidates[series.front()].record;
        QSet<int> years;
        bool one = true;
        for (const size_t i : series) {
            const DDayItem& r = candidates[i].record;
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
            const DDayItem& r = candidates[i].record;
            const QDate day(r.year, r.month, r.day);
            if (!one || counter.NextOn(lunar, day) != day) {
                one = false;
                break;
            }
        }
        if (!one)
            continue;
        // The alarm, days before each occurrence as it was before the first event.
        if (lunar.alarm) {
            const DDayItem& front = candidates[series.front()].record;
            const QDate first(front.year, front.month, front.day);
            const int daysBefore = int(AlarmDateOf(lunar.alarmDate).daysTo(first));
            const QDate alarmDay = daysBefore >= 0
                                       ? AlarmDateForOffset(lunar, counter, today, daysBefore)
                                       : QDate();
            lunar.alarm = alarmDay.isValid();
            lunar.alarmDate = lunar.alarm ? AlarmDateValue(alarmDay) : 0;
            lunar.alarmTime = lunar.alarm ? lunar.alarmTime : 0;
        }
        Candidate& kept = candidates[series.front()];
        kept.record = lunar;
        for (size_t k = 1; k < series.size(); ++k) {
            kept.events += candidates[series[k]].events;
            dropped[series[k]] = true;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!dropped[i])
            candidates[kept++] = std::move(candidates[i]);
    }
    candidates.resize(kept);
}

// A held record's occurrences looked at for an event of the same title: more than this many
// records of one title are told by their exact dates alone, so that import stays linear.
constexpr int HELD_OF_A_TITLE = 16;

// The records already there (held, and added so far), found by uid, by title and dates, and
// by title and a day one of them falls on.
class HeldIndex
{
public:
    HeldIndex(const std::vector<DDayItem>& held, const DayCounter& counter)
        : counter(counter)
    {
        for (const DDayItem& r : held)
            Add(r);
    }
    void Add(const DDayItem& r)
    {
        if (!r.uid.isNull())
            uids.insert(r.uid);
        keys.insert(DatesKey(r));
        std::vector<DDayItem>& same = byTitle[r.title];
        if (same.size() < HELD_OF_A_TITLE)
            same.push_back(r);
    }
    bool Holds(const Candidate& c) const
    {
        const DDayItem& r = c.record;
        if (uids.contains(r.uid) || keys.contains(DatesKey(r)))
            return true;
        // What the widget shows: a one-off or yearly solar day of another calendar on which
        // a held record of that title falls (a lunar 설날 on 2027-02-07) is that record.
        if (!c.foreign || r.lunar || r.count != CountMode::Down)
            return false;
        const QDate day(r.year, r.month, r.day);
        const auto found = byTitle.constFind(r.title);
        if (!day.isValid() || found == byTitle.cend())
            return false;
        for (const DDayItem& h : *found) {
            if (counter.NextOn(h, day) == day)
                return true;
        }
        return false;
    }

private:
    const DayCounter& counter;
    QSet<QUuid> uids;
    QSet<QString> keys;
    QHash<QString, std::vector<DDayItem>> byTitle;
};

// The content lines of `text`, unfolded, each with the number of the line it began on.
std::vector<std::pair<QByteArray, int>> Unfolded(const QByteArray& text)
{
    // Lines end in CRLF (a bare LF is taken too); a line that begins with a blank continues
    // the one before. Unfolded as bytes: other writers fold inside a character.
    std::vector<std::pair<QByteArray, int>> lines;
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
    return lines;
}

// A TEXT list (CATEGORIES): its first value, and whether more follow.
std::pair<QString, bool> FirstOfList(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\')
            ++i;
        else if (value[i] == u',')
            return {value.first(i), true};
    }
    return {value, false};
}

} // namespace

bool WriteICalendar(const std::vector<DDayItem>& records, const DayCounter& counter,
                    const ICalendarExport& options,
                    const std::function<bool(QByteArrayView)>& sink)
{
    LineWriter out(sink);
    out.Line(QStringLiteral("BEGIN:VCALENDAR"));
    out.Line(QStringLiteral("VERSION:2.0"));
    out.Line(QStringLiteral("PRODID:-//Wendaly//Wendaly//KO"));
    out.Line(QStringLiteral("CALSCALE:GREGORIAN"));
    const QString stamp = options.now.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'");
    QSet<QUuid> uids;
    for (const DDayItem& record : records) {
        QUuid uid = UidOf(record);
        // Two records of one uid (a file copied by hand) still give records of their own.
        for (int n = 2; uids.contains(uid); ++n)
            uid = QUuid::createUuidV5(UidOf(record), QString::number(n));
        uids.insert(uid);
        WriteRecord(out, record, uid, counter, options, stamp);
    }
    out.Line(QStringLiteral("END:VCALENDAR"));
    return out.Flush();
}

QByteArray WriteICalendar(const std::vector<DDayItem>& records, const DayCounter& counter,
                          const ICalendarExport& options)
{
    QByteArray text;
    WriteICalendar(records, counter, options, [&text](QByteArrayView piece) {
        text += piece;
        return true;
    });
    return text;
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

    const std::vector<std::pair<QByteArray, int>> lines = Unfolded(text);
    if (lines.empty() || lines.front().first.toUpper() != "BEGIN:VCALENDAR")
        return failed(QStringLiteral("not an iCalendar file (no BEGIN:VCALENDAR at its start)"));

    std::vector<Event> events;
    QStringList open; // the components begun and not ended
    ContentLine line;
    bool ended = false;
    for (const auto& [bytes, at] : lines) {
        // Each line whole: a byte cut off at its end is as wrong as one inside it.
        if (!QUtf8StringView(bytes).isValidUtf8())
            return failed(QStringLiteral("line %1 is not UTF-8").arg(at));
        const QString decoded = QString::fromUtf8(bytes);
        if (!ParseLine(decoded, line))
            return failed(QStringLiteral("line %1 is broken").arg(at));
        if (ended) {
            // Calendars put one after another in one file are all read.
            if (line.name != u"BEGIN" || line.value.toUpper() != u"VCALENDAR")
                return failed(QStringLiteral("line %1 is broken").arg(at));
            ended = false;
        }
        if (line.name == u"BEGIN") {
            const QString component = line.value.toUpper();
            open.append(component);
            if (component == u"VEVENT" && open.size() == 2)
                events.emplace_back();
            if (component == u"VALARM" && open.size() == 3 && open[1] == u"VEVENT")
                ++events.back().alarms;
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
            if (line.name == u"TRIGGER" && event.alarms == 1 && event.trigger.isEmpty()) {
                event.trigger = line.value;
                event.triggerParams = line.params;
            }
            continue;
        }
        if (open.size() != 2)
            continue;
        if (line.name == u"UID") {
            event.uid = UnescapedText(line.value);
        } else if (line.name == u"SUMMARY") {
            event.summary = UnescapedText(line.value);
        } else if (line.name == u"DESCRIPTION") {
            event.description = UnescapedText(line.value);
        } else if (line.name == u"CATEGORIES") {
            const auto [first, more] = FirstOfList(line.value);
            if (event.category.isEmpty() && !event.moreCategories)
                event.category = UnescapedText(first);
            else
                event.moreCategories = true;
            event.moreCategories = event.moreCategories || more;
        } else if (line.name == u"DTSTART") {
            event.start = StartOf(line);
        } else if (line.name == u"DTEND") {
            event.end = StartOf(line);
        } else if (line.name == u"DURATION") {
            event.duration = line.value;
        } else if (line.name == u"RRULE") {
            event.rule = line.value;
        } else if (line.name == u"EXDATE") {
            event.exceptDates = true;
        } else if (line.name == u"RDATE") {
            event.extraDates = true;
        } else if (line.name == u"RECURRENCE-ID") {
            event.exception = true;
        } else if (line.name == u"X-WENDALY-UID") {
            event.recordUid = UnescapedText(line.value);
        } else if (line.name == u"X-WENDALY-RECORD") {
            event.recordFields = UnescapedText(line.value);
        } else if (line.name == u"X-WENDALY-TITLE") {
            event.recordTitle = UnescapedText(line.value);
        }
    }
    if (!ended)
        return failed(QStringLiteral("the file ends before END:VCALENDAR"));

    ICalendarImport result;
    std::vector<Candidate> candidates;
    QHash<QUuid, size_t> ownRecords; // a record's uid: its candidate
    for (const Event& event : events) {
        // Ours: every event of one record is that record again.
        const QUuid recordUid = QUuid::fromString(event.recordUid);
        if (!recordUid.isNull() && !event.exception) {
            if (const auto found = ownRecords.constFind(recordUid); found != ownRecords.cend()) {
                ++candidates[*found].events;
                continue;
            }
            const QString title = event.recordTitle.isEmpty() ? event.summary : event.recordTitle;
            std::optional<DDayItem> record = RecordOfFields(event.recordFields);
            if (record && !title.isEmpty()) {
                record->uid = recordUid;
                record->title = title;
                record->type = event.category;
                record->memo = event.description;
                ownRecords.insert(recordUid, candidates.size());
                candidates.push_back({std::move(*record), 1, false});
                continue;
            }
        }
        Mapped mapped = RecordsOf(event, counter, today, result.losses);
        if (mapped.skipped) {
            ++result.losses[size_t(*mapped.skipped)];
            ++result.skipped;
            continue;
        }
        for (DDayItem& record : mapped.records)
            candidates.push_back({std::move(record), 1, true});
    }
    FoldLunarSeries(candidates, counter, today);

    HeldIndex index(held, counter);
    for (Candidate& c : candidates) {
        if (index.Holds(c)) {
            result.held += c.events;
            result.skipped += c.events;
            continue;
        }
        result.merged += c.events - 1;
        index.Add(c.record);
        result.records.push_back(std::move(c.record));
    }
    return result;
}
