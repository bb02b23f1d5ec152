/*
 * Checks the iCalendar writer and reader against the program's own day counting and against each
 * other. Small builders make records and calendar text. WriteICalendar turns records into text,
 * which is compared with the days DayCounter and RemindersBetween give, handed to an outside
 * Python parser, or fed back through ReadICalendar. The lunar table behind Counter() is shared by
 * the tests, and NOW, FROM, UNTIL and TODAY fix the clock, so expected dates can be written out by
 * hand. Most cases are rows of a _data slot run through the slot of the same name. Some expected
 * values also assume a local time zone nine hours ahead of UTC.
 */
#include "DataMgr.h"
#include "DayCounter.h"
#include "ICalendar.h"
#include "PlanMerge.h"
#include "Reminders.h"

#include "OwnFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// QTest::addColumn and QFETCH carry values through QVariant, so both column types have to be known
// to the meta-type system before the first _data slot uses them.
Q_DECLARE_METATYPE(DDayItem)
Q_DECLARE_METATYPE(std::vector<DDayItem>)

namespace {

// The export's clock: its years are 2026 to 2035.
const QDateTime NOW(QDate(2026, 6, 15), QTime(12, 0));
// The window is half open: 2026-01-01 is in it and 2036-01-01 is not. That is ten calendar years,
// the same span as an export written with {NOW, 10, ...}; if one changes without the other, the
// day lists no longer match.
const QDate FROM(2026, 1, 1);
const QDate UNTIL(2036, 1, 1);
const QDate TODAY = NOW.date();

// Builds a plain solar record. A year of 0 means the date has no year, and the day is not checked
// here, so rows can pass 2/30 on purpose. The category is the same for every record, and tests
// that need another one overwrite it.
DDayItem Solar(const char* title, int year, int month, int day, bool repeat = true)
{
    DDayItem item;
    item.title = QString::fromUtf8(title);
    item.year = quint16(year);
    item.month = quint16(month);
    item.day = quint16(day);
    item.repeat = repeat;
    item.type = QStringLiteral("가족");
    return item;
}

// Starts from Solar, so the record has the same category and repeats; month and day are then meant
// as lunar ones. `leap` marks the month as the leap one of that number.
DDayItem Lunar(const char* title, int year, int month, int day, bool leap = false)
{
    DDayItem item = Solar(title, year, month, day);
    item.lunar = true;
    item.leap = leap;
    return item;
}

// Takes the record by value and returns the changed copy, as Alarmed does, so the builders can be
// nested in one table row.
DDayItem Counted(DDayItem item, CountMode count)
{
    item.count = count;
    return item;
}

// The alarm is two decimal numbers: the date as yyyymmdd and the time as hhmm without leading
// zeros. 20260505 with 900 is 5 May 2026 at 09:00, and 1830 is 18:30.
DDayItem Alarmed(DDayItem item, qint32 alarmDate, qint32 alarmTime)
{
    item.alarm = true;
    item.alarmDate = alarmDate;
    item.alarmTime = alarmTime;
    return item;
}

// Loads the lunar table once, at the first call, and hands out the same counter from then on. The
// outcome of the load is not looked at here; initTestCase stops the run if the table came out
// empty.
const DayCounter& Counter()
{
    static const DayCounter counter = [] {
        LunarTable table;
        LoadLunarTableFile(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"), table);
        return DayCounter(std::move(table));
    }();
    return counter;
}

// The content lines of `text`, unfolded.
QStringList Unfolded(const QByteArray& text)
{
    // A line that starts with a space continues the one before it, and just that one space is
    // dropped. Decoding line by line before joining works because the writer does not fold inside
    // a character, which foldingAndEscaping checks.
    QStringList lines;
    for (const QByteArray& line : text.split('\n')) {
        const QString decoded = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        if (decoded.startsWith(u' ') && !lines.isEmpty())
            lines.last() += decoded.sliced(1);
        else if (!decoded.isEmpty())
            lines << decoded;
    }
    return lines;
}

// Each VEVENT's properties by name (the value of the first of a name; a VALARM's TRIGGER as
// "TRIGGER").
QList<QHash<QString, QString>> Events(const QByteArray& text)
{
    // Works on unfolded lines and needs a colon in every line within an event. A VALARM does not
    // end the event, so its lines land in the same hash; since the first value of a name wins,
    // they cannot replace a property the event has already given.
    QList<QHash<QString, QString>> events;
    bool inEvent = false;
    for (const QString& line : Unfolded(text)) {
        if (line == u"BEGIN:VEVENT") {
            events.append(QHash<QString, QString>());
            inEvent = true;
        } else if (line == u"END:VEVENT") {
            inEvent = false;
        } else if (inEvent) {
            // The name ends at the first semicolon and the value starts after the first colon:
            // "DTSTART;VALUE=DATE:20100508" is stored as "DTSTART" with "20100508", its parameters
            // dropped.
            const qsizetype colon = line.indexOf(u':');
            const QString name = line.first(colon).section(u';', 0, 0);
            if (!events.last().contains(name))
                events.last().insert(name, line.sliced(colon + 1));
        }
    }
    return events;
}

QString DayText(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// The days a record is counted to from FROM until UNTIL (a record that comes once: its day),
// each with the minutes from that day's start to the widget's ring for it, or "null".
QStringList CountedDays(const DDayItem& record)
{
    // Gives the expected side of the export tests. It asks the counter and the reminder code and
    // never looks at the exported text, so a mistake in the writer cannot hide in both lists.
    QStringList days;
    const auto add = [&](const QDate& day) {
        QString alarm = QStringLiteral("null");
        // A ring may fall on another day than the one it belongs to, before or after, so the
        // search reaches 400 days each way. That can also catch rings of neighbouring occurrences,
        // which is why each ring's `occurrence` is compared with the day.
        const std::vector<Reminder> rings = RemindersBetween(
            {record}, Counter(), day.addDays(-400).startOfDay(), day.addDays(400).startOfDay());
        for (const Reminder& ring : rings) {
            if (ring.occurrence == day) {
                // Counts by calendar days and clock time, not by elapsed time, so a clock change
                // in between would not alter the number. Three days before at 09:00 gives -3 *
                // 1440 + 540 = -3780; the day after at 18:30 gives 1440 + 1110 = 2550.
                const qint64 minutes = qint64(day.daysTo(ring.due.date())) * 24 * 60
                                       + ring.due.time().msecsSinceStartOfDay() / 60000;
                alarm = QString::number(minutes);
            }
        }
        days << DayText(day) + u' ' + alarm;
    };
    // A record that comes once is listed under its own day even when that lies before FROM, such
    // as 2020-03-01. If the counter cannot place the day, the list stays empty.
    if (!DayCounter::Recurs(record)) {
        const Occurrence own = Counter().Count(record, FROM);
        if (own.status == Occurrence::Status::Counted)
            add(own.date);
        return days;
    }
    // NextOn may return the very day it is asked about, so each step asks again from the day
    // after; otherwise the loop would stay on one date. It ends when there is no further day or at
    // UNTIL, which is excluded.
    for (std::optional<QDate> day = Counter().NextOn(record, FROM); day && *day < UNTIL;
         day = Counter().NextOn(record, day->addDays(1)))
        add(*day);
    return days;
}

// Runs the real parser's reading of `path` (see ics_dates.py): its lines as JSON arrays.
std::optional<QList<QJsonArray>> ParsedByPython(const QString& path, QString* skip)
{
    // Three outcomes are kept apart: nullopt with a reason in `skip` when the parser cannot be
    // used, an empty list when it ran and failed, and the parsed lines otherwise. Only the first
    // lets the caller skip.
    QProcess python;
    python.start(QStringLiteral(WENDALY_PYTHON3),
                 {QStringLiteral(WENDALY_SOURCE_DIR "/tests/data/ics_dates.py"), path,
                  DayText(FROM), DayText(UNTIL)});
    // Covers a python3 that does not start, one that is not done within two minutes, and one that
    // crashes.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit) {
        *skip = QStringLiteral("python3 does not run: ") + python.errorString();
        return std::nullopt;
    }
    // Exit code 77 is the script's way to say that it cannot do the check here; what it wrote to
    // standard error becomes the reason for the skip.
    if (python.exitCode() == 77) {
        *skip = QString::fromUtf8(python.readAllStandardError());
        return std::nullopt;
    }
    // Any other failure is a real one. The empty list makes the caller's comparison with the
    // expected days fail, and the warning puts the script's own message in the log.
    if (python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return QList<QJsonArray>{};
    }
    QList<QJsonArray> lines;
    // The script prints one JSON array per line. The split leaves an empty piece after the last
    // newline, which is passed over.
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).array();
    }
    return lines;
}

const QByteArray HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
const QByteArray TAIL = "END:VCALENDAR\r\n";

// The parts are joined as they are, so `events` has to be empty or end in CRLF.
QByteArray Calendar(const QByteArray& events)
{
    return HEAD + events + TAIL;
}

// `lines` must end in CRLF too, or END:VEVENT would run into the last property. The wrapper puts
// the event's first property on its second line.
QByteArray Event(const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

// A record as the import table states it.
QString Described(const DDayItem& r)
{
    // Leaves out the category, memo, uid and count mode, so rows that compare this text say
    // nothing about those. With the alarm off, its date and time read 0 0 whatever the fields
    // hold. An example: "제사 lunar 2026-3-30 yearly alarm 0 0".
    return QStringLiteral("%1 %2%3 %4-%5-%6 %7 alarm %8 %9")
        .arg(r.title, r.lunar ? QStringLiteral("lunar") : QStringLiteral("solar"),
             r.leap ? QStringLiteral(" leap") : QString())
        .arg(r.year)
        .arg(r.month)
        .arg(r.day)
        .arg(r.repeat ? QStringLiteral("yearly") : QStringLiteral("once"))
        .arg(r.alarm ? r.alarmDate : 0)
        .arg(r.alarm ? r.alarmTime : 0);
}

// What an import counted, by name: "held 1", "merged 2", "weekly 1"… (nonzero ones only).
QStringList Counts(const ICalendarImport& read)
{
    // Indexed by the kind of loss, so the words have to stand in the order of the kinds. The array
    // takes its size from IMPORT_LOSS_KINDS: a word too many does not compile, but a kind without
    // a word would leave a null entry.
    static const char* const LOSSES[IMPORT_LOSS_KINDS] = {
        "weekly",       "monthly",     "daily",       "other rule",       "multi-day",
        "override",     "no date",     "no title",    "except dates",     "extra dates",
        "ongoing end",  "extra categories", "extra alarms", "alarm unmapped"};
    QStringList counts;
    if (read.held > 0)
        counts << QStringLiteral("held %1").arg(read.held);
    if (read.merged > 0)
        counts << QStringLiteral("merged %1").arg(read.merged);
    // The result follows the order of the kinds after "held" and "merged", not the order of events
    // in the file, so the expected lists in import_data must be written in that order.
    for (int k = 0; k < IMPORT_LOSS_KINDS; ++k) {
        if (read.losses[size_t(k)] > 0)
            counts << QStringLiteral("%1 %2").arg(QLatin1StringView(LOSSES[k])).arg(read.losses[size_t(k)]);
    }
    return counts;
}

// Stands in for the texts an application would supply as `milestoneName`: Years with 1 gives
// "1주년", the other kind with 100 gives "100일".
QString MilestoneWords(CountKind kind, quint16 number)
{
    return kind == CountKind::Years ? QStringLiteral("%1주년").arg(number)
                                    : QStringLiteral("%1일").arg(number);
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared here, which is not
// the order of their definitions below. A slot ending in _data is not a test itself: it fills the
// table for the slot whose name it extends, which then runs once per row.
class TestICalendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportedDays_data();
    void exportedDays();
    void readByRealParser();
    void calendarText();
    void foldingAndEscaping();
    void lunarRuleOnRequest();
    void uidsAfterTitleEdit();
    void uidsSurviveACorrection_data();
    void uidsSurviveACorrection();
    void roundTrip_data();
    void roundTrip();
    void milestonesNamed();
    void import_data();
    void import();
    void importRefusesBadInput_data();
    void importRefusesBadInput();
    void reimportAddsNothing();

private:
    // A member and not a local, so the directory lasts for the whole run; it is removed when the
    // test object is destroyed.
    QTemporaryDir folders;
};

// A failure here keeps the other tests from running. The directory is checked before its path is
// used, and an empty lunar table is caught now instead of showing up later as wrong or missing
// lunar days.
void TestICalendar::initTestCase()
{
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
    QVERIFY(!Counter().Table().empty());
}

// `yearlyRule` says whether the export must be a single repeating event. The strings of `among`
// have the form CountedDays gives, the day and then the minutes to its ring; they anchor the
// computed list to dates worked out by hand.
void TestICalendar::exportedDays_data()
{
    QTest::addColumn<DDayItem>("record");
    QTest::addColumn<bool>("yearlyRule");
    QTest::addColumn<QStringList>("among"); // days the rule gives that a count must show

    QTest::newRow("solar yearly") << Solar("결혼기념일", 2010, 5, 8) << true << QStringList{};
    QTest::newRow("solar, no year") << Solar("성탄절", 0, 12, 25) << true << QStringList{};
    // 2/29 falls on different days in common and leap years, so a plain yearly rule on one month
    // and day could not state it; hence an event for each year.
    QTest::newRow("2/29: 3/1 in common years")
        << Solar("윤일", 2000, 2, 29) << false << QStringList{"2027-03-01 null", "2028-02-29 null"};
    // The days past the end of February carry over into March: with 28 days in 2027, 2/30 is two
    // days beyond and gives 3/2, and with 29 days in 2028 it is one beyond and gives 3/1.
    QTest::newRow("2/30 rolls over") << Solar("이월", 0, 2, 30) << false
                                     << QStringList{"2027-03-02 null", "2028-03-01 null"};
    QTest::newRow("lunar 30th: the 29th without one")
        << Lunar("엄마 생신", 1960, 3, 30) << false
        << QStringList{"2026-05-16 null", "2027-05-05 null", "2028-04-24 null"};
    // 2027 has no leap fifth month, so its day is the 10th of the ordinary one, and 2028 does have
    // one. That is why the two dates lie 384 days apart, thirteen lunar months instead of twelve.
    QTest::newRow("leap month: in the years that have it")
        << Lunar("윤달", 1990, 5, 10, true) << false
        << QStringList{"2027-06-14 null", "2028-07-02 null"};
    // The first day counts as day 1, so the 100th is 99 days after 2026-01-01, on 2026-04-10.
    // Whole years are milestones as well, which gives 2027-01-01.
    QTest::newRow("milestones") << Counted(Solar("사귄 날", 2026, 1, 1), CountMode::Milestone)
                                << false << QStringList{"2026-04-10 null", "2027-01-01 null"};
    // The builder leaves `repeat` on, yet a record that counts up has just its one day. That day
    // lies before the export's years and must be written all the same.
    QTest::newRow("count up: once") << Counted(Solar("입사", 2020, 3, 1), CountMode::Up) << false
                                    << QStringList{"2020-03-01 null"};
    QTest::newRow("lunar count up: once")
        << Counted(Lunar("첫날", 1990, 3, 1), CountMode::Up) << false << QStringList{};
    QTest::newRow("one-off in the past") << Solar("졸업", 2020, 7, 7, false) << false
                                         << QStringList{"2020-07-07 null"};
    // 5/5 at 09:00 for a day on 5/8 is three days before: -4320 + 540 = -3780 minutes from the
    // start of the day.
    QTest::newRow("yearly alarm 3 days before 09:00")
        << Alarmed(Solar("결혼기념일", 2010, 5, 8), 20260505, 900) << true
        << QStringList{"2027-05-08 -3780"};
    QTest::newRow("lunar alarm on the day 18:30")
        << Alarmed(Lunar("제사", 0, 3, 30), 20260516, 1830) << false
        << QStringList{"2027-05-05 1110"};
    QTest::newRow("one-off alarm a day after")
        << Alarmed(Solar("마감", 2026, 7, 7, false), 20260708, 1830) << false
        << QStringList{"2026-07-07 2550"};
    // The 100th day, 2026-04-10, comes before the alarm's date and so has no ring. The next
    // milestone is the 200th day, 2026-07-19; from there back to 07-01 at 09:00 is -18 * 1440 +
    // 540 = -25380 minutes.
    QTest::newRow("milestone alarm: from its first ring on")
        << Alarmed(Counted(Solar("사귄 날", 2026, 1, 1), CountMode::Milestone), 20260701, 900)
        << false << QStringList{"2026-04-10 null", "2026-07-19 -25380"};
}

// Every exported day is one the counting rule counts to, and the alarm rings when the widget
// rings: one yearly rule for a plain solar date, one event per counted day otherwise.
void TestICalendar::exportedDays()
{
    // The expected days come from CountedDays and are first held against the row's own dates, so
    // the comparison further down cannot pass on two lists that are wrong in the same way.
    QFETCH(DDayItem, record);
    QFETCH(bool, yearlyRule);
    QFETCH(QStringList, among);
    // A fixed uid makes the event names predictable, since each UID is expected to begin with the
    // uid of its record.
    record.uid = QUuid(QStringLiteral("00000000-0000-4000-8000-000000000001"));

    const QByteArray text = WriteICalendar({record}, Counter(), {NOW, 10, false});
    const QList<QHash<QString, QString>> events = Events(text);
    const QStringList counted = CountedDays(record);
    for (const QString& day : among)
        QVERIFY2(counted.contains(day), qPrintable(day + QStringLiteral(" not in ") + counted.join(u", ")));

    // A yearly rule is judged by its start date and the counter. The alarms of repeating events
    // are compared in readByRealParser, where another parser expands the rule.
    if (yearlyRule) {
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].value(QStringLiteral("RRULE")), QStringLiteral("FREQ=YEARLY"));
        QCOMPARE(events[0].value(QStringLiteral("UID")), record.uid.toString(QUuid::WithoutBraces) + QStringLiteral("-yearly"));
        // Its month and day every year are those counted to.
        const QDate start = QDate::fromString(events[0].value(QStringLiteral("DTSTART")), u"yyyyMMdd");
        // NextOn returns an optional, and comparing a date with an empty one is false here, so
        // this also fails when no day is counted. The start may lie long before the window, as
        // with 2010-05-08.
        QVERIFY(start <= Counter().NextOn(record, FROM));
        // Checks all ten years, because a date that moves in only some of them, like 2/29, must
        // not have been written as one rule.
        for (int year = FROM.year(); year < UNTIL.year(); ++year) {
            QCOMPARE(Counter().NextOn(record, QDate(year, 1, 1)), QDate(year, start.month(), start.day()));
        }
        return;
    }
    QStringList exported;
    QSet<QString> uids;
    for (const auto& event : events) {
        QVERIFY(!event.contains(QStringLiteral("RRULE")));
        const QString date = event.value(QStringLiteral("DTSTART"));
        QVERIFY(event.value(QStringLiteral("UID")).startsWith(record.uid.toString(QUuid::WithoutBraces) + u'-'));
        uids.insert(event.value(QStringLiteral("UID")));
        QString alarm = QStringLiteral("null");
        if (event.contains(QStringLiteral("TRIGGER"))) {
            // Reads a duration of days, hours and minutes with an optional minus sign; weeks or
            // seconds would not match and would fail the test. "-P2DT15H" gives -(2 * 1440 + 15 *
            // 60) = -3780. Parts that are absent are captured as empty text and count as 0.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(-?)P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?)?$"))
                    .match(event.value(QStringLiteral("TRIGGER")));
            QVERIFY2(m.hasMatch(), qPrintable(event.value(QStringLiteral("TRIGGER"))));
            const qint64 minutes = m.captured(2).toLongLong() * 24 * 60
                                   + m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
            alarm = QString::number(m.captured(1).isEmpty() ? minutes : -minutes);
        }
        exported << DayText(QDate::fromString(date, u"yyyyMMdd")) + u' ' + alarm;
    }
    // The lists are compared without sorting, so the writer also has to put the events in order of
    // date. A day written twice would show up here, and a UID used twice in the next check.
    QCOMPARE(exported, counted);
    QCOMPARE(uids.size(), events.size());
}

// A real calendar parser places every event of an export on the days the counting rule
// gives, with the texts and the alarms of its record.
void TestICalendar::readByRealParser()
{
    // Takes one record of each sort that is written differently: yearly rules with and without an
    // alarm, dates that move, a leap month, milestones, a one-off, and a yearly alarm whose first
    // ring is not until 2028.
    std::vector<DDayItem> records;
    for (const DDayItem& r :
         {Alarmed(Solar("결혼기념일", 2010, 5, 8), 20260505, 900), Solar("성탄절", 0, 12, 25),
          Solar("윤일", 2000, 2, 29), Alarmed(Lunar("엄마 생신", 1960, 3, 30), 20260513, 1830),
          Lunar("윤달", 1990, 6, 10, true),
          Counted(Solar("사귄 날", 2026, 1, 1), CountMode::Milestone),
          Alarmed(Solar("마감", 2026, 7, 7, false), 20260708, 1830),
          Alarmed(Solar("첫 알림은 2028년", 2010, 6, 1), 20280530, 800)}) {
        // Every record gets its own random uid, so events of different records cannot share a
        // name, and a memo holding each character that needs escaping: comma, semicolon, newline
        // and backslash.
        records.push_back(r);
        records.back().uid = QUuid::createUuid();
        records.back().memo = QStringLiteral("메모, 한 줄;\n두 줄 \\ 끝");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wendaly.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WriteICalendar(records, Counter(), {NOW, 10, false}));
    // Closing flushes the text to disk; the Python process opens the file by its path and could
    // otherwise read it cut short.
    file.close();

    QString skip;
    const std::optional<QList<QJsonArray>> parsed = ParsedByPython(path, &skip);
    if (!parsed)
        QSKIP(qPrintable(skip));
    QStringList read;
    for (const QJsonArray& e : *parsed) {
        // The array holds the title at 1, the memo at 2, the category at 3, the day at 4 and the
        // minutes to the ring, or null, at 5. The text built from them must match the one built
        // for `expected` word for word.
        const QString alarm = e[5].isNull() ? QStringLiteral("null") : QString::number(e[5].toInteger());
        read << e[1].toString() + u' ' + e[4].toString() + u' ' + alarm + u' ' + e[2].toString()
                    + u' ' + e[3].toString();
    }
    QStringList expected;
    for (const DDayItem& r : records) {
        // `day` holds more than the date, such as "2026-07-07 2550", but begins with it in ISO
        // form, so comparing as text orders by date. An entry on FROM itself is longer than FROM's
        // text and so passes.
        for (const QString& day : CountedDays(r)) {
            if (day >= DayText(FROM)) // the parser reads the window only
                expected << r.title + u' ' + day + u' ' + r.memo + u' ' + r.type;
        }
    }
    // The parser's order need not be that of the records, so both lists are sorted. Equal days
    // stay in the lists, and an event too many is still noticed.
    read.sort();
    expected.sort();
    QCOMPARE(read, expected);
}

// What every calendar needs: the version and maker, a UID and a stamp on every event, all
// lines ended in CRLF, all-day dates, free time.
void TestICalendar::calendarText()
{
    // Two records and two years: the plain solar date becomes one repeating event, while 2/29
    // needs one for 2026 and one for 2027.
    DDayItem record = Solar("결혼기념일", 2010, 5, 8);
    record.uid = QUuid(QStringLiteral("00000000-0000-4000-8000-000000000002"));
    const QByteArray text = WriteICalendar({record, Solar("윤일", 2000, 2, 29)}, Counter(),
                                           {NOW, 2, false});
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:"));
    QVERIFY(text.endsWith("END:VCALENDAR\r\n"));
    // Equal counts mean that no line feed stands without a carriage return before it.
    QCOMPARE(text.count("\n"), text.count("\r\n"));
    const QList<QHash<QString, QString>> events = Events(text);
    QCOMPARE(events.size(), 3); // the yearly rule, 2/29's two years
    QSet<QString> uids;
    for (const auto& event : events) {
        // NOW is noon in local time and the stamp is in UTC, so 03:00 is what a zone nine hours
        // ahead, such as Korea's, gives. In another zone this comparison fails.
        QCOMPARE(event.value(QStringLiteral("DTSTAMP")), QStringLiteral("20260615T030000Z"));
        QVERIFY(!event.value(QStringLiteral("UID")).isEmpty());
        uids.insert(event.value(QStringLiteral("UID")));
        QCOMPARE(event.value(QStringLiteral("TRANSP")), QStringLiteral("TRANSPARENT"));
    }
    QCOMPARE(uids.size(), 3);
    // The end of an all-day event is exclusive in iCalendar, so an event on 8 May ends on 9 May.
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20100508\r\nDTEND;VALUE=DATE:20100509\r\n"));
    // A record without a uid (never saved) gets the same event names on every export.
    QCOMPARE(WriteICalendar({Solar("윤일", 2000, 2, 29)}, Counter(), {NOW, 2, false}),
             WriteICalendar({Solar("윤일", 2000, 2, 29)}, Counter(), {NOW, 2, false}));
}

// Uses long texts of characters that take three or four bytes in UTF-8, so that many folds come at
// places where cutting at a fixed byte count would split a character.
void TestICalendar::foldingAndEscaping()
{
    DDayItem record = Solar("", 0, 5, 8);
    for (int i = 0; i < 40; ++i)
        record.title += QStringLiteral("어머니의 생신, 잔치;");
    record.title += QStringLiteral("😀\\끝");
    // Has both CRLF and LF breaks. Both must be written as \n, so the comparisons below expect the
    // memo with its CRLF turned into LF.
    record.memo = QStringLiteral("첫 줄\r\n둘째 줄\n셋째\\줄, 끝;") + QString(300, u'가');
    record.type = QStringLiteral("가족,친척");
    const QByteArray text = WriteICalendar({record}, Counter(), {NOW, 1, false});

    for (const QByteArray& line : text.split('\n')) {
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
        // No character is split across lines: each line is whole UTF-8 by itself.
        QVERIFY2(QString::fromUtf8(line).toUtf8() == line, line.toHex().constData());
    }
    const QList<QHash<QString, QString>> events = Events(text);
    QCOMPARE(events.size(), 1);
    // Replacing one escape after another is enough only because no backslash in these texts stands
    // before an n, a comma or a semicolon. A text with such a pair would need reading from left to
    // right.
    const auto unescaped = [](QString v) {
        return v.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\\,"), QStringLiteral(","))
            .replace(QStringLiteral("\\;"), QStringLiteral(";"))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    };
    QCOMPARE(unescaped(events[0].value(QStringLiteral("SUMMARY"))), record.title);
    QCOMPARE(unescaped(events[0].value(QStringLiteral("DESCRIPTION"))),
             QString(record.memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(events[0].value(QStringLiteral("DESCRIPTION")).startsWith(u"첫 줄\\n둘째 줄\\n셋째\\\\줄\\, 끝\\;"));
    // One category with a comma in it, not two.
    QCOMPARE(events[0].value(QStringLiteral("CATEGORIES")), QStringLiteral("가족\\,친척"));
    // And our own reader reads them back.
    const ICalendarImport read = ReadICalendar(text, Counter(), {}, TODAY);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.records.size(), size_t(1));
    QCOMPARE(read.records[0].title, record.title);
    QCOMPARE(read.records[0].memo, QString(record.memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(read.records[0].type, record.type);
}

// The last export option asks for one repeating rule on the lunar calendar. Without it, the same
// record is written as a series of single events.
void TestICalendar::lunarRuleOnRequest()
{
    DDayItem record = Lunar("윤달", 1990, 6, 30, true);
    record.uid = QUuid(QStringLiteral("00000000-0000-4000-8000-000000000003"));
    QVERIFY(Events(WriteICalendar({record}, Counter(), {NOW, 10, false})).size() > 1);
    const QList<QHash<QString, QString>> events = Events(WriteICalendar({record}, Counter(), {NOW, 10, true}));
    QCOMPARE(events.size(), 1);
    // 6L is the leap sixth month. SKIP=BACKWARD moves a 30th that a month does not have to the day
    // before, matching the counter, which uses the 29th then.
    QCOMPARE(events[0].value(QStringLiteral("RRULE")),
             QStringLiteral("RSCALE=DANGI;FREQ=YEARLY;BYMONTH=6L;BYMONTHDAY=30;SKIP=BACKWARD"));
    // The rule starts on the first counted day of the window and not in 1990, the record's own
    // year.
    QCOMPARE(QDate::fromString(events[0].value(QStringLiteral("DTSTART")), u"yyyyMMdd"),
             Counter().NextOn(record, FROM));
    // Read back as the same yearly lunar date.
    const ICalendarImport read =
        ReadICalendar(WriteICalendar({record}, Counter(), {NOW, 10, true}), Counter(), {}, TODAY);
    QCOMPARE(read.records.size(), size_t(1));
    QVERIFY(read.records[0].lunar && read.records[0].leap && read.records[0].repeat);
    QCOMPARE(read.records[0].month, quint16(6));
    QCOMPARE(read.records[0].day, quint16(30));
    // The file holds the uid only as part of the event's UID, so the reader has to take it back
    // out of that name.
    QCOMPARE(read.records[0].uid, record.uid);
}

// A record keeps its uid through an edit in the editor (a whole new record given) and a
// reload, so its events keep their names and a calendar updates them.
void TestICalendar::uidsAfterTitleEdit()
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("wendal.xml"));
    QFile windows(plan); // as the Windows version writes it: no uids
    QVERIFY(windows.open(QIODevice::WriteOnly));
    windows.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WENDALY>\n    <DDAY/>\n"
                  "    <anniversary>\n        <item title=\"엄마 생신\" year=\"1960\" month=\"3\" "
                  "day=\"30\" type=\"가족\" LUNAR=\"1\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" "
                  "alarmtime=\"0\"/>\n    </anniversary>\n</WENDALY>\n");
    windows.close();
    const QString table = QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt");
    // The UIDs of a three-year export stand for what a calendar already holds: as long as this
    // list stays the same, a new export updates those events and adds none.
    const auto uidsOf = [](const CDataMgr& store) {
        QStringList uids;
        for (const auto& event : Events(WriteICalendar(store.AllItems(), store.Counter(), {NOW, 3, false})))
            uids << event.value(QStringLiteral("UID"));
        return uids;
    };
    QStringList before;
    {
        // The store is given a clock that returns TODAY, so the result does not depend on the day
        // the test is run.
        CDataMgr store(table, plan, [] { return TODAY; });
        QVERIFY(store.LoadPlan());
        // Loading a plan without uids leaves them null; saving it hands them out. The names may
        // therefore be compared only from the first save on.
        QVERIFY(store.AllItems()[0].uid.isNull());
        QVERIFY(store.SavePlan());
        QVERIFY(!store.AllItems()[0].uid.isNull());
        before = uidsOf(store);
        // A lunar date has one event per year, so three years give three names.
        QCOMPARE(before.size(), 3);
        // The new record has a null uid, and UpdateItem has to carry over the one the store holds.
        // Otherwise the edited record would get new event names.
        DDayItem edited = Lunar("어머니 생신", 1960, 3, 30); // as the editor reads its form
        QVERIFY(store.UpdateItem(store.IdAt(0), edited));
        QVERIFY(store.SavePlan());
        QCOMPARE(uidsOf(store), before);
    }
    // A second store on the same file, opened after the first is gone, shows that the uid was
    // written to disk and not merely kept in memory.
    CDataMgr again(table, plan, [] { return TODAY; });
    QVERIFY(again.LoadPlan());
    QCOMPARE(again.AllItems()[0].title, QStringLiteral("어머니 생신"));
    QCOMPARE(uidsOf(again), before);
    // A record added gets a uid of its own.
    DDayItem added = Solar("결혼기념일", 2010, 5, 8);
    // AddItem sets the uid on the record passed to it, so `added` can be checked directly.
    again.AddItem(added);
    QVERIFY(!added.uid.isNull());
    // A uid written out has five groups joined by hyphens, so sections 0 to 4 of an event's UID
    // are the record's uid, without the ending that tells its events apart.
    QVERIFY(added.uid != QUuid(before[0].section(u'-', 0, 4)));
}

// `held` is what the store already has, `records` what the import must add, written as Described
// does, and `counts` the nonzero tallies. Where no year is given, dates are settled against TODAY,
// 2026-06-15.
void TestICalendar::import_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::vector<DDayItem>>("held");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("counts");

    const std::vector<DDayItem> none;
    const QStringList nothing;
    QTest::newRow("yearly all-day (as Google writes it)")
        << Calendar(Event("DTSTART;VALUE=DATE:19900508\r\nDTEND;VALUE=DATE:19900509\r\n"
                          "RRULE:FREQ=YEARLY\r\nSUMMARY:결혼기념일\r\nUID:abc@google.com\r\n"))
        << none << QStringList{"결혼기념일 solar 1990-5-8 yearly alarm 0 0"} << nothing;
    QTest::newRow("one-off all-day")
        << Calendar(Event("DTSTART;VALUE=DATE:20260707\r\nSUMMARY:졸업\r\n")) << none
        << QStringList{"졸업 solar 2026-7-7 once alarm 0 0"} << nothing;
    // 20:00 in New York in July is 00:00 UTC on the 8th, so nine hours ahead it is the morning of
    // the 8th. Only the local day is kept, not the time.
    QTest::newRow("timed in another zone: its local day")
        << Calendar(Event("DTSTART;TZID=America/New_York:20260707T200000\r\nSUMMARY:통화\r\n"))
        << none << QStringList{"통화 solar 2026-7-8 once alarm 0 0"} << nothing;
    // 16:00 UTC is 01:00 on the next day in a zone nine hours ahead.
    QTest::newRow("timed in UTC")
        << Calendar(Event("DTSTART:20260707T160000Z\r\nSUMMARY:회의\r\n")) << none
        << QStringList{"회의 solar 2026-7-8 once alarm 0 0"} << nothing;
    // The three days are the ones exportedDays expects for lunar 3/30. They become one record
    // dated by the first of them, and the other two count as merged.
    QTest::newRow("a lunar series: one yearly lunar record")
        << Calendar(Event("DTSTART;VALUE=DATE:20260516\r\nSUMMARY:엄마 생신\r\n")
                    + Event("DTSTART;VALUE=DATE:20270505\r\nSUMMARY:엄마 생신\r\n")
                    + Event("DTSTART;VALUE=DATE:20280424\r\nSUMMARY:엄마 생신\r\n"))
        << none << QStringList{"엄마 생신 lunar 2026-3-30 yearly alarm 0 0"} << QStringList{"merged 2"};
    // 2025 has a leap sixth month and 2026 does not, so the second event falls on the 10th of the
    // ordinary one. The pair fits only a leap-month record.
    QTest::newRow("a leap-month series")
        << Calendar(Event("DTSTART;VALUE=DATE:20250803\r\nSUMMARY:윤달\r\n")
                    + Event("DTSTART;VALUE=DATE:20260723\r\nSUMMARY:윤달\r\n"))
        << none << QStringList{"윤달 lunar leap 2025-6-10 yearly alarm 0 0"} << QStringList{"merged 1"};
    // The same solar day in two years is two different lunar days, and equal titles alone are not
    // enough to join events.
    QTest::newRow("same title, no one lunar date: single records")
        << Calendar(Event("DTSTART;VALUE=DATE:20260516\r\nSUMMARY:치과\r\n")
                    + Event("DTSTART;VALUE=DATE:20270516\r\nSUMMARY:치과\r\n"))
        << none
        << QStringList{"치과 solar 2026-5-16 once alarm 0 0", "치과 solar 2027-5-16 once alarm 0 0"}
        << nothing;
    QTest::newRow("RSCALE=DANGI")
        << Calendar(Event("DTSTART;VALUE=DATE:20260516\r\n"
                          "RRULE:RSCALE=DANGI;FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=30;SKIP=BACKWARD\r\n"
                          "SUMMARY:제사\r\n"))
        << none << QStringList{"제사 lunar 2026-3-30 yearly alarm 0 0"} << nothing;
    // Two days and 15 hours before the start of 5/8 is 5/5 at 09:00. That has passed for 2026 by
    // TODAY, so the alarm's date is in 2027. The one-off's alarm, 9 hours 30 minutes into its day,
    // keeps its own date.
    QTest::newRow("alarms that map")
        << Calendar(Event("DTSTART;VALUE=DATE:19900508\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:생일\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P2DT15H\r\nEND:VALARM\r\n")
                    + Event("DTSTART;VALUE=DATE:20260707\r\nSUMMARY:마감\r\n"
                            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=START:PT9H30M\r\n"
                            "END:VALARM\r\n"))
        << none
        << QStringList{"생일 solar 1990-5-8 yearly alarm 20270505 900",
                       "마감 solar 2026-7-7 once alarm 20260707 930"}
        << nothing;
    // Only the alarm is lost: the record is still taken, with its alarm off, and the loss is
    // counted.
    QTest::newRow("an alarm after a yearly day does not map")
        << Calendar(Event("DTSTART;VALUE=DATE:19900508\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:생일\r\n"
                          "BEGIN:VALARM\r\nTRIGGER:P1DT9H\r\nEND:VALARM\r\n"))
        << none << QStringList{"생일 solar 1990-5-8 yearly alarm 0 0"} << QStringList{"alarm unmapped 1"};
    QTest::newRow("rules no record repeats so: skipped")
        << Calendar(Event("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:운동\r\n")
                    + Event("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\n"
                            "SUMMARY:격년\r\n"))
        << none << QStringList{} << QStringList{"weekly 1", "other rule 1"};
    // The UIDs differ, but title and day are the same, so the second event counts as held by the
    // record the first one made.
    QTest::newRow("duplicates in the file")
        << Calendar(Event("DTSTART;VALUE=DATE:20260707\r\nSUMMARY:졸업\r\nUID:a\r\n")
                    + Event("DTSTART;VALUE=DATE:20260707\r\nSUMMARY:졸업\r\nUID:b\r\n"))
        << none << QStringList{"졸업 solar 2026-7-7 once alarm 0 0"} << QStringList{"held 1"};
    DDayItem held = Solar("결혼기념일", 2010, 5, 8);
    held.uid = QUuid(QStringLiteral("00000000-0000-4000-8000-000000000004"));
    // The uid before "-yearly" is that of the held record, and it decides even though the title no
    // longer matches.
    QTest::newRow("held: by uid, though renamed")
        << Calendar(Event("DTSTART;VALUE=DATE:20100508\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:옛 이름\r\n"
                          "UID:00000000-0000-4000-8000-000000000004-yearly\r\n"))
        << std::vector<DDayItem>{held} << QStringList{} << QStringList{"held 1"};
    // Without a UID, title and yearly day decide; the start years 2019 and 2010 may differ.
    QTest::newRow("held: by title and dates")
        << Calendar(Event("DTSTART;VALUE=DATE:20190508\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:결혼기념일\r\n"))
        << std::vector<DDayItem>{held} << QStringList{} << QStringList{"held 1"};

    // The rule was over before TODAY, so a yearly record would go on counting to days that no
    // longer come. Its last day before the end of 2019 is kept as a one-off.
    QTest::newRow("ended by UNTIL: its last day, once")
        << Calendar(Event("DTSTART;VALUE=DATE:19900508\r\nRRULE:FREQ=YEARLY;UNTIL=20191231\r\n"
                          "SUMMARY:옛 행사\r\n"))
        << none << QStringList{"옛 행사 solar 2019-5-8 once alarm 0 0"} << nothing;
    // Counting the start as the first, three times from 2010 ends in 2012.
    QTest::newRow("ended by COUNT")
        << Calendar(Event("DTSTART;VALUE=DATE:20100508\r\nRRULE:FREQ=YEARLY;COUNT=3\r\nSUMMARY:세 번\r\n"))
        << none << QStringList{"세 번 solar 2012-5-8 once alarm 0 0"} << nothing;
    // Thirty times from 2010 runs until 2039, and the second rule until 2040, both after TODAY. A
    // record cannot hold an end, so each is taken as yearly and its end is counted as lost.
    QTest::newRow("an end still to come: yearly, and said")
        << Calendar(Event("DTSTART;VALUE=DATE:20100508\r\nRRULE:FREQ=YEARLY;COUNT=30\r\nSUMMARY:서른 번\r\n")
                    + Event("DTSTART;VALUE=DATE:20100509\r\nRRULE:FREQ=YEARLY;UNTIL=20401231T000000Z\r\n"
                            "SUMMARY:2040년까지\r\n"))
        << none
        << QStringList{"서른 번 solar 2010-5-8 yearly alarm 0 0", "2040년까지 solar 2010-5-9 yearly alarm 0 0"}
        << QStringList{"ongoing end 2"};
    QTest::newRow("BYMONTH of two months: a record for each")
        << Calendar(Event("DTSTART;VALUE=DATE:20260315\r\nRRULE:FREQ=YEARLY;BYMONTH=3,9\r\nSUMMARY:반기\r\n"))
        << none << QStringList{"반기 solar 2026-3-15 yearly alarm 0 0", "반기 solar 2026-9-15 yearly alarm 0 0"}
        << nothing;
    // The first 15 January on or after the start of 10 March 2026 is in 2027, which becomes the
    // record's year.
    QTest::newRow("the rule's day, not the start's")
        << Calendar(Event("DTSTART;VALUE=DATE:20260310\r\nRRULE:FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=15\r\n"
                          "SUMMARY:정월 보름\r\n"))
        << none << QStringList{"정월 보름 solar 2027-1-15 yearly alarm 0 0"} << nothing;
    // Eight events and eight losses, each event counted once. Both multi-day cases are here: an
    // all-day event whose exclusive end is six days on, and a timed one that begins at 22:00 and
    // lasts four hours, past midnight.
    QTest::newRow("what no record holds: skipped and counted")
        << Calendar(Event("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:운동\r\n")
                    + Event("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:월세\r\n")
                    + Event("DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=DAILY\r\nSUMMARY:약\r\n")
                    + Event("DTSTART;VALUE=DATE:20260701\r\nDTEND;VALUE=DATE:20260707\r\nSUMMARY:휴가\r\n")
                    + Event("DTSTART:20260701T220000\r\nDURATION:PT4H\r\nSUMMARY:야간\r\n")
                    + Event("DTSTART;VALUE=DATE:20260708\r\nRECURRENCE-ID;VALUE=DATE:20260707\r\n"
                            "SUMMARY:옮긴 날\r\n")
                    + Event("SUMMARY:날짜 없음\r\n") + Event("DTSTART;VALUE=DATE:20260707\r\n"))
        << none << QStringList{}
        << QStringList{"weekly 1", "monthly 1", "daily 1", "multi-day 2", "override 1", "no date 1", "no title 1"};
    // The first category and the first alarm are kept. One day before 5/8 is 5/7 at midnight, so
    // the alarm's time is 0, and its next date after TODAY is in 2027.
    QTest::newRow("what a record holds in part: taken and counted")
        << Calendar(Event("DTSTART;VALUE=DATE:19900508\r\nRRULE:FREQ=YEARLY\r\nEXDATE;VALUE=DATE:20200508\r\n"
                          "RDATE;VALUE=DATE:20200601\r\nSUMMARY:생일\r\nCATEGORIES:가족,친구\r\n"
                          "BEGIN:VALARM\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"
                          "BEGIN:VALARM\r\nTRIGGER:-P7D\r\nEND:VALARM\r\n"))
        << none << QStringList{"생일 solar 1990-5-8 yearly alarm 20270507 0"}
        << QStringList{"except dates 1", "extra dates 1", "extra categories 1", "extra alarms 1"};
    QTest::newRow("two calendars in one file: both read")
        << Calendar(Event("DTSTART;VALUE=DATE:20260707\r\nSUMMARY:졸업\r\n"))
               + Calendar(Event("DTSTART;VALUE=DATE:20260808\r\nSUMMARY:입학\r\n"))
        << none << QStringList{"졸업 solar 2026-7-7 once alarm 0 0", "입학 solar 2026-8-8 once alarm 0 0"}
        << nothing;
    // Lunar 1/1 falls on 2027-02-07, so the one-off and the yearly event on that day are both held
    // already. The event one day later matches no day of the held record and is added.
    DDayItem seollal = Lunar("설날", 0, 1, 1);
    seollal.uid = QUuid::createUuid();
    QTest::newRow("held: the day a held lunar record of the title falls on")
        << Calendar(Event("DTSTART;VALUE=DATE:20270207\r\nSUMMARY:설날\r\n")
                    + Event("DTSTART;VALUE=DATE:20270207\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:설날\r\n")
                    + Event("DTSTART;VALUE=DATE:20270208\r\nSUMMARY:설날\r\n"))
        << std::vector<DDayItem>{seollal} << QStringList{"설날 solar 2027-2-8 once alarm 0 0"}
        << QStringList{"held 2"};
}

void TestICalendar::import()
{
    QFETCH(QByteArray, text);
    QFETCH(std::vector<DDayItem>, held);
    QFETCH(QStringList, records);
    QFETCH(QStringList, counts);

    // The error is compared before anything else, so a refused text shows its reason and not just
    // an empty list of records.
    const ICalendarImport read = ReadICalendar(text, Counter(), held, TODAY);
    QCOMPARE(read.error, QString());
    QStringList described;
    for (const DDayItem& record : read.records) {
        described << Described(record);
        QVERIFY(!record.uid.isNull());
    }
    QCOMPARE(described, records);
    QCOMPARE(Counts(read), counts);
    // Skipped: the held and those no record holds, nothing else.
    int cannot = 0;
    // Kinds below FIRST_PARTLY_LOSS mean that the whole event was dropped; from there on the
    // record was taken and only a part was lost. Merged events went into a record, so they do not
    // count as skipped either.
    for (int k = 0; k < int(FIRST_PARTLY_LOSS); ++k)
        cannot += read.losses[size_t(k)];
    QCOMPARE(read.skipped, read.held + cannot);
}

void TestICalendar::importRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const QByteArray event = Event("DTSTART;VALUE=DATE:20260707\r\nSUMMARY:졸업\r\n");
    QTest::newRow("empty") << QByteArray() << "not an iCalendar file";
    QTest::newRow("not iCalendar") << QByteArray("<?xml version=\"1.0\"?><WENDALY/>")
                                   << "not an iCalendar file";
    QTest::newRow("a line without a colon") << Calendar(event + "SUMMARY 졸업\r\n")
                                            << "line 8 is broken";
    QTest::newRow("cut off") << HEAD + event << "ends before END:VCALENDAR";
    QTest::newRow("an end of what is not open") << Calendar("END:VEVENT\r\n")
                                                << "line 4 ends a component";
    QTest::newRow("not UTF-8") << Calendar(Event("SUMMARY:\xff\xfe\r\n")) << "line 5 is not UTF-8";
    // In UTF-8 the byte E9 opens a three-byte character, so the rest would have to come from the
    // line ending. The bad byte must be reported for its own line.
    QTest::newRow("a Latin-1 byte at a line's end")
        << Calendar(Event("SUMMARY:caf\xE9\r\n")) << "line 5 is not UTF-8";
    QTest::newRow("after the end") << Calendar(event) + "BEGIN:VEVENT\r\n" << "is broken";
    QByteArray huge = Calendar(event);
    // The filling alone is as long as the limit, so together with the calendar around it the text
    // is sure to exceed it.
    huge.insert(HEAD.size(), QByteArray(ICALENDAR_MAX_BYTES, 'X'));
    QTest::newRow("too large") << huge << "larger than 16 MiB";
}

void TestICalendar::importRefusesBadInput()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const ICalendarImport read = ReadICalendar(text, Counter(), {}, TODAY);
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
    // An error refuses the whole text: records read before the broken line are not handed out.
    QVERIFY(read.records.empty());
}

// What is exported and imported again into the same records adds nothing; into an empty
// store it gives back every yearly record.
void TestICalendar::reimportAddsNothing()
{
    // One record of each of four sorts: a yearly rule, a lunar series, a leap-month series and a
    // past one-off. The uids are set first, since the events are named after them.
    std::vector<DDayItem> records = {Solar("결혼기념일", 2010, 5, 8), Lunar("엄마 생신", 1960, 3, 30),
                                     Lunar("윤달", 1990, 5, 10, true), Solar("졸업", 2020, 7, 7, false)};
    for (DDayItem& r : records)
        r.uid = QUuid::createUuid();
    const QByteArray text = WriteICalendar(records, Counter(), {NOW, 10, false});
    QCOMPARE(ReadICalendar(text, Counter(), records, TODAY).records.size(), size_t(0));

    // The second import knows no records, so it has to rebuild them from the text alone. They are
    // compared by index, so they must also come back in the order they were written.
    const ICalendarImport fresh = ReadICalendar(text, Counter(), {}, TODAY);
    QCOMPARE(fresh.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const DDayItem& r = fresh.records[i];
        QCOMPARE(r.uid, records[i].uid);
        QCOMPARE(r.title, records[i].title);
        QCOMPARE(r.lunar, records[i].lunar);
        QCOMPARE(r.leap, records[i].leap);
        QCOMPARE(r.month, records[i].month);
        QCOMPARE(r.day, records[i].day);
        QCOMPARE(DayCounter::Recurs(r), DayCounter::Recurs(records[i]));
    }
    // And once more, with what came in: nothing new.
    QCOMPARE(ReadICalendar(text, Counter(), fresh.records, TODAY).records.size(), size_t(0));
}

// Each pair differs in its day alone, and the rows cover the different ways a record is written:
// series, milestones, one-off and yearly rule.
void TestICalendar::uidsSurviveACorrection_data()
{
    QTest::addColumn<DDayItem>("before");
    QTest::addColumn<DDayItem>("after");

    QTest::newRow("lunar 3/30 to 3/29") << Lunar("엄마 생신", 1960, 3, 30) << Lunar("엄마 생신", 1960, 3, 29);
    QTest::newRow("leap 6/10 to 6/11") << Lunar("윤달", 1990, 6, 10, true) << Lunar("윤달", 1990, 6, 11, true);
    QTest::newRow("2/29 to 2/30") << Solar("윤일", 2000, 2, 29) << Solar("윤일", 2000, 2, 30);
    QTest::newRow("milestones from another first day")
        << Counted(Solar("사귄 날", 2026, 1, 1), CountMode::Milestone)
        << Counted(Solar("사귄 날", 2026, 1, 2), CountMode::Milestone);
    QTest::newRow("one-off a day later") << Solar("마감", 2026, 7, 7, false) << Solar("마감", 2026, 7, 8, false);
    QTest::newRow("yearly a day later") << Solar("결혼기념일", 2010, 5, 8) << Solar("결혼기념일", 2010, 5, 9);
}

// A corrected day updates the events a calendar holds instead of leaving them beside new ones.
void TestICalendar::uidsSurviveACorrection()
{
    QFETCH(DDayItem, before);
    QFETCH(DDayItem, after);
    // One uid for both, as when a saved record is corrected in place. With two uids the names
    // would differ whatever the day.
    before.uid = after.uid = QUuid(QStringLiteral("00000000-0000-4000-8000-000000000005"));
    const auto uids = [](const DDayItem& record) {
        QStringList names;
        for (const auto& event : Events(WriteICalendar({record}, Counter(), {NOW, 10, false})))
            names << event.value(QStringLiteral("UID"));
        return names;
    };
    // Two empty lists would be equal too, so there must be names to compare. The order counts: the
    // event in a given place must keep its name although its date has moved, so a UID cannot be
    // made from the date.
    QVERIFY(!uids(before).isEmpty());
    QCOMPARE(uids(after), uids(before));
}

// Goes beyond what dates alone can show, with count modes, a switched-off repeat, a lunar date's
// original year and an alarm's first year, all of which must come through the text.
void TestICalendar::roundTrip_data()
{
    QTest::addColumn<DDayItem>("record");

    QTest::newRow("solar yearly") << Solar("결혼기념일", 2010, 5, 8);
    QTest::newRow("solar yearly, no year") << Solar("성탄절", 0, 12, 25);
    QTest::newRow("2/29") << Solar("윤일", 2000, 2, 29);
    QTest::newRow("one-time") << Solar("졸업", 2020, 7, 7, false);
    QTest::newRow("count up") << Counted(Solar("입사", 2020, 3, 1), CountMode::Up);
    QTest::newRow("lunar count up") << Counted(Lunar("첫날", 1990, 3, 1), CountMode::Up);
    QTest::newRow("milestones") << Counted(Solar("연애", 2025, 11, 3), CountMode::Milestone);
    QTest::newRow("lunar") << Lunar("아빠 생신", 1955, 8, 15);
    // A lunar record with `repeat` off must not come back with it on.
    QTest::newRow("lunar, repeat box off") << [] {
        DDayItem r = Lunar("제사", 0, 10, 2);
        r.repeat = false;
        return r;
    }();
    QTest::newRow("lunar 30th") << Lunar("엄마 생신", 1960, 3, 30);
    QTest::newRow("leap month") << Lunar("윤달", 1990, 6, 10, true);
    QTest::newRow("leap 30th") << Lunar("윤달 그믐", 1990, 6, 30, true);
    // The record's own leap month does not occur in the exported years, so the days written cannot
    // show that it was a leap one; the reader must learn it some other way.
    QTest::newRow("leap month none of the years written has") << Lunar("윤정월", 1900, 1, 15, true);
    QTest::newRow("yearly alarm 3 days before") << Alarmed(Solar("결혼기념일", 2010, 5, 8), 20270505, 900);
    // The first ring is in 2029, and coming back with the next possible year instead would make
    // the alarm ring too early.
    QTest::newRow("yearly alarm from a later year") << Alarmed(Solar("결혼기념일", 2010, 5, 8), 20290505, 900);
    QTest::newRow("lunar alarm on the day") << Alarmed(Lunar("제사", 0, 3, 30), 20260516, 1830);
    QTest::newRow("milestone alarm") << Alarmed(Counted(Solar("사귄 날", 2026, 1, 1), CountMode::Milestone), 20260701, 900);
    QTest::newRow("one-off alarm a day after") << Alarmed(Solar("마감", 2026, 7, 7, false), 20260708, 1830);
    QTest::newRow("texts that need escapes") << [] {
        DDayItem r = Solar("엄마, 아빠; \\결혼\\", 1985, 4, 1);
        r.memo = QStringLiteral("꽃, 케이크;\n저녁 \\ 7시,\n끝");
        r.type = QStringLiteral("가족,친척");
        return r;
    }();
    QTest::newRow("no category, no memo") << [] {
        DDayItem r = Solar("혼자", 2001, 1, 1);
        r.type.clear();
        return r;
    }();
}

// What is exported comes back, imported into an empty store, as the very same record.
void TestICalendar::roundTrip()
{
    QFETCH(DDayItem, record);
    record.uid = QUuid::createUuid();
    // Ten years from NOW, without the lunar rule, and with names for milestones, so the reader
    // also has to deal with titles that carry such an addition.
    ICalendarExport options(NOW, 10, false);
    options.milestoneName = MilestoneWords;
    const ICalendarImport read =
        ReadICalendar(WriteICalendar({record}, Counter(), options), Counter(), {}, TODAY);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.records.size(), size_t(1));
    QVERIFY2(SameStored(read.records[0], record),
             qPrintable(Described(read.records[0]) + QStringLiteral(" for ") + Described(record)));
    // Checked on its own as well, since the uid is what ties the record to its events on a later
    // export.
    QCOMPARE(read.records[0].uid, record.uid);
    QCOMPARE(read.skipped, 0);
}

// A milestone's event says which milestone it is; the record comes back with its own title.
void TestICalendar::milestonesNamed()
{
    DDayItem record = Counted(Solar("연애", 2026, 1, 1), CountMode::Milestone);
    record.uid = QUuid::createUuid();
    ICalendarExport options(NOW, 2, false);
    options.milestoneName = MilestoneWords;
    const QByteArray text = WriteICalendar({record}, Counter(), options);
    // Keyed by start date, so that single milestones can be looked up whatever the order of the
    // events.
    QHash<QString, QString> summaries;
    for (const auto& event : Events(text))
        summaries.insert(event.value(QStringLiteral("DTSTART")), event.value(QStringLiteral("SUMMARY")));
    QCOMPARE(summaries.value(QStringLiteral("20260410")), QStringLiteral("연애 (100일)"));
    QCOMPARE(summaries.value(QStringLiteral("20270101")), QStringLiteral("연애 (1주년)"));
    // The reader has to take the addition in brackets off again; with it left on, each milestone
    // would carry a different title.
    QCOMPARE(ReadICalendar(text, Counter(), {}, TODAY).records.at(0).title, record.title);
}


// Supplies main() with a QCoreApplication and no GUI. The .moc file has to be included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_icalendar.moc"
