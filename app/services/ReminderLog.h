// What has rung on this machine for one data folder: when the reminders were last looked at
// and the keys of recent rings, so that an alarm rings once across restarts. Kept in the
// user's state folder, never beside the plan file (which other machines may share).
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

class CReminderLog
{
public:
    // Rings older than this are forgotten (the missed window is seven days).
    static constexpr int KEEP_DAYS = 8;
    // At most this many rings are remembered; the oldest go first.
    static constexpr int MAX_KEYS = 4096;

    // The log of `dataFolder`, kept in `stateFolder` (DefaultFolder() for the program).
    explicit CReminderLog(const QString& dataFolder, const QString& stateFolder = DefaultFolder());

    // $XDG_STATE_HOME/Wendaly, else ~/.local/state/Wendaly (under ~/.qttest in test mode);
    // on Windows the local application data folder's Wendaly.
    static QString DefaultFolder();

    // One file per data folder, named after a hash of its absolute path.
    QString FilePath() const { return filePath; }

    // Reads the file; false (and an empty log) when there is none or it cannot be read. A
    // file that is there but is no log of ours (cut short, garbled) is kept aside as
    // "<file>.broken" (".broken.2", … : an earlier one is never replaced), so the next save
    // puts a whole one in its place.
    bool Load();
    // Writes the file whole (a crash leaves the old one); false with Error() when it failed.
    // The rings stay remembered in memory either way.
    bool Save();
    QString Error() const { return error; }
    // Called with the reason at the first failed save of this log (once per run): the rings
    // are then remembered only until the program ends.
    void SetSaveFailureReport(std::function<void(const QString&)> report)
    {
        saveFailureReport = std::move(report);
    }
    // Where the last Load() kept a broken file; empty when it kept none.
    QString KeptAside() const { return keptAside; }

    // Invalid when nothing was ever looked at for this data folder on this machine.
    QDateTime LastChecked() const { return lastChecked; }
    void SetLastChecked(const QDateTime& when) { lastChecked = when; }

    bool HasRung(const QString& key) const { return rung.contains(key); }
    void MarkRung(const QString& key, const QDateTime& due) { rung.insert(key, due); }
    int RungCount() const { return int(rung.size()); }
    // Forgets the rings due more than KEEP_DAYS before `now`, then the oldest beyond MAX_KEYS.
    void Prune(const QDateTime& now);

private:
    // Moves a broken file out of the way, to the first ".broken" name no file has.
    void KeepAside();
    // Sets the error and reports it when it is the first failed save.
    bool Failed(const QString& why);

    QString dataFolder;
    QString filePath;
    QDateTime lastChecked;
    QHash<QString, QDateTime> rung; // key -> when it was due
    QString error;
    QString keptAside;
    std::function<void(const QString&)> saveFailureReport;
    bool saveFailureReported = false;
};
