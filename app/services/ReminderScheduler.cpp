#include "ReminderScheduler.h"

#include "DayText.h"
#include "ReminderLog.h"

#include <QGuiApplication>
#include <QSet>

#include <algorithm>

namespace {

constexpr int MAX_SUMMARY = 200;

QString SummaryOf(const DDayItem& record)
{
    const QString title = record.title.trimmed().section(QLatin1Char('\n'), 0, 0);
    if (title.isEmpty())
        return QGuiApplication::applicationDisplayName();
    return title.size() <= MAX_SUMMARY ? title : title.left(MAX_SUMMARY) + QStringLiteral("…");
}

} // namespace

ReminderNote NoteFor(const Reminder& reminder, const QDate& today)
{
    ReminderNote note;
    note.key = reminder.key;
    note.summary = SummaryOf(reminder.record);
    note.body = ReminderBody(reminder, today);
    note.record = reminder.record;
    note.missed = reminder.missed;
    return note;
}

CReminderScheduler::CReminderScheduler(IReminderNotifier& notifier, CReminderLog& log,
                                       const DayCounter& counter, Records records, Clock clock,
                                       QObject* parent)
    : QObject(parent)
    , notifier(notifier)
    , log(log)
    , counter(counter)
    , records(std::move(records))
    , clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{
    timer.setSingleShot(true);
    // On time to the second: a coarse timer may be off by 5 % of a wait of hours.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &CReminderScheduler::OnTimer);
}

CReminderScheduler::~CReminderScheduler()
{
    if (logBehind)
        SaveLog();
}

void CReminderScheduler::Start()
{
    started = true;
    log.Load();
    CheckMissed();
}

void CReminderScheduler::CheckMissed()
{
    if (!started) {
        Start();
        return;
    }
    const QDateTime now = clock();
    const std::vector<DDayItem> current = records();
    RingDue(now, current);
    ArmNext(now, current);
}

void CReminderScheduler::OnResumed()
{
    CheckMissed();
}

void CReminderScheduler::Rearm()
{
    if (!started) {
        Start();
        return;
    }
    const QDateTime now = clock();
    const std::vector<DDayItem> current = records();
    if (armedFor && *armedFor <= now) {
        // The timer is late (a sleep it did not see, a busy loop): ring what it was set for.
        RingDue(now, current);
    } else {
        // Nothing the timer was set for has come yet, so whatever lies before now comes from
        // this change: a ring the user put in the past is not a missed one. Written with the
        // next ring, or at the end: an edit is no reason to write.
        log.SetLastChecked(now);
        logBehind = true;
    }
    ArmNext(now, current);
}

void CReminderScheduler::CatchUp()
{
    if (started && armedFor && *armedFor <= clock())
        OnTimer();
}

void CReminderScheduler::OnTimer()
{
    const QDateTime now = clock();
    const std::vector<DDayItem> current = records();
    if (armedFor && *armedFor <= now)
        RingDue(now, current);
    ArmNext(now, current);
}

void CReminderScheduler::RingDue(const QDateTime& now, const std::vector<DDayItem>& current)
{
    std::vector<Reminder> due = RemindersDue(current, counter, log.LastChecked(), now);
    QSet<QString> seen;
    std::erase_if(due, [this, &seen](const Reminder& reminder) {
        if (log.HasRung(reminder.key) || seen.contains(reminder.key))
            return true;
        seen.insert(reminder.key);
        return false;
    });
    for (const Reminder& reminder : due)
        log.MarkRung(reminder.key, reminder.due);
    log.SetLastChecked(now);
    if (due.empty()) {
        logBehind = true;
        return;
    }
    log.Prune(now);
    // Kept before anything is shown: a crash while showing must not ring it again.
    SaveLog();

    const QDate today = now.date();
    const size_t shownOne = due.size() <= size_t(MAX_NOTES_AT_ONCE)
                                ? due.size()
                                : size_t(MAX_NOTES_AT_ONCE - 1);
    for (size_t i = 0; i < shownOne; ++i)
        notifier.Show(NoteFor(due[i], today));
    if (shownOne < due.size()) {
        ReminderNote rest;
        rest.summary = QGuiApplication::applicationDisplayName();
        rest.body = tr("알림이 %n개 더 있습니다.", nullptr, int(due.size() - shownOne));
        rest.missed = std::any_of(due.begin() + qsizetype(shownOne), due.end(),
                                  [](const Reminder& reminder) { return reminder.missed; });
        notifier.Show(rest);
    }
}

void CReminderScheduler::ArmNext(const QDateTime& now, const std::vector<DDayItem>& current)
{
    armedFor = NextReminderAfter(current, counter, now);
    if (!armedFor) {
        timer.stop();
        return;
    }
    const qint64 wait = std::clamp<qint64>(now.msecsTo(*armedFor), 0, MAX_WAIT_MS);
    timer.start(int(wait));
}

void CReminderScheduler::SaveLog()
{
    logBehind = false;
    if (!log.Save())
        qWarning("reminders: %s", qUtf8Printable(log.Error()));
}
