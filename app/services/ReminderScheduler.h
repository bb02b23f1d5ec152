// Rings the alarms of the store on time: one single-shot timer to the next due ring (none when
// nothing is due, so an idle program never wakes), the rings that fell while the program was
// not running or the machine slept at start and resume (once each, marked missed), and a log
// of what has rung so that nothing rings twice across restarts.
#pragma once

#include "Notifier.h"
#include "Reminders.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class CReminderLog;

class CReminderScheduler : public QObject
{
    Q_OBJECT

public:
    // The records of the store that may ring (every one whose alarm is on, of any category).
    using Records = std::function<std::vector<DDayItem>()>;
    // The local date and time; tests move it.
    using Clock = std::function<QDateTime()>;

    // More rings due at once than this are shown as this many notes, the last summing up
    // the rest.
    static constexpr int MAX_NOTES_AT_ONCE = 5;
    // The timer is set at most this far ahead and then looks again: it counts on a clock that
    // stops while the machine sleeps, and a wall clock may be changed meanwhile.
    static constexpr qint64 MAX_WAIT_MS = 24 * 3600 * 1000;

    // `notifier`, `log` and `counter` (the store's counting rule) must outlive the scheduler.
    // An empty clock is the local time. Nothing rings before Start().
    CReminderScheduler(IReminderNotifier& notifier, CReminderLog& log, const DayCounter& counter,
                       Records records, Clock clock = {}, QObject* parent = nullptr);
    // Keeps when it last looked, if that was not written yet.
    ~CReminderScheduler() override;

    // Reads the log, rings what fell due since the program last looked (within the last
    // MISSED_DAYS days; missed ones marked), and arms the timer.
    void Start();
    // After an edit, a reload, a change of date: rings what the timer should already have
    // rung, takes the records as they are now and arms the timer for the next ring. A ring
    // that an edit puts in the past does not ring.
    void Rearm();
    // Rings what the timer should already have rung (it stands still while the machine
    // sleeps) and arms it again; nothing at all when its time has not come, so that it may be
    // called at every look at the panel.
    void CatchUp();
    // Rings everything due since the program last looked, marked missed when late; then arms.
    void CheckMissed();

    // When the timer is set to ring next; nothing when no alarm lies ahead.
    std::optional<QDateTime> NextDue() const { return armedFor; }
    const QTimer& Timer() const { return timer; }

public slots:
    // The machine woke up or the wall clock jumped.
    void OnResumed();
    // The timer's end; public so tests with a moved clock can call it.
    void OnTimer();

private:
    void RingDue(const QDateTime& now, const std::vector<DDayItem>& records);
    void ArmNext(const QDateTime& now, const std::vector<DDayItem>& records);
    void SaveLog();

    IReminderNotifier& notifier;
    CReminderLog& log;
    const DayCounter& counter;
    Records records;
    Clock clock;
    bool logBehind = false; // the log's last look is later than the one written
    QTimer timer;
    std::optional<QDateTime> armedFor;
    bool started = false;
};

// The note a ring is shown as, with its days left counted on `today`.
ReminderNote NoteFor(const Reminder& reminder, const QDate& today);
