// Whatever stands at a name of the data, state or runtime folder when the program comes to it
// (a sync peer, or anyone who could write there, planted it): a link to a private file
// elsewhere, a FIFO or a folder is never read or written through and never waited on, and
// what the program writes never lands on it. Every name the program keeps a file under, met
// through a whole run and the start after it.
#include "AppSettings.h"
#include "CollectedMessages.h"
#include "DDayWnd.h"
#include "FileBytes.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "OwnFolders.h"
#include "PlanFile.h"
#include "PlanKeeper.h"
#include "PlanWatcher.h"
#include "ReminderLog.h"
#include "SafeFile.h"
#include "StoreTitles.h"

#include <QApplication>
#include <QDirIterator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is planted at a name.
enum class Plant { Link, Fifo, Folder };

// What stands at the name once both runs have ended.
enum class After {
    File,   // a regular file of the user's alone, put in the place of what was planted
    Kept,   // what was planted, as it was
    Beside, // what was planted, as it was; the program's file took the next numbered name
    Any,    // a name the program may clear or leave as it likes
};

// What starts meet.
enum class Claim {
    Held,         // the first start holds the folder; a second one gets it to raise its panel
    RaiseRefused, // the first holds it; a second cannot ask it to, and says why
    Refused,      // no start takes the folder, and it says why
};

const QString COPIED = QStringLiteral("사본에만");
const QString SAVED = QStringLiteral("저장할 것");
const QString CONFLICT_COPY = QStringLiteral("wendal.sync-conflict-20261222-101010-ABCDEFG.xml");

// The entry at `path` itself, a link not followed.
std::optional<struct stat> Look(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

bool IsRegular(const QString& path)
{
    const std::optional<struct stat> status = Look(path);
    return status && S_ISREG(status->st_mode);
}

// The permission bits of the entry at `path`; -1 when there is none.
int ModeOf(const QString& path)
{
    const std::optional<struct stat> status = Look(path);
    return status ? int(status->st_mode & 07777) : -1;
}

// Every entry below `folder`, into subfolders but never through a link.
QStringList EntriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    return entries;
}

// A plan cut off inside a record, for the user alone: the program cannot read it to its end
// and keeps a copy before it saves over it.
bool WriteBrokenPlan(const QString& path)
{
    return WriteAll(path, "<?xml version=\"1.0\"?><WENDALY><DDAY/><anniversary><item title=")
           && QFile::setPermissions(path, SafeFile::PRIVATE);
}

// Keeps a step that waits on a FIFO from hanging the test for ever: once a step has run far
// longer than any should, every FIFO below the folder is opened from both ends and closed
// again, which lets a blocked open (and the read or write after it) return, and the step is
// named as one that hung.
class Watchdog
{
public:
    explicit Watchdog(const QString& folder) : folder(folder), thread([this] { Run(); }) {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // `step` begins now.
    void Arm(const char* step)
    {
        const std::lock_guard lock(mutex);
        current = QString::fromLatin1(step);
        deadline = Clock::now() + LIMIT;
        wake.notify_all();
    }
    // No step runs.
    void Idle()
    {
        const std::lock_guard lock(mutex);
        current.clear();
        deadline = Clock::now() + IDLE;
        wake.notify_all();
    }
    // The steps that hung, or nothing.
    QString Hung() const
    {
        const std::lock_guard lock(mutex);
        return hung.join(QStringLiteral(", "));
    }

private:
    using Clock = std::chrono::steady_clock;
    // Far beyond a step's time, even on a sanitized build on a machine busy with other tests.
    static constexpr std::chrono::seconds LIMIT{30};
    static constexpr std::chrono::milliseconds AGAIN{200};
    static constexpr std::chrono::hours IDLE{24};

    void Run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            const Clock::time_point until = deadline;
            wake.wait_until(lock, until);
            if (stopping || Clock::now() < deadline || current.isEmpty())
                continue;
            if (!hung.contains(current))
                hung << current;
            // Again until the step returns: it may open the FIFO more than once.
            deadline = Clock::now() + AGAIN;
            lock.unlock();
            for (const QString& path : EntriesBelow(folder)) {
                const std::optional<struct stat> status = Look(path);
                if (!status || !S_ISFIFO(status->st_mode))
                    continue;
                const int fd =
                    ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            lock.lock();
        }
    }

    const QString folder;
    mutable std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point deadline = Clock::now() + IDLE;
    QString current;
    QStringList hung;
    bool stopping = false;
    std::thread thread; // last: it starts once all of the above is there
};

// One run's folders: HOME, the XDG folders (state, runtime) and a writable program folder
// that is the data folder, all below one temporary folder; and a private file outside them
// with bytes no file of theirs may ever hold.
struct Sandbox
{
    Sandbox()
        : ready(folders.isValid() && outside.isValid() && UseOwnFolders(folders.path())
                && QDir().mkpath(ProgramFolder()) && MakeSecret())
        , watch(folders.path())
        , settings(ProgramFolder())
    {
    }

    QString ProgramFolder() const { return folders.filePath(QStringLiteral("program")); }

    bool MakeSecret()
    {
        token = QUuid::createUuid().toByteArray(QUuid::Id128)
                + QUuid::createUuid().toByteArray(QUuid::Id128);
        secret = "-----BEGIN OPENSSH PRIVATE KEY-----\n" + token
                 + "\n-----END OPENSSH PRIVATE KEY-----\n";
        secretPath = outside.filePath(QStringLiteral("id_rsa"));
        return WriteAll(secretPath, secret) && QFile::setPermissions(secretPath, SafeFile::PRIVATE);
    }

    QString CopyPath() { return settings.DataDir() + CONFLICT_COPY; }

    // The file the program keeps under `name`: one of the data folder, or one named elsewhere.
    QString PathOf(const QString& name)
    {
        const QString dataDir = settings.DataDir();
        const QString plan = settings.PlanFilePath();
        if (name == u"staged")
            return plan + SafeFile::STAGED_INFIX + QString::number(::getpid());
        if (name == u"merged")
            return CopyPath() + CPlanWatcher::MERGED_SUFFIX;
        if (name == u"reminder log")
            return CReminderLog(QFileInfo(plan).absolutePath()).FilePath();
        if (name == u"merged state")
            return CPlanWatcher(plan, CReminderLog::DefaultFolder()).StatePath();
        if (name == u"raise")
            return CMainFrame::RaiseFilePath(dataDir);
        if (name == u"lock")
            return CMainFrame::MachineFilePath(dataDir, QStringLiteral(".lock"));
        return dataDir + name;
    }

    bool PlantAt(const QString& path, Plant plant) const
    {
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        const QByteArray at = QFile::encodeName(path);
        switch (plant) {
        case Plant::Link:
            return ::symlink(QFile::encodeName(secretPath).constData(), at.constData()) == 0;
        case Plant::Fifo:
            return ::mkfifo(at.constData(), 0600) == 0;
        case Plant::Folder:
            return ::mkdir(at.constData(), 0700) == 0;
        }
        return false;
    }

    bool StillPlanted(const QString& path, Plant plant) const
    {
        const std::optional<struct stat> status = Look(path);
        if (!status)
            return false;
        switch (plant) {
        case Plant::Link: {
            QByteArray target(4096, Qt::Uninitialized);
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(),
                                              size_t(target.size()));
            return S_ISLNK(status->st_mode) && length > 0
                   && target.left(length) == QFile::encodeName(secretPath);
        }
        case Plant::Fifo:
            return S_ISFIFO(status->st_mode);
        case Plant::Folder:
            return S_ISDIR(status->st_mode);
        }
        return false;
    }

    // The regular files below the sandbox that hold the private file's bytes.
    QStringList HoldingTheSecret() const
    {
        QStringList holding;
        for (const QString& path : EntriesBelow(folders.path())) {
            if (IsRegular(path) && ReadAll(path).contains(token))
                holding << path;
        }
        return holding;
    }

    CPlanKeeper& StartKeeper()
    {
        keeper.reset();
        keeper = std::make_unique<CPlanKeeper>(settings);
        CDDayWnd::ShowWhatIsTold(*keeper, nullptr); // as a panel would show it
        keeper->Start();
        return *keeper;
    }

    QTemporaryDir folders;
    QTemporaryDir outside;
    QByteArray token; // the part of the private file's bytes looked for
    QByteArray secret;
    QString secretPath;
    bool ready = false;
    Watchdog watch; // before the frame and the keeper: it outlives what they do as they go
    AppSettings settings;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CPlanKeeper> keeper;
};

// What every row comes to: nothing hung; the private file is as it was; no file below the
// folders (looked at without following a link) nor anything said holds its bytes; the name
// holds what the policy leaves there.
void NothingFollowed(const Sandbox& s, const QString& at, Plant plant, After after,
                     const QStringList& said)
{
    const QString hung = s.watch.Hung();
    QVERIFY2(hung.isEmpty(), qPrintable(QStringLiteral("hung in: ") + hung));
    QCOMPARE(ReadAll(s.secretPath), s.secret);
    QCOMPARE(ModeOf(s.secretPath), 0600);
    const QStringList holding = s.HoldingTheSecret();
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u'\n')));
    QVERIFY(!said.join(u'\n').contains(QString::fromLatin1(s.token)));
    switch (after) {
    case After::File:
        QVERIFY2(IsRegular(at), qPrintable(at));
        QCOMPARE(ModeOf(at), 0600);
        break;
    case After::Beside: {
        const QString next = SafeFile::NumberedName(at, 2);
        QVERIFY2(IsRegular(next), qPrintable(next));
        QCOMPARE(ModeOf(next), 0600);
        [[fallthrough]];
    }
    case After::Kept:
        QVERIFY2(s.StillPlanted(at, plant), qPrintable(at));
        break;
    case After::Any:
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Plant)
Q_DECLARE_METATYPE(After)
Q_DECLARE_METATYPE(Claim)

class TestFilePolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aPlantedNameIsNeverFollowed_data();
    void aPlantedNameIsNeverFollowed();
    void newFilesAreTheUsersAlone();
};

void TestFilePolicy::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // As in the program: only the frame decides when it ends.
    QApplication::setQuitOnLastWindowClosed(false);
    CMainFrame::SetPanelMaker([] { return std::make_unique<QWidget>(); });
    // A write to a FIFO the watchdog let go of fails; it must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
}

void TestFilePolicy::cleanupTestCase()
{
    CMainFrame::SetPanelMaker({});
}

void TestFilePolicy::aPlantedNameIsNeverFollowed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Plant>("plant");
    QTest::addColumn<bool>("late"); // planted after the first start claimed the folder
    QTest::addColumn<After>("after");
    QTest::addColumn<Claim>("claim");

    struct Name
    {
        const char* label;
        const char* name; // a file of the data folder, or what Sandbox::PathOf knows it by
        bool late;
        After after;      // over a link or a FIFO
        Claim claim;      // over a link or a FIFO
        Claim overFolder; // over a folder
    };
    const Name names[] = {
        {"wendal.xml", "wendal.xml", false, After::File, Claim::Held, Claim::Held},
        {"wendal.xml.new-<pid>, an older version's staged name", "staged", false, After::Any,
         Claim::Held, Claim::Held},
        {"wendal.ini", "wendal.ini", false, After::File, Claim::Held, Claim::Held},
        {"wendaly.ics", "wendaly.ics", false, After::File, Claim::Held, Claim::Held},
        {"wendal.xml.bak of a broken plan", "wendal.xml.bak", false, After::Beside, Claim::Held,
         Claim::Held},
        {"wendal.xml.unsaved of a plan that cannot be saved", "wendal.xml.unsaved", false,
         After::Beside, Claim::Held, Claim::Held},
        {"<conflict copy>.merged", "merged", false, After::Beside, Claim::Held, Claim::Held},
        {"reminder log", "reminder log", false, After::File, Claim::Held, Claim::Held},
        {"merged-copies state", "merged state", false, After::File, Claim::Held, Claim::Held},
        {"raise file", "raise", false, After::Any, Claim::Held, Claim::RaiseRefused},
        {"raise file, planted after the claim", "raise", true, After::Any, Claim::RaiseRefused,
         Claim::RaiseRefused},
        {"lock file", "lock", false, After::Kept, Claim::Refused, Claim::Refused},
    };
    const std::pair<Plant, const char*> plants[] = {
        {Plant::Link, "a link to a private file"},
        {Plant::Fifo, "a FIFO"},
        {Plant::Folder, "a folder"},
    };
    for (const Name& n : names) {
        for (const auto& [plant, what] : plants) {
            const bool folder = plant == Plant::Folder;
            // A folder is never replaced nor removed.
            const After after = folder && n.after != After::Beside ? After::Kept : n.after;
            QTest::addRow("%s: %s", n.label, what)
                << QString::fromLatin1(n.name) << plant << n.late << after
                << (folder ? n.overFolder : n.claim);
        }
    }
}

void TestFilePolicy::aPlantedNameIsNeverFollowed()
{
    QFETCH(QString, name);
    QFETCH(Plant, plant);
    QFETCH(bool, late);
    QFETCH(After, after);
    QFETCH(Claim, claim);
    Messages messages;
    Sandbox s;
    QVERIFY(s.ready);
    const QString dataDir = s.settings.DataDir();
    const QString plan = s.settings.PlanFilePath();
    // What gets the numbered names written: a plan that cannot be read to its end (kept as a
    // backup), one that cannot be saved (the records kept at the end), a conflict copy
    // (moved aside once merged).
    if (name == u"wendal.xml.bak")
        QVERIFY(WriteBrokenPlan(plan));
    if (name == u"wendal.xml.unsaved")
        QVERIFY(QDir().mkdir(plan));
    QVERIFY(WritePlanDocument(
        s.CopyPath(), std::vector{YearlyRecord(COPIED, QStringLiteral("가족"), 5, 8)}, nullptr));
    const QString at = s.PathOf(name);
    if (!late)
        QVERIFY(s.PlantAt(at, plant));

    s.watch.Arm("the first start");
    s.frame = std::make_unique<CMainFrame>();
    const bool claimed = s.frame->Create(dataDir);
    if (claim == Claim::Refused) {
        // Nothing the program could follow can be made of it: no start, and why.
        QVERIFY(!claimed);
        QVERIFY(!s.frame->GaveWay());
        QCOMPARE(s.frame->Panel(), nullptr);
        QVERIFY2(s.frame->ClaimError().contains(at), qPrintable(s.frame->ClaimError()));
        s.frame.reset();
        s.watch.Idle();
        NothingFollowed(s, at, plant, after, messages.texts);
        return;
    }
    QVERIFY2(claimed, qPrintable(s.frame->ClaimError()));
    {
        CPlanKeeper& keeper = s.StartKeeper();
        QTRY_VERIFY(!keeper.Loading());
        keeper.StartReminders();
        QTRY_VERIFY(Titles(keeper.Store()).contains(COPIED)); // the copy merged
    }

    s.watch.Arm("a second start while the first runs");
    if (late) {
        QVERIFY(QFile::remove(at));
        QVERIFY(s.PlantAt(at, plant));
    }
    {
        QString why;
        const CMainFrame::Raised raised = CMainFrame::RaiseRunningProgram(dataDir, &why);
        CMainFrame second;
        QVERIFY(!second.Create(dataDir));
        QCOMPARE(second.Panel(), nullptr);
        if (claim == Claim::RaiseRefused) {
            QCOMPARE(raised, CMainFrame::Raised::Refused);
            QVERIFY2(why.contains(at), qPrintable(why));
            QVERIFY(!second.GaveWay());
            QVERIFY2(second.ClaimError().contains(why), qPrintable(second.ClaimError()));
        } else {
            QCOMPARE(raised, CMainFrame::Raised::Asked);
            QVERIFY(second.GaveWay());
            QVERIFY2(second.ClaimError().isEmpty(), qPrintable(second.ClaimError()));
        }
    }

    s.watch.Arm("the save");
    {
        CPlanKeeper& keeper = *s.keeper;
        DDayItem record = YearlyRecord(SAVED, QStringLiteral("일"), 6, 1);
        keeper.Store().AddItem(record);
        keeper.Settings().icalendarFeed = true;
        keeper.SaveAndReport(); // fails where a folder stands at the plan's name
        keeper.WriteFeed();
        keeper.SaveSettings(QRect(10, 20, 300, 200), QSize(), CPlanKeeper::SaveWhen::Always);
        CReminderLog log(QFileInfo(plan).absolutePath());
        log.Load();
        log.SetLastChecked(QDateTime::currentDateTime());
        log.Save();
    }

    s.watch.Arm("the end");
    s.keeper->SaveSettings(QRect(30, 40, 300, 200), QSize(), CPlanKeeper::SaveWhen::Always);
    s.keeper->End(false);
    s.keeper.reset();
    s.frame.reset();

    s.watch.Arm("the start after");
    s.frame = std::make_unique<CMainFrame>();
    QVERIFY2(s.frame->Create(dataDir), qPrintable(s.frame->ClaimError()));
    {
        CPlanKeeper& keeper = s.StartKeeper();
        QTRY_VERIFY(!keeper.Loading());
        keeper.StartReminders();
        QTRY_VERIFY(Titles(keeper.Store()).contains(COPIED));
        // What the first run saved is read again wherever the plan is a file.
        if (IsRegular(plan))
            QVERIFY(Titles(keeper.Store()).contains(SAVED));
    }

    s.watch.Arm("the end after");
    s.keeper->End(false);
    s.keeper.reset();
    s.frame.reset();
    s.watch.Idle();
    NothingFollowed(s, at, plant, after, messages.texts);
}

// Under the usual umask (022) what the program makes is the user's alone, and a file it
// replaces keeps the mode it had.
void TestFilePolicy::newFilesAreTheUsersAlone()
{
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    {
        // A plan of the user's alone stays so through a save, and so does the copy kept of
        // one that could not be read to its end.
        const Messages messages; // where the copy was kept
        Sandbox s;
        QVERIFY(s.ready);
        const QString plan = s.settings.PlanFilePath();
        const DDayItem kept = YearlyRecord(QStringLiteral("있던 것"), QStringLiteral("가족"), 5, 8);
        QVERIFY(WritePlanDocument(plan, std::vector{kept}, nullptr));
        QVERIFY(QFile::setPermissions(plan, SafeFile::PRIVATE));
        DDayItem record = YearlyRecord(SAVED, QStringLiteral("일"), 6, 1);
        CPlanKeeper& keeper = s.StartKeeper();
        keeper.Store().AddItem(record);
        QVERIFY(keeper.SaveAndReport());
        QCOMPARE(ModeOf(plan), 0600);

        QVERIFY(WriteBrokenPlan(plan));
        CPlanKeeper& again = s.StartKeeper();
        QCOMPARE(again.Store().Disk().ReadStatus(), PlanReadStatus::Incomplete);
        QCOMPARE(ModeOf(plan + QStringLiteral(".bak")), 0600);
        again.Store().AddItem(record);
        QVERIFY(again.SaveAndReport());
        QCOMPARE(ModeOf(plan), 0600);
    }
    {
        // An installed program (its folder holds no lunar table, the tree beside it does)
        // keeps its data in the per-user folder, which it makes.
        const Messages messages;
        Sandbox s;
        QVERIFY(s.ready);
        const QString bin = s.folders.filePath(QStringLiteral("usr/bin"));
        const QString table =
            s.folders.filePath(QStringLiteral("usr/share/wendaly/lunartosolar.txt"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(QFileInfo(table).path()));
        QVERIFY(QFile::copy(QStringLiteral(WENDALY_SOURCE_DIR "/resources/lunartosolar.txt"),
                            table));
        AppSettings settings(bin);
        const QString dataDir = settings.DataDir();
        QCOMPARE(QDir(dataDir),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QCOMPARE(ModeOf(dataDir), 0700);
        QString feed;
        {
            CPlanKeeper keeper(settings);
            CDDayWnd::ShowWhatIsTold(keeper, nullptr);
            keeper.Start();
            DDayItem record = YearlyRecord(SAVED, QStringLiteral("일"), 6, 1);
            keeper.Store().AddItem(record);
            keeper.Settings().icalendarFeed = true;
            QVERIFY(keeper.SaveAndReport());
            keeper.SaveSettings(QRect(10, 20, 300, 200), QSize(), CPlanKeeper::SaveWhen::Always);
            keeper.StartReminders();
            feed = keeper.FeedPath();
        } // what has rung is written as the keeper goes
        const QString state = CReminderLog::DefaultFolder();
        const QString log =
            CReminderLog(QFileInfo(settings.PlanFilePath()).absolutePath()).FilePath();
        for (const QString& made : {settings.PlanFilePath(), settings.IniFilePath(), feed, log})
            QVERIFY2(IsRegular(made), qPrintable(made));
        QCOMPARE(ModeOf(state), 0700);
        for (const QString& path : EntriesBelow(dataDir) + EntriesBelow(state)) {
            if (IsRegular(path))
                QVERIFY2(ModeOf(path) == 0600,
                         qPrintable(QStringLiteral("%1: %2").arg(path).arg(ModeOf(path), 0, 8)));
        }
        QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join(u'\n')));
    }
}

QTEST_MAIN(TestFilePolicy)
#include "tst_filepolicy.moc"
