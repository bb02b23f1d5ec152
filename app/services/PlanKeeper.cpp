#include "PlanKeeper.h"

#include "AppSettings.h"
#include "CalendarTransfer.h"
#include "ICalendar.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace {

// Fire a little after midnight so the local date has surely turned.
constexpr qint64 MIDNIGHT_MARGIN_MS = 1000;
// While an edit is open the view must not be re-sorted under it; look again shortly.
constexpr int EDIT_RETRY_MS = 60 * 1000;
// The reminders start with the panel's first paint, and this long after Start() at the latest.
constexpr int REMINDERS_START_LATEST_MS = 2000;

// Why a save failed, in the user's words.
QString SaveFailureReason(const PlanSaveError& error)
{
    switch (error.step) {
    case PlanSaveStep::Backup:
        return QCoreApplication::translate("CPlanKeeper",
                                           "읽지 못한 원래 파일의 사본을 만들 수 없었습니다.");
    case PlanSaveStep::Open:
        return QCoreApplication::translate("CPlanKeeper",
                                           "데이터 폴더에 파일을 만들 수 없습니다. 폴더에 쓸 수 "
                                           "있는지 확인해 주세요.");
    case PlanSaveStep::Write:
        if (error.device == QFileDevice::ResourceError)
            return QCoreApplication::translate("CPlanKeeper", "디스크 공간이 부족합니다.");
        return QCoreApplication::translate("CPlanKeeper", "파일을 쓰는 중에 오류가 났습니다.");
    case PlanSaveStep::Commit:
        return QCoreApplication::translate("CPlanKeeper",
                                           "새 파일로 원래 파일을 바꿀 수 없었습니다.");
    case PlanSaveStep::None:
        break;
    }
    return QString();
}

} // namespace

CPlanKeeper::CPlanKeeper(AppSettings& settings, CDataMgr::Clock clock, QObject* parent)
    : QObject(parent)
    , settings(settings)
    , store(settings.LunarTablePath(), settings.PlanFilePath(), std::move(clock))
    , reminderLog(QFileInfo(settings.PlanFilePath()).absolutePath())
    , reminders(notifier, reminderLog, store.Counter(),
                [this] { return store.AlarmItems(); })
{
    midnightTimer.setSingleShot(true);
    connect(&midnightTimer, &QTimer::timeout, this, &CPlanKeeper::CheckDate);
    // The midnight timer runs on the monotonic clock, which stands still while the system
    // sleeps; a resume or a wall clock that was set is a reason to look at the date again.
    connect(&resumeWatch, &ResumeWatch::resumed, this, &CPlanKeeper::CheckDate);
    // Only reminders that started look again: a resume must not start them on records not
    // taken yet.
    connect(&resumeWatch, &ResumeWatch::resumed, this, [this] {
        if (remindersStarted)
            reminders.OnResumed();
    });
    connect(&notifier, &CNotifier::activated, this,
            [this](const QString&, const DDayItem& record) { emit reminderClicked(record); });
    reminderLog.SetSaveFailureReport([this](const QString&) {
        emit told(tr("알림 기록 %1 을 저장할 수 없습니다. 이번 실행 동안 울린 알림은 "
                      "다시 울리지 않지만, 다시 시작하면 다시 울릴 수 있습니다.")
                       .arg(QDir::toNativeSeparators(reminderLog.FilePath())));
    });
    // A resumed system shows itself as the program becoming active again. A command line
    // runs with a plain QCoreApplication, which has no such state.
    if (const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        CheckDate();
                });
    }
}

CPlanKeeper::~CPlanKeeper() = default;

void CPlanKeeper::Start()
{
    if (std::exchange(started, true))
        return;
    // Read once a run: the program's start has read them already for the language.
    if (!settings.Loaded())
        settings.LoadPanelSettings();
    // Before the records: the caption names the category while they are read, and settings
    // saved meanwhile keep it.
    if (settings.filter.isEmpty())
        store.SetFilter(false, QString());
    else
        store.SetFilter(true, settings.filter);
    // A large plan is shown as being read rather than waited for: the panel comes up at once.
    if (store.Disk().WaitsForReadAhead()) {
        loading = true;
        CPlanDisk::WhenReadAheadEnds(this, [this] {
            // A run that ended meanwhile takes nothing up: no merge, no save, no watch.
            if (ending)
                return;
            TakeRecords();
            loading = false;
            UpdateTray();
            emit loaded();
        });
        return;
    }
    TakeRecords();
}

void CPlanKeeper::TakeRecords()
{
    store.LoadPlan();
    store.SortByDays();
    countedDate = store.Today();
    planWatcher = std::make_unique<CPlanWatcher>(store.PlanPath(), CReminderLog::DefaultFolder());
    connect(planWatcher.get(), &CPlanWatcher::changed, this, &CPlanKeeper::OnPlanChanged);
    // After the first paint: nothing the panel shows waits for it.
    QMetaObject::invokeMethod(this, &CPlanKeeper::RemoveLeftovers, Qt::QueuedConnection);
    if (store.Disk().ReadStatus() == PlanReadStatus::NotAFile) {
        QMetaObject::invokeMethod(this, &CPlanKeeper::ReportNotAFile, Qt::QueuedConnection);
    } else if ((store.Disk().ReadStatus() == PlanReadStatus::Incomplete
                || store.Disk().ReadStatus() == PlanReadStatus::Unreadable)
               && QFileInfo::exists(store.PlanPath())) {
        QMetaObject::invokeMethod(this, [this] { ReportBrokenRead(true); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(this, &CPlanKeeper::MergeConflictCopies, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &CPlanKeeper::FreshenFeed, Qt::QueuedConnection);
    // The reminders start once the panel is on screen, or soon in any case: a panel that is
    // never painted still rings.
    remindersLatest.setSingleShot(true);
    connect(&remindersLatest, &QTimer::timeout, this, &CPlanKeeper::StartReminders);
    remindersLatest.start(REMINDERS_START_LATEST_MS);
    ArmMidnightTimer();
}

void CPlanKeeper::RemoveLeftovers()
{
    // What a save that died with its program staged is of no use: this run holds the folder.
    QStringList targets;
    QStringList written = OwnFiles();
    written << store.PlanPath() + QStringLiteral(".bak") << store.PlanPath() + QStringLiteral(".unsaved");
    for (const QString& path : written)
        targets << QFileInfo(path).fileName();
    SafeFile::RemoveLeftovers(QFileInfo(store.PlanPath()).absolutePath(), targets);
    const QFileInfo states[] = {QFileInfo(reminderLog.FilePath()), QFileInfo(planWatcher->StatePath())};
    for (const QFileInfo& state : states)
        SafeFile::RemoveLeftovers(state.absolutePath(), {state.fileName()});
}

int CPlanKeeper::MidnightInterval(const QDateTime& now)
{
    const QDateTime midnight = now.date().addDays(1).startOfDay(now.timeZone());
    const qint64 ms = now.msecsTo(midnight) + MIDNIGHT_MARGIN_MS;
    // At least a second, at most a day and a bit (a day that gains an hour is 25 hours): a
    // clock set back must not stall the watch.
    return int(std::clamp<qint64>(ms, 1000, 26 * 3600 * 1000));
}

void CPlanKeeper::CheckDate()
{
    if (!started || loading)
        return;
    const QDate today = store.Today();
    if (today != countedDate) {
        if (editing) {
            midnightTimer.start(EDIT_RETRY_MS);
            return;
        }
        store.RecountAll();
        countedDate = today;
        emit recounted();
        UpdateTray();
        if (remindersStarted)
            reminders.Rearm();
    } else if (remindersStarted) {
        // The same day: only a ring whose time passed unseen (a sleep) is a reason to look.
        reminders.CatchUp();
    }
    ArmMidnightTimer();
}

void CPlanKeeper::StartReminders()
{
    // Nothing to ring yet: the view's paint once loaded, or the latest start, comes again.
    if (loading || std::exchange(remindersStarted, true))
        return;
    remindersLatest.stop(); // started by the paint: the idle program is not woken for it
    reminders.Rearm();
}

void CPlanKeeper::Add(const DDayItem& record)
{
    DDayItem added = record;
    store.AddItem(added);
    SaveAndReport();
    AfterRecordsChanged();
}

bool CPlanKeeper::Change(quint32 id, const DDayItem& record)
{
    if (!store.UpdateItem(id, record))
        return false;
    store.SortByDays();
    SaveAndReport();
    AfterRecordsChanged();
    return true;
}

bool CPlanKeeper::Remove(quint32 id)
{
    if (!store.RemoveItem(id))
        return false;
    SaveAndReport();
    AfterRecordsChanged();
    return true;
}

void CPlanKeeper::ArmMidnightTimer()
{
    midnightTimer.start(MidnightInterval(QDateTime::currentDateTime()));
}

void CPlanKeeper::OnPlanChanged()
{
    switch (store.Disk().FollowDisk()) {
    case CPlanDisk::DiskChange::None:
        break;
    case CPlanDisk::DiskChange::Broken:
        ReportBrokenRead(false);
        break;
    case CPlanDisk::DiskChange::NotAFile:
        ReportNotAFile();
        break;
    case CPlanDisk::DiskChange::SaveFailed:
        SaveAndReport(); // says why; the records stay for the next try
        break;
    case CPlanDisk::DiskChange::FolderRemade:
        WriteFeed();
        emit told(tr("기념일 폴더가 없어져서 %1 에 다시 만들고 기념일 %n개를 저장했습니다.",
                      nullptr, int(store.RecordCount()))
                       .arg(QDir::toNativeSeparators(QFileInfo(store.PlanPath()).absolutePath())));
        break;
    case CPlanDisk::DiskChange::Merged:
        WriteFeed();
        // Saved over a file that arrived broken: that file was kept first.
        if (store.Disk().ReadStatus() == PlanReadStatus::Incomplete)
            ReportBrokenRead(false);
        AfterRecordsChanged();
        break;
    case CPlanDisk::DiskChange::Reloaded:
        notAFileTold = false;
        // Whoever changed the file (an import from the command line, a sync), the calendars
        // that subscribe to the feed see it too.
        WriteFeed();
        AfterRecordsChanged();
        break;
    }
    MergeConflictCopies();
}

void CPlanKeeper::ReportNotAFile()
{
    // A link, a FIFO or a device (a sync peer can plant one) is never read nor written
    // through: it holds no anniversaries, and the next save puts the file in its place.
    if (std::exchange(notAFileTold, true))
        return;
    const QString plan = store.PlanPath();
    const int held = int(store.RecordCount());
    const QString pointsAt = SafeFile::LinkTarget(plan);
    const QString text =
        !pointsAt.isEmpty()
            ? tr("%1이 다른 파일을 가리키는 링크라서 읽지 않았습니다.\n%2 → %3\n링크가 "
                 "가리키는 파일은 읽지도 바꾸지도 않습니다. 가지고 있는 기념일 %n개를 "
                 "보여 주고, 다음에 저장할 때 링크 자리에 기념일 파일을 씁니다.",
                 nullptr, held)
                  .arg(QFileInfo(plan).fileName(), QDir::toNativeSeparators(plan),
                       QDir::toNativeSeparators(pointsAt))
            : tr("%1 이(가) 보통 파일이 아니어서(장치, FIFO 또는 폴더) 읽지 "
                 "않았습니다. 가지고 있는 기념일 %n개를 보여 주고, 다음에 저장할 때 그 "
                 "자리에 기념일 파일을 씁니다.",
                 nullptr, held)
                  .arg(QDir::toNativeSeparators(plan));
    emit told(text);
}

void CPlanKeeper::ReportBrokenRead(bool atStart)
{
    const QString backup = store.Disk().TakeBackupNotice();
    const int shown = int(store.RecordCount());
    const QString read =
        atStart ? tr("기념일 파일을 끝까지 읽지 못했습니다. 읽은 기념일 %n개를 보여 줍니다.",
                     nullptr, shown)
                : tr("바뀐 기념일 파일을 끝까지 읽지 못해, 가지고 있던 기념일 %n개를 "
                     "그대로 보여 줍니다.",
                     nullptr, shown);
    const QString kept =
        backup.isEmpty()
            ? tr("원래 파일을 보관하지 못했습니다. 보관할 수 있을 때까지 그 위에 "
                 "저장하지 않습니다.")
            : tr("원래 파일은 %1 에 보관했습니다.").arg(QDir::toNativeSeparators(backup));
    emit told(read + u'\n' + kept);
}

void CPlanKeeper::MergeConflictCopies()
{
    if (!planWatcher)
        return;
    const QStringList copies = planWatcher->NewConflictCopies();
    if (copies.isEmpty())
        return;
    // However many copies and records: one save, and one report of a few names and titles.
    constexpr qsizetype NAMES_SHOWN = 3;
    constexpr qsizetype TITLES_SHOWN = 5;
    constexpr qsizetype TEXT_SHOWN = 40;
    const auto shortened = [](const QString& text) {
        const QString line = text.simplified();
        return line.size() <= TEXT_SHOWN ? line : line.left(TEXT_SHOWN) + QStringLiteral("…");
    };
    QStringList names;
    QStringList titles;
    qsizetype fromCopies = 0;
    qsizetype added = 0;
    for (const QString& copy : copies) {
        const std::vector<DDayItem> records = store.Disk().AddMissingFrom(copy);
        planWatcher->Hold(copy);
        if (records.empty())
            continue;
        ++fromCopies;
        if (names.size() < NAMES_SHOWN)
            names << shortened(QFileInfo(copy).fileName());
        for (const DDayItem& record : records) {
            if (titles.size() < TITLES_SHOWN)
                titles << shortened(record.title);
        }
        added += qsizetype(records.size());
    }
    if (added > 0)
        AfterRecordsChanged();
    // Merged only once what they gave is in the file, by this save or a later one; until
    // then they are held, and not offered again.
    if (store.HasUnsavedChanges())
        SaveAndReport(); // which marks them
    else
        planWatcher->MarkHeldMerged();
    if (added == 0)
        return;
    const QString more = fromCopies > names.size()
                             ? tr(" 외 %n개", nullptr, int(fromCopies - names.size()))
                             : QString();
    const QString moreTitles =
        added > titles.size() ? tr(" 외 %n개", nullptr, int(added - titles.size())) : QString();
    // One pass: a "%1" in a name or title is shown as it is.
    QString text = tr("동기화 충돌 사본 %1%2 에만 있던 기념일 %n개를 가져왔습니다:\n%3%4", nullptr,
                      int(added))
                       .arg(names.join(QStringLiteral(", ")), more,
                            titles.join(QStringLiteral(", ")), moreTitles);
    const auto stays = [](const QString& copy) { return QFileInfo::exists(copy); };
    if (std::none_of(copies.cbegin(), copies.cend(), stays))
        text += u'\n' + tr("가져온 사본은 이름 끝에 \"%1\"를 붙여 옆에 두었습니다.")
                             .arg(CPlanWatcher::MERGED_SUFFIX);
    emit told(text);
}

void CPlanKeeper::AfterRecordsChanged()
{
    emit recordsChanged();
    reminders.Rearm();
    UpdateTray();
}

bool CPlanKeeper::SaveAndReport()
{
    // The store is empty until the records are taken: saving it would empty the file.
    if (loading)
        return false;
    const bool saved = store.SavePlan();
    // The records stay in memory and every later change writes them all again. That it
    // failed is said once: the watch's own retries and the next edits meet the same cause,
    // and a box for each would pile up until a save works.
    if (saved) {
        saveFailureTold = false;
        if (planWatcher)
            planWatcher->MarkHeldMerged();
        WriteFeed();
    } else if (!std::exchange(saveFailureTold, true)) {
        emit told(tr("기념일 파일을 저장하지 못했습니다. 다음 변경 때 다시 "
                      "저장합니다.\n%1")
                       .arg(SaveFailureReason(store.Disk().SaveError())));
    }
    const QString backup = store.Disk().TakeBackupNotice();
    if (!backup.isEmpty()) {
        emit told(tr("읽을 수 없던 원래 파일을 %1 에 보관했습니다.")
                       .arg(QDir::toNativeSeparators(backup)));
    }
    return saved;
}

QString CPlanKeeper::FeedPath() const
{
    return CCalendarTransfer::FeedPath(store.PlanPath());
}

QStringList CPlanKeeper::OwnFiles() const
{
    return CCalendarTransfer::OwnFiles(store.PlanPath(), settings.IniFilePath());
}

void CPlanKeeper::WriteFeed()
{
    if (!settings.icalendarFeed || loading)
        return;
    // A calendar that subscribes knows the events by the uids they are named after: a record
    // without one gets it saved first, and that save writes the feed.
    if (store.AnyWithoutUid()) {
        SaveAndReport();
        return;
    }
    QString why;
    if (CCalendarTransfer::Write(store, FeedPath(), CCalendarTransfer::PanelOptions(store), &why)) {
        feedFailureTold = false;
    } else if (!std::exchange(feedFailureTold, true)) {
        emit told(tr("캘린더 피드 파일 %1 을 쓰지 못했습니다. 다음 저장 때 다시 "
                      "씁니다.\n%2")
                       .arg(QDir::toNativeSeparators(FeedPath()), why));
    }
}

void CPlanKeeper::FreshenFeed()
{
    if (!settings.icalendarFeed || loading || SafeFile::EntryAt(store.PlanPath()) != FileEntry::File)
        return;
    // Neither name is followed: a link or a FIFO at the feed is replaced by the write. A folder
    // there cannot be: the next save says so, as it says any failed write of the feed.
    const QString feed = FeedPath();
    const FileEntry entry = SafeFile::EntryAt(feed);
    if (entry == FileEntry::Folder)
        return;
    if (entry != FileEntry::File
        || QFileInfo(feed).lastModified() < QFileInfo(store.PlanPath()).lastModified())
        WriteFeed();
}

QString CPlanKeeper::ExportICalendar(const QString& file)
{
    if (CCalendarTransfer::IsOwnFile(file, OwnFiles()))
        return tr("%1 은 프로그램이 쓰는 파일이라 그 위에 내보낼 수 없습니다.")
            .arg(QDir::toNativeSeparators(file));
    if (loading)
        return tr("불러오는 중…");
    if (store.AnyWithoutUid() && !SaveAndReport())
        return tr("기념일을 저장하지 못해 내보내지 않았습니다.");
    QString why;
    if (CCalendarTransfer::Write(store, file, CCalendarTransfer::PanelOptions(store), &why))
        return {};
    return tr("%1 에 쓰지 못했습니다.\n%2").arg(QDir::toNativeSeparators(file), why);
}

std::optional<QByteArray> CPlanKeeper::ImportText(const QString& file, ICalendarAdded& result) const
{
    if (loading) {
        result.error = tr("불러오는 중…");
        return std::nullopt;
    }
    QString why;
    std::optional<QByteArray> text = CCalendarTransfer::Read(file, &why);
    if (!text)
        result.error = tr("%1 을 열 수 없습니다.\n%2").arg(QDir::toNativeSeparators(file), why);
    return text;
}

CPlanKeeper::ICalendarAdded CPlanKeeper::TakeImport(const QString& file, const ICalendarImport& read)
{
    ICalendarAdded result;
    if (!read.error.isEmpty()) {
        result.error = tr("%1 은 읽을 수 있는 iCalendar 파일이 아니어서 아무것도 "
                          "가져오지 않았습니다.\n%2")
                           .arg(QDir::toNativeSeparators(file), read.error);
        return result;
    }
    result.added = int(read.records.size());
    result.skipped = read.skipped;
    result.report = CCalendarTransfer::Report(read);
    if (read.records.empty())
        return result;
    std::vector<DDayItem> records = read.records;
    store.AddAsChanges(records);
    // A failed save is said by it; the records stay for the next one.
    SaveAndReport();
    AfterRecordsChanged();
    return result;
}

bool CPlanKeeper::StartImport(const QString& file)
{
    if (importRun != 0)
        return false;
    const quint64 run = importRun = ++importsMade;
    ICalendarAdded refused;
    std::optional<QByteArray> text = ImportText(file, refused);
    if (!text) {
        QMetaObject::invokeMethod(
            this,
            [this, run, refused] {
                if (importRun == run) {
                    importRun = 0;
                    emit importFinished(refused);
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    // The worker has copies of all it reads; only the main thread looks at the keeper again.
    const QPointer<CPlanKeeper> self(this);
    QThreadPool::globalInstance()->start(
        [self, run, file, text = std::move(*text), counter = store.Counter(),
         held = store.AllItems(), today = store.Today()] {
            ICalendarImport read = ReadICalendar(text, counter, held, today);
            QMetaObject::invokeMethod(
                qApp,
                [self, run, file, read = std::move(read)] {
                    if (!self || self->importRun != run)
                        return; // cancelled, or the keeper is gone
                    self->importRun = 0;
                    emit self->importFinished(self->TakeImport(file, read));
                },
                Qt::QueuedConnection);
        });
    return true;
}

void CPlanKeeper::End(bool unattended)
{
    CancelImport(); // records read after the end are not taken
    ending = true;
    midnightTimer.stop();
    SaveBeforeTheEnd(unattended);
}

void CPlanKeeper::SaveBeforeTheEnd(bool unattended)
{
    // A file broken or deleted elsewhere, or the last save failed: what the next start finds
    // would lack these records. Before they were taken, the file holds them all.
    if (loading || (!store.HasUnsavedChanges() && !store.Disk().KeepsWhatTheFileLost()))
        return;
    if (store.SavePlan()) {
        WriteFeed();
        return;
    }
    const QString why = store.Disk().SaveError().detail;
    const QString kept = KeepUnsavedRecords();
    const QString text =
        kept.isEmpty()
            ? tr("기념일 파일 %1 을 저장하지 못했고, 따로 보관할 곳도 없어 마지막 "
                 "변경을 저장하지 못한 채 끝납니다.")
                  .arg(QDir::toNativeSeparators(store.PlanPath()))
            : tr("기념일 파일 %1 을 저장하지 못해, 마지막 변경까지 모든 기념일을 "
                 "%2 에 따로 보관했습니다.")
                  .arg(QDir::toNativeSeparators(store.PlanPath()),
                       QDir::toNativeSeparators(kept));
    qWarning("%s (%s)", qUtf8Printable(text), qUtf8Printable(why));
    // A logout or a lost display has nobody to answer a message; the program is ending, so
    // one that does not wait would be gone at once.
    if (!unattended)
        emit toldAtEnd(text + u'\n' + why);
}

QString CPlanKeeper::KeepUnsavedRecords()
{
    const QFileInfo plan(store.PlanPath());
    QStringList folders{plan.absolutePath()};
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!userFolder.isEmpty() && QDir(userFolder) != QDir(plan.absolutePath()))
        folders << userFolder;
    for (const QString& folder : folders) {
        SafeFile::MakePrivateFolder(folder);
        // A name no file has yet: an earlier run's kept records are never replaced.
        SafeFile out(QDir(folder).filePath(plan.fileName() + QStringLiteral(".unsaved")));
        // The records' copy has the plan file's mode, not that of what holds the first name.
        if (out.Open(plan.filePath()) && store.WritePlanFile(out)) {
            if (const QString path = out.CommitNumbered(); !path.isEmpty())
                return path;
        }
        qWarning("%s", qUtf8Printable(out.ErrorString()));
    }
    return {};
}

void CPlanKeeper::SaveSettings(const QRect& placement, const QSize& unfolded, SaveWhen when)
{
    if (!started)
        return;
    SetPlacement(placement);
    settings.filter = store.FilterOn() ? store.FilterText() : QString();
    settings.unfoldedWidth = unfolded.width();
    settings.unfoldedHeight = unfolded.height();
    // What would be written is what was: nothing to do. A failed write is tried again with
    // the next change.
    if (when == SaveWhen::Changed && !settings.ChangedSinceWritten())
        return;
    if (!settings.SavePanelSettings()) {
        const QString notice = settings.TakeIniNotice();
        if (notice.isEmpty())
            return;
        // Always is the panel closing: a box then would stand in the way of the end's own.
        if (when == SaveWhen::Always)
            qWarning("%s", qUtf8Printable(notice));
        else
            emit told(notice);
    }
}

void CPlanKeeper::SetPlacement(const QRect& placement)
{
    settings.left = placement.x();
    settings.top = placement.y();
    settings.right = placement.x() + placement.width();
    settings.bottom = placement.y() + placement.height();
}

QRect CPlanKeeper::SavedPlacement() const
{
    const auto extent = [](int from, int to) {
        return int(std::clamp<qint64>(qint64(to) - from, 0, QWIDGETSIZE_MAX));
    };
    return QRect(settings.left, settings.top, extent(settings.left, settings.right),
                 extent(settings.top, settings.bottom));
}

void CPlanKeeper::CountAsSaved(const QRect& placement)
{
    SetPlacement(placement);
    settings.CountPlacementAsWritten();
}

void CPlanKeeper::UpdateTray()
{
    // Until the records are taken the tooltip is the program's name, not an empty plan.
    if (!loading)
        emit soonestChanged();
}
