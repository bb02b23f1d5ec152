/*
 * Drives the reminder scheduler with a clock set by hand and collects the notes it shows, to check
 * when a reminder rings, when it counts as missed and when it stays silent. The tests change the
 * records and the clock, then call the scheduler's entry points directly; one lets the real timer
 * fire instead. A restart of the program is played by destroying the scheduler and building
 * another, with a new log object, on the same folder. What was rung and when the program last
 * looked must therefore pass through the files there, while the collected notes run on across the
 * restarts.
 */
#include "DataMgr.h"
#include "ReminderLog.h"
#include "ReminderScheduler.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Belongs to the fixture and not to a scheduler, so its notes add up over restarts: a count that
// stays at 1 after a second start proves that nothing rang again.
struct FakeNotifier : IReminderNotifier
{
    void Show(const ReminderNote& note) override { notes.push_back(note); }
    std::vector<ReminderNote> notes;
};

// Builds a record with its alarm on. The alarm date is written as yyyymmdd and the time as hhmm in
// plain decimal, so 20260505 with 930 means 5 May 2026 at 09:30, and the default 900 is 09:00.
DDayItem Record(const QString& title, int year, int month, int day, bool repeat, qint32 alarmDate,
                qint32 alarmTime = 900)
{
    DDayItem item;
    item.title = title;
    item.type = QStringLiteral("생일");
    item.year = quint16(year);
    item.month = quint16(month);
    item.day = quint16(day);
    item.repeat = repeat;
    item.alarm = true;
    item.alarmDate = alarmDate;
    item.alarmTime = alarmTime;
    return item;
}

QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Rings once, on 5 May at 09:30, three days before its day.
const DDayItem ONE_OFF = Record(QStringLiteral("계약 만료"), 2026, 5, 8, false, 20260505, 930);
// The alarm date also fixes the distance to the day: 17 January is three days before the 20th, so
// the ring comes back on 17 January at 09:00 in later years.
const DDayItem YEARLY = Record(QStringLiteral("엄마 생신"), 1960, 1, 20, true, 20260117);

} // namespace

// Qt Test calls init() before each test function on this one object, so the fields are shared by
// all tests and whatever init() does not reset carries over. The clock is such a field: a test
// sets it before it starts a scheduler.
class TestReminderScheduler : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void oneOffRingsOnTime();
    void nothingBeforeItsTime();
    void yearlyRingsAgainAYearLater();
    void missedRingsOnceAtNextStart();
    void neverTwiceAcrossRestarts();
    void remindersOfOneRecordInOneMinuteBothRing();
    void missedOtherReminderRingsOnce();
    void olderThanSevenDaysIsLetGo();
    void editIntoThePastDoesNotRing();
    void lateWakeRingsMissed_data();
    void lateWakeRingsMissed();
    void clockSetBackDoesNotRingTwice();
    void noAlarmNoTimer();
    void manyAtOnceAreSummedUp();
    void theTimerReallyFires();
    void aLateNoteNamesTheMilestoneItWasFor();
    void writesOnlyWhatRang();

private:
    // A scheduler on the fixture's records, clock, notifier and log folder.
    std::unique_ptr<CReminderScheduler> Make();

    std::unique_ptr<QTemporaryDir> dir;
    DayCounter counter;
    // Schedulers read this list and the clock below through callbacks, so a test changes them in
    // place and the running scheduler sees the change at its next call.
    std::vector<DDayItem> records;
    QDateTime now;
    FakeNotifier notifier;
    // Replaced by Make(); a test that looks into it sees the log of the latest start.
    std::unique_ptr<CReminderLog> log;
};

// A fresh folder gives each test an empty log; rings recorded by one test would otherwise silence
// the same records in the next.
void TestReminderScheduler::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    records.clear();
    notifier.notes.clear();
    log.reset();
}

// Replacing the log destroys the one an earlier scheduler still refers to, so that scheduler must
// be gone before this is called again. The tests reset it first, or use a temporary as in
// Make()->Start(), which ends with the statement.
std::unique_ptr<CReminderScheduler> TestReminderScheduler::Make()
{
    // A new log object each time, as a new start of the program has.
    log = std::make_unique<CReminderLog>(dir->filePath(QStringLiteral("data")),
                                         dir->filePath(QStringLiteral("state")));
    // The return type is spelled out because a lambda would otherwise return a copy of the list,
    // and the scheduler would be handed a reference to a temporary.
    return std::make_unique<CReminderScheduler>(
        notifier, *log, counter, [this]() -> const std::vector<DDayItem>& { return records; },
        [this] { return now; });
}

void TestReminderScheduler::oneOffRingsOnTime()
{
    records = {ONE_OFF};
    now = At(2026, 5, 5, 8, 0);
    auto scheduler = Make();
    scheduler->Start();
    QVERIFY(notifier.notes.empty());
    // An empty result turns into an invalid date here, so a missing ring fails the comparison
    // instead of reading an empty optional.
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 5, 5, 9, 30));
    QVERIFY(scheduler->Timer().isActive());
    QVERIFY(scheduler->Timer().isSingleShot());
    QCOMPARE(scheduler->Timer().interval(), 90 * 60 * 1000);

    // Five milliseconds late, as a real timer may be, still counts as on time. The event loop does
    // not run here, so the timer's handler is called by hand.
    now = At(2026, 5, 5, 9, 30, 0, 5);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));
    const ReminderNote& note = notifier.notes[0];
    QCOMPARE(note.summary, QStringLiteral("계약 만료"));
    QCOMPARE(note.body, QStringLiteral("생일 · 5/8 · 3 일"));
    QVERIFY(!note.missed);
    QCOMPARE(note.record.title, ONE_OFF.title);
    // The key is made from the time the ring was due, not from the moment it was shown; with the 5
    // ms in it, a later start could not recognise the ring.
    QCOMPARE(note.key, ReminderKey(ONE_OFF, At(2026, 5, 5, 9, 30)));
    // Nothing lies ahead: no timer at all.
    QVERIFY(!scheduler->NextDue());
    QVERIFY(!scheduler->Timer().isActive());
}

void TestReminderScheduler::nothingBeforeItsTime()
{
    records = {ONE_OFF};
    now = At(2026, 5, 5, 9, 0);
    auto scheduler = Make();
    scheduler->Start();
    now = At(2026, 5, 5, 9, 29, 59); // a timer that ended a second early
    scheduler->OnTimer();
    QVERIFY(notifier.notes.empty());
    QVERIFY(scheduler->Timer().isActive());
    // From 09:29:59 to 09:30:00 is 1000 ms: an early timer is armed again for the rest of the wait
    // and the ring is neither given early nor lost.
    QCOMPARE(scheduler->Timer().interval(), 1000);
    scheduler->Rearm();
    QVERIFY(notifier.notes.empty());
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 5, 5, 9, 30));
}

void TestReminderScheduler::yearlyRingsAgainAYearLater()
{
    records = {YEARLY};
    now = At(2026, 1, 17, 8, 59, 59);
    auto scheduler = Make();
    scheduler->Start();
    now = At(2026, 1, 17, 9, 0);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QCOMPARE(notifier.notes[0].body, QStringLiteral("생일 · 1/20 · 3 일"));
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2027, 1, 17, 9, 0));
    // A wait of a year is taken a day at a time.
    QCOMPARE(qint64(scheduler->Timer().interval()), CReminderScheduler::MAX_WAIT_MS);

    // One of the daily wake-ups within the long wait: it must pass without a note.
    now = At(2026, 1, 18, 9, 0);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));
    now = At(2027, 1, 17, 9, 0, 1);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(2));
    QCOMPARE(notifier.notes[1].body, QStringLiteral("생일 · 1/20 · 3 일"));
    QVERIFY(!notifier.notes[1].missed);
    // The same record rings under a different key each year; with one key for both, the log would
    // hold back the ring of 2027 as already given.
    QVERIFY(notifier.notes[1].key != notifier.notes[0].key);
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2028, 1, 17, 9, 0));
}

void TestReminderScheduler::missedRingsOnceAtNextStart()
{
    records = {YEARLY};
    now = At(2026, 1, 16, 20, 0);
    Make()->Start(); // ran the evening before, then the machine was off

    now = At(2026, 1, 19, 10, 0);
    auto scheduler = Make();
    scheduler->Start();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QVERIFY(notifier.notes[0].missed);
    // The first line gives the time the ring was due, but the days are counted from the current
    // date: from 19 to 20 January is 1, where the note on time said 3.
    QCOMPARE(notifier.notes[0].body,
             QStringLiteral("놓친 알림 · 1/17 09:00\n생일 · 1/20 · 1 일"));
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2027, 1, 17, 9, 0));

    scheduler.reset();
    now = At(2026, 1, 19, 10, 5);
    Make()->Start();
    QCOMPARE(notifier.notes.size(), size_t(1));
}

void TestReminderScheduler::neverTwiceAcrossRestarts()
{
    records = {ONE_OFF, YEARLY};
    now = At(2026, 5, 5, 9, 0);
    auto scheduler = Make();
    scheduler->Start();
    now = At(2026, 5, 5, 9, 30);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));
    scheduler.reset();

    // The restarts fall in the very minute of the ring, one minute later, and on the next day at
    // midnight. The ring is less than seven days old in all three, so its age cannot be what keeps
    // it silent.
    const QDateTime restarts[] = {At(2026, 5, 5, 9, 30), At(2026, 5, 5, 9, 31), At(2026, 5, 6)};
    for (const QDateTime& restart : restarts) {
        now = restart;
        auto again = Make();
        again->Start();
        again->CheckMissed();
        again->OnResumed();
        QCOMPARE(notifier.notes.size(), size_t(1));
    }
}

// This year's day and, a year ahead, next year's: two rings of one record in one minute.
void TestReminderScheduler::remindersOfOneRecordInOneMinuteBothRing()
{
    DDayItem item = Record(QStringLiteral("창립일"), 2000, 5, 1, true, 20260501);
    // A further reminder is a pair of days before and time as hhmm. The one for 1 May 2027, 365
    // days ahead, falls on 1 May 2026 at 09:00, the same minute as the alarm for this year's day.
    item.reminders = {{365, 900}};
    records = {item};
    now = At(2026, 5, 1, 8, 0);
    auto scheduler = Make();
    scheduler->Start();
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 5, 1, 9, 0));
    now = At(2026, 5, 1, 9, 0, 0, 5);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(2));
    // Record and minute are the same for both, so the key must hold more than these two, or the
    // second ring would be taken for a repeat of the first.
    QVERIFY(notifier.notes[0].key != notifier.notes[1].key);
    QVERIFY(notifier.notes[0].body != notifier.notes[1].body);
    scheduler->CheckMissed();
    scheduler.reset();
    now = At(2026, 5, 1, 9, 1);
    Make()->Start();
    QCOMPARE(notifier.notes.size(), size_t(2));
}

// A reminder after the first that fell while the program was not running rings once, missed,
// at the next start; the first, still ahead, does not ring with it.
void TestReminderScheduler::missedOtherReminderRingsOnce()
{
    DDayItem item = YEARLY; // 3 days before 1/20 at 9:00
    // Five days before 20 January at 19:00 is the evening of the 15th, between the run at 08:00
    // that day and the start on the 16th.
    item.reminders = {{5, 1900}};
    records = {item};
    now = At(2026, 1, 15, 8, 0);
    Make()->Start(); // ran that morning, then the machine was off

    now = At(2026, 1, 16, 10, 0);
    auto scheduler = Make();
    scheduler->Start();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QVERIFY(notifier.notes[0].missed);
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 1, 17, 9, 0));

    scheduler.reset();
    now = At(2026, 1, 16, 10, 5);
    Make()->Start();
    QCOMPARE(notifier.notes.size(), size_t(1));
}

void TestReminderScheduler::olderThanSevenDaysIsLetGo()
{
    records = {YEARLY};
    now = At(2026, 1, 10, 12, 0);
    Make()->Start();
    // One second more than seven days after the ring of 17 January at 09:00, so this is just
    // beyond the limit.
    now = At(2026, 1, 24, 9, 0, 1);
    auto scheduler = Make();
    scheduler->Start();
    QVERIFY(notifier.notes.empty());
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2027, 1, 17, 9, 0));
    // The last look moves on although nothing rang.
    QCOMPARE(log->LastChecked(), now);
}

void TestReminderScheduler::editIntoThePastDoesNotRing()
{
    records = {YEARLY};
    now = At(2026, 3, 2, 8, 0);
    auto scheduler = Make();
    scheduler->Start();

    // At three in the afternoon the user adds an alarm for one o'clock today, and one for four.
    now = At(2026, 3, 2, 15, 0);
    // 13:00 lies between the start at 08:00 and now, just like a ring that was slept through. The
    // gap in time alone cannot decide: Rearm() must stay silent for a ring that came in by an
    // edit, yet give one it was already waiting for, as lateWakeRingsMissed() checks.
    records.push_back(Record(QStringLiteral("점심"), 2026, 3, 2, false, 20260302, 1300));
    scheduler->Rearm();
    QVERIFY(notifier.notes.empty());
    records.push_back(Record(QStringLiteral("회의"), 2026, 3, 2, false, 20260302, 1600));
    scheduler->Rearm();
    QVERIFY(notifier.notes.empty());
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 3, 2, 16, 0));

    // Nor at the next start: the past one was never due while the program looked.
    scheduler.reset();
    now = At(2026, 3, 2, 15, 30);
    scheduler = Make();
    scheduler->Start();
    QVERIFY(notifier.notes.empty());
    now = At(2026, 3, 2, 16, 0);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QCOMPARE(notifier.notes[0].summary, QStringLiteral("회의"));
}

void TestReminderScheduler::lateWakeRingsMissed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("resume") << QStringLiteral("resume");
    QTest::newRow("a re-arm after the sleep") << QStringLiteral("rearm");
    QTest::newRow("the timer, late") << QStringLiteral("timer");
    QTest::newRow("a check for missed ones") << QStringLiteral("check");
}

// After a sleep it is not certain which call comes first, so each of the four must give the missed
// ring by itself, and the calls after it must add nothing.
void TestReminderScheduler::lateWakeRingsMissed()
{
    QFETCH(QString, how);

    records = {ONE_OFF};
    now = At(2026, 5, 5, 8, 0);
    auto scheduler = Make();
    scheduler->Start();
    now = At(2026, 5, 5, 11, 15); // slept from before 09:30 until now
    if (how == QLatin1String("resume"))
        scheduler->OnResumed();
    else if (how == QLatin1String("rearm"))
        scheduler->Rearm();
    else if (how == QLatin1String("timer"))
        scheduler->OnTimer();
    else
        scheduler->CheckMissed();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QVERIFY(notifier.notes[0].missed);
    QVERIFY(notifier.notes[0].body.startsWith(QStringLiteral("놓친 알림 · 5/5 09:30\n")));
    scheduler->OnResumed();
    scheduler->Rearm();
    QCOMPARE(notifier.notes.size(), size_t(1));
}

void TestReminderScheduler::clockSetBackDoesNotRingTwice()
{
    records = {ONE_OFF};
    now = At(2026, 5, 5, 9, 0);
    auto scheduler = Make();
    scheduler->Start();
    now = At(2026, 5, 5, 9, 30);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));

    // The clock goes back an hour: the ring lies ahead again, but it has rung.
    now = At(2026, 5, 5, 8, 30);
    scheduler->OnResumed();
    // The next due time is found from the records and the clock, so it names the 09:30 ring again;
    // what stops a second note is the log.
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 5, 5, 9, 30));
    now = At(2026, 5, 5, 9, 30);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));

    // A clock that was far ahead and is put right does not silence what comes next.
    records.push_back(Record(QStringLiteral("나중"), 2026, 5, 6, false, 20260506, 1000));
    now = At(2026, 5, 5, 9, 45);
    scheduler->Rearm();
    // Leaves the log as a run under a clock years ahead would. Taken at its word, a last look in
    // 2030 would put the ring of 6 May 2026 in the past.
    log->SetLastChecked(At(2030, 1, 1));
    QVERIFY(log->Save());
    scheduler.reset();
    scheduler = Make();
    scheduler->Start();
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 5, 6, 10, 0));
    now = At(2026, 5, 6, 10, 0);
    scheduler->OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(2));
    QCOMPARE(notifier.notes[1].summary, QStringLiteral("나중"));
}

void TestReminderScheduler::noAlarmNoTimer()
{
    DDayItem silent = YEARLY;
    // The alarm date and time stay filled in, and 17 January is still ahead of the clock, so the
    // switched-off alarm is the one reason for having no timer.
    silent.alarm = false;
    records = {silent};
    now = At(2026, 1, 1);
    auto scheduler = Make();
    scheduler->Start();
    QVERIFY(!scheduler->Timer().isActive());
    QVERIFY(!scheduler->NextDue());
    scheduler->Rearm();
    QVERIFY(!scheduler->Timer().isActive());
    QVERIFY(notifier.notes.empty());
}

void TestReminderScheduler::manyAtOnceAreSummedUp()
{
    // Twelve rings at 08:00 to 08:11 on 17 January, all missed between the two starts below.
    for (int i = 0; i < 12; ++i) {
        records.push_back(Record(QStringLiteral("기념일 %1").arg(i), 0, 1, 20, true, 20260117,
                                 800 + i));
    }
    now = At(2026, 1, 16);
    Make()->Start();
    now = At(2026, 1, 18);
    Make()->Start();
    const size_t shown = size_t(CReminderScheduler::MAX_NOTES_AT_ONCE);
    QCOMPARE(notifier.notes.size(), shown);
    for (size_t i = 0; i + 1 < shown; ++i) {
        QCOMPARE(notifier.notes[i].summary, QStringLiteral("기념일 %1").arg(i));
        QVERIFY(notifier.notes[i].missed);
    }
    // The last note shown is the summary, so one fewer than the limit are named. With a limit of
    // 5, for example, four are named and the summary speaks of 12 - 5 + 1 = 8 more.
    QCOMPARE(notifier.notes.back().body,
             QStringLiteral("알림이 %1개 더 있습니다.").arg(12 - int(shown) + 1));
    // The summary stands for several records, so it has no key of its own.
    QVERIFY(notifier.notes.back().key.isEmpty());
    // The rings that were merely counted in the summary are logged as well; otherwise the start a
    // minute later would bring them up again.
    QCOMPARE(log->RungCount(), 12);
    now = At(2026, 1, 18, 0, 1);
    Make()->Start();
    QCOMPARE(notifier.notes.size(), shown);
}

void TestReminderScheduler::theTimerReallyFires()
{
    // The clock runs from just before the alarm, at the pace of the real one.
    const QDateTime base = At(2026, 5, 5, 9, 29, 59, 700);
    QElapsedTimer elapsed;
    elapsed.start();
    records = {ONE_OFF};
    log = std::make_unique<CReminderLog>(dir->filePath(QStringLiteral("data")),
                                         dir->filePath(QStringLiteral("state")));
    // Make() is not used because its clock stands still between calls. The scheduler is declared
    // after the base time and the elapsed timer that its clock refers to, so it is destroyed
    // before them.
    CReminderScheduler scheduler(
        notifier, *log, counter, [this]() -> const std::vector<DDayItem>& { return records; },
        [&] { return base.addMSecs(elapsed.elapsed()); });
    scheduler.Start();
    QVERIFY(notifier.notes.empty());
    // Runs the event loop until the note arrives, about 300 ms from the start; the long limit is
    // for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(notifier.notes.size(), size_t(1), 10000);
    QVERIFY(!notifier.notes[0].missed);
    QVERIFY(!scheduler.Timer().isActive());
}

// A note shown days late (the machine was off) is for the milestone that passed, not the
// one the record counts to now.
void TestReminderScheduler::aLateNoteNamesTheMilestoneItWasFor()
{
    DDayItem together = Record(QStringLiteral("우리"), 2026, 1, 1, true, 20260407);
    together.type = QStringLiteral("연애");
    together.count = CountMode::Milestone; // 3 days before 100일 (4/10), 200일 (7/19)…
    records = {together};
    // Supplies a counter whose today follows the test's clock. It is declared before the
    // schedulers that use the counter, so it outlives them.
    const CDataMgr store(dir->filePath(QStringLiteral("none.txt")),
                         dir->filePath(QStringLiteral("unused.xml")), [this] { return now.date(); });
    const auto make = [&] {
        log = std::make_unique<CReminderLog>(dir->filePath(QStringLiteral("data")),
                                             dir->filePath(QStringLiteral("state")));
        return std::make_unique<CReminderScheduler>(
            notifier, *log, store.Counter(),
            [this]() -> const std::vector<DDayItem>& { return records; }, [this] { return now; });
    };
    now = At(2026, 7, 15, 20, 0);
    make()->Start();
    QVERIFY(notifier.notes.empty());

    now = At(2026, 7, 20, 10, 0);
    make()->Start();
    QCOMPARE(notifier.notes.size(), size_t(1));
    // The ring of 16 July belongs to the 200th day, 19 July, counting 1 January as day one. On 20
    // July that day is one day past, hence D+1, and the note must not move on to the next
    // milestone.
    QCOMPARE(notifier.notes[0].body,
             QStringLiteral("놓친 알림 · 7/16 09:00\n연애 · 7/19 · 200일 D+1"));
}

// Looking at the panel, editing and re-arming write nothing; a ring does, and so does the
// end of a run whose last look was not written yet.
void TestReminderScheduler::writesOnlyWhatRang()
{
    records = {ONE_OFF};
    now = At(2026, 5, 5, 8, 0);
    auto scheduler = Make();
    scheduler->Start();
    // Every write replaces the file: a new inode.
    const auto written = [this] {
        // The word struct is needed because a function of the same name hides the type. A file
        // that does not exist gives -1, so its first appearance counts as a write too.
        struct stat file {};
        return ::stat(QFile::encodeName(log->FilePath()).constData(), &file) == 0
                   ? qint64(file.st_ino)
                   : -1;
    };
    const qint64 atStart = written();
    for (int minute = 1; minute <= 30; ++minute) {
        now = At(2026, 5, 5, 8, minute);
        scheduler->CatchUp();
        if (minute % 10 == 0)
            scheduler->Rearm();
    }
    // Thirty looks, a minute apart, and three re-arms left the file alone.
    QCOMPARE(written(), atStart);
    QCOMPARE(scheduler->NextDue().value_or(QDateTime()), At(2026, 5, 5, 9, 30));

    // A late look catches up with the ring the timer missed, and writes it.
    now = At(2026, 5, 5, 9, 31);
    scheduler->CatchUp();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QVERIFY(written() != atStart);
    QVERIFY(!scheduler->NextDue());

    // An edit after it moves the last look on; the end of the run keeps it.
    now = At(2026, 5, 5, 12, 0);
    scheduler->Rearm();
    scheduler.reset();
    // A second log object reads the file itself, so the time compared is what was saved and not
    // what the first one still holds in memory.
    CReminderLog reread(dir->filePath(QStringLiteral("data")), dir->filePath(QStringLiteral("state")));
    reread.Load();
    QCOMPARE(reread.LastChecked(), At(2026, 5, 5, 12, 0));
}

// Starts the tests without a GUI but with an application object, which the timers need for their
// event loop.
QTEST_GUILESS_MAIN(TestReminderScheduler)
#include "tst_reminderscheduler.moc"
