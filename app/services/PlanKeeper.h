// CPlanKeeper: the program's records and everything that keeps them true, without a window —
// the store, the plan file's watch and the merging of outside changes and conflict copies,
// the recount at a new day, the reminders, saving and what a failed save says, the settings
// file and what the tray icon tells. The panel shows what it holds and says what the user did;
// it lives on while a panel is made again, and a command line can use it with no window.
#pragma once

#include "DataMgr.h"
#include "ICalendar.h"
#include "PlanEdits.h"
#include "Notifier.h"
#include "PlanWatcher.h"
#include "ReminderLog.h"
#include "ReminderScheduler.h"
#include "ResumeWatch.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <memory>

class AppSettings;

class CPlanKeeper : public QObject, public IPlanEdits
{
    Q_OBJECT

public:
    // The store reads the lunar table now; nothing else is read before Start(). `settings`
    // must outlive the keeper; the clock gives "today" to the store and to the date watch.
    explicit CPlanKeeper(AppSettings& settings, CDataMgr::Clock clock = {},
                         QObject* parent = nullptr);
    ~CPlanKeeper() override;

    // Reads the settings file and the plan (the saved filter applied, sorted), then follows
    // the plan file, the date and the reminders. Once; later calls do nothing. While the plan
    // read ahead is still being read, only the settings are: the records are taken when the
    // read ends (loaded()), and until then nothing is saved, followed, merged or rung.
    void Start();
    // Started, and the records not taken yet.
    bool Loading() const { return loading; }

    // The milliseconds from `now` to a little after the next local midnight of now's zone.
    static int MidnightInterval(const QDateTime& now);
    // Recounts every record when today is not the day the counts were made for; on the same
    // day, rings what a sleep let pass unseen.
    void CheckDate();
    // Starts the reminders (ringing what was missed) once; soon after Start() in any case.
    void StartReminders();
    bool RemindersStarted() const { return remindersStarted; }
    // While an edit is open the records are not recounted and re-sorted under it.
    void SetEditing(bool on) { editing = on; }
    // The edits of the windows: each changes the store, sorts it, saves it (a failed save is
    // said) and tells the views (recordsChanged); the reminders, the tray and the feed follow.
    void Add(const DDayItem& record) override;
    bool Change(quint32 id, const DDayItem& record) override;
    bool Remove(quint32 id) override;

    // Saves the store; a failure (the records stay for the next save; said once until a save
    // works) and a backup made of a file that could not be read are told to the user. False
    // when nothing was saved.
    bool SaveAndReport();
    // The calendar feed beside the plan file: every record as an iCalendar calendar that
    // calendar apps subscribe to, rewritten after every save that worked while the settings'
    // icalendarFeed is on (a file left from before is not touched while it is off).
    QString FeedPath() const;
    // The plan, the settings and the feed: never an export's target.
    QStringList OwnFiles() const;
    // Writes the feed now when it is on (just turned on); one that cannot be written is
    // said once until a write works.
    void WriteFeed();
    // The feed, when it is kept and is missing, no file, or older than the plan (the plan was
    // changed while no panel ran: an import from the command line, another machine's sync):
    // written again.
    void FreshenFeed();

    // Writes every record (not only the shown category) to `file` as an iCalendar calendar,
    // whole or not at all. Records without a uid are given one and saved first: their events
    // are named after it, and a later export names them alike. Never onto the plan or the
    // settings file. Empty when written, else why not, in the user's words.
    QString ExportICalendar(const QString& file);
    struct ICalendarAdded
    {
        QString error; // why nothing was added, in the user's words; then nothing changed
        int added = 0;
        int skipped = 0; // held already, or nothing the widget can keep
        // In the user's words: what was added, merged and held, and what was left out or
        // taken in part, kind by kind.
        QString report;
    };
    // Adds the records of the iCalendar file at `file` that the store lacks and saves them (a
    // failed save is said, as every one; the view follows: recordsChanged). The events are
    // read on a worker, so that the panel goes on meanwhile: the file is read here (within its
    // bound), its events made records there, and they are added and saved here once done
    // (importFinished). One at a time: false, and nothing started, while
    // one runs. A run cancelled (CancelImport) or ended meanwhile adds nothing and says nothing.
    bool StartImport(const QString& file);
    void CancelImport() { importRun = 0; }
    bool Importing() const { return importRun != 0; }

    // At the end of the run: whatever only this program holds (an edit whose save failed,
    // records held over a file broken elsewhere) is saved, or kept beside it, and said —
    // shown in a message unless nobody is there to read it (`unattended`).
    void SaveBeforeTheEnd(bool unattended);
    // The run ends: the date is no longer watched, and what only this program holds is saved;
    // records still being read are never taken up.
    void End(bool unattended);

    // The panel's place as the settings file holds it (or as last written); empty when the
    // file holds none.
    QRect SavedPlacement() const;
    // A place the panel takes while the file holds none counts as the one saved: starting
    // and closing again writes nothing.
    void CountAsSaved(const QRect& placement);
    // Stores `placement` (the strip's, while folded, with the size it unfolds to), the
    // options and the filter in the settings and writes them when they changed since the last
    // write, or always (as the panel closes); a failed write is said (only logged as it closes)
    // and tried again with the next change.
    enum class SaveWhen { Changed, Always };
    void SaveSettings(const QRect& placement, const QSize& unfolded,
                      SaveWhen when = SaveWhen::Changed);


    AppSettings& Settings() { return settings; }
    CDataMgr& Store() { return store; }
    QDate CountedDate() const { return countedDate; }
    QTimer& MidnightTimer() { return midnightTimer; }
    ResumeWatch& Resume() { return resumeWatch; }
    CReminderScheduler& Reminders() { return reminders; }
    CNotifier& Notifier() { return notifier; }

signals:
    // The records read ahead were taken after Start(): the view shows them now.
    void loaded();
    // What the user is to be told (a save that failed, a file that could not be read, what
    // came from a conflict copy), in the user's words: the windows show it without waiting.
    void told(const QString& text);
    // The same as the run ends with something only this program held: shown and waited for
    // before the program goes on ending.
    void toldAtEnd(const QString& text);
    // The soonest records may be others now: what the tray tells follows.
    void soonestChanged();
    // The records changed under the view (an outside change, a merged conflict copy).
    void recordsChanged();
    // A new day: every record was counted again and the view re-sorted.
    void recounted();
    // A StartImport is done: what it added, or why nothing.
    void importFinished(const CPlanKeeper::ICalendarAdded& result);
    // A reminder of `record` was clicked.
    void reminderClicked(const DDayItem& record);

private:
    // An import's first step: the text of the calendar at `file`, or none with result.error.
    std::optional<QByteArray> ImportText(const QString& file, ICalendarAdded& result) const;
    // Its last: the records read from the calendar at `file` added and saved.
    ICalendarAdded TakeImport(const QString& file, const ICalendarImport& read);
    // Takes the plan read (the filter applied, sorted) and starts following it.
    void TakeRecords();
    // Removes what saves of a run that died left staged in the data and state folders.
    void RemoveLeftovers();
    // Another program changed the plan file: follow it (reload, or merge what is unsaved).
    void OnPlanChanged();
    // A sync tool's conflict copies: what the plan file lacks is added once, and said.
    void MergeConflictCopies();
    // Tells that the plan file could not be read to its end, what is shown instead and where
    // the file is kept: `atStart` when it was the file read at start, else one that arrived.
    void ReportBrokenRead(bool atStart);
    // Tells, once a run, that a link, a FIFO or a device stands at the plan file's name.
    void ReportNotAFile();
    void AfterRecordsChanged();
    // Writes every record to a new file beside the plan file, else in the per-user data
    // folder; the file written, or empty when none could be.
    QString KeepUnsavedRecords();
    void ArmMidnightTimer();
    // The panel's place into the settings, as the Windows version's keys hold it.
    void SetPlacement(const QRect& placement);
    void UpdateTray();

    AppSettings& settings;
    CDataMgr store;
    CNotifier notifier;
    CReminderLog reminderLog; // what has rung, kept per machine
    CReminderScheduler reminders;
    ResumeWatch resumeWatch;
    std::unique_ptr<CPlanWatcher> planWatcher; // from Start(), once the plan is read
    QTimer midnightTimer;
    QTimer remindersLatest; // single shot: starts the reminders of a panel never painted
    QDate countedDate;
    bool started = false;
    bool loading = false;
    bool ending = false; // End() was called
    bool remindersStarted = false;
    bool editing = false;
    bool saveFailureTold = false; // since the last save that worked
    bool feedFailureTold = false; // since the last write of the feed that worked
    quint64 importRun = 0;   // the StartImport under way, 0 for none
    quint64 importsMade = 0; // StartImport calls so far: each run's number
    bool notAFileTold = false;    // since the plan file was last read
};
