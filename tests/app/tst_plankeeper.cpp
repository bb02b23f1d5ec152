#include "AppSettings.h"
#include "CalendarTransfer.h"
#include "CollectedMessages.h"
#include "DDayWnd.h"
#include "FileBytes.h"
#include "HeldReadAhead.h"
#include "ICalendar.h"
#include "MessageBox.h"
#include "OwnFolders.h"
#include "PlanFile.h"
#include "PlanKeeper.h"
#include "ReminderLog.h"
#include "Reminders.h"
#include "StoreTitles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A keeper on a temporary program folder, no window, with a clock the test can move.
struct Fixture
{
    Fixture()
        : settings(Folder())
    {
    }

    // The program folder; a folder of its own inside the temporary one, so that a test can
    // put something else where it was.
    QString Folder()
    {
        const QString folder = dir.filePath(QStringLiteral("program"));
        QDir().mkpath(folder);
        return folder;
    }

    CPlanKeeper& Start()
    {
        keeper = std::make_unique<CPlanKeeper>(settings, [this] { return today; });
        CDDayWnd::ShowWhatIsTold(*keeper, nullptr); // as a panel would show it
        keeper->Start();
        return *keeper;
    }

    void AddItem(const QString& title, const QString& type, int month, int day)
    {
        DDayItem item = YearlyRecord(title, type, month, day);
        keeper->Store().AddItem(item);
    }

    QStringList Titles() const { return ::Titles(keeper->Store()); }

    QTemporaryDir dir;
    AppSettings settings;
    QDate today = QDate(2024, 3, 10);
    std::unique_ptr<CPlanKeeper> keeper;
};

// A record that rings on `date` at 10:30.
DDayItem AlarmOn(const QDate& date, const QString& title)
{
    DDayItem item;
    item.title = title;
    item.type = QStringLiteral("일정");
    item.year = quint16(date.year());
    item.month = quint16(date.month());
    item.day = quint16(date.day());
    item.alarm = true;
    item.alarmDate = AlarmDateValue(date);
    item.alarmTime = 1030;
    return item;
}

// The titles of the calendar at `path`, sorted; none when it is no calendar.
QStringList FeedTitles(const QString& path, const DayCounter& counter, const QDate& today)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const ICalendarImport read = ReadICalendar(file.readAll(), counter, {}, today);
    QStringList titles;
    for (const DDayItem& record : read.records)
        titles << record.title;
    titles.sort();
    return titles;
}

} // namespace

class TestPlanKeeper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manyConflictCopiesAreOneReport();
    void aRecordDeletedAfterACopyStaysDeleted_data();
    void aRecordDeletedAfterACopyStaysDeleted();
    void aPlanThatIsNoFileIsSaid();

    void worksWithoutAWindow();
    void aPlanBeingReadIsNeitherWrittenNorFollowed();

    void midnightRecountsAndResorts();
    void resumeRecounts();
    void aResumeDoesNotStartTheReminders();
    void aDateChangeRecountsAndRearms();
    void midnightInterval_data();
    void midnightInterval();
    void midnightTimerIsArmedForTheNextMidnight();

    void anOutsideChangeArmsItsAlarm();
    void anUnusableReminderFolderIsSaidOnce();

    void aFailedSaveIsReportedOnceAndRetried();
    void backupNoticeShownOnce();
    void theEndSavesWhatAFailedSaveLeft_data();
    void theEndSavesWhatAFailedSaveLeft();

    void aStartRemovesWhatADeadSaveStaged();
    void anEditIsSavedAndTold_data();
    void anEditIsSavedAndTold();
    void theFeedFollowsEverySave_data();
    void theFeedFollowsEverySave();
    void aFeedThatCannotBeWrittenIsSaidOnce();
    void aStartFreshensTheFeed_data();
    void aStartFreshensTheFeed();
    void anOutsideChangeReachesTheFeed();

private:
    QTemporaryDir folders;
};

void TestPlanKeeper::initTestCase()
{
    // The keeper keeps what rang beside no real folder of the user's.
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
    QStandardPaths::setTestModeEnabled(true);
}

void TestPlanKeeper::worksWithoutAWindow()
{
    // No window and no display (this test has no GUI application): the keeper reads the plan
    // and the filter the settings file holds, and follows the date.
    Fixture f;
    {
        QFile ini(f.settings.IniFilePath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[wendal]\nFilter=가족\n");
    }
    {
        CDataMgr other(f.settings.LunarTablePath(), f.settings.PlanFilePath());
        for (const QString& type : {QStringLiteral("가족"), QStringLiteral("일")}) {
            DDayItem item;
            item.title = type + QStringLiteral(" 기념");
            item.type = type;
            item.month = 5;
            item.day = 1;
            other.AddItem(item);
        }
        QVERIFY(other.SavePlan());
    }
    CPlanKeeper& keeper = f.Start();
    QCOMPARE(f.Titles(), QStringList{"가족 기념"});
    QCOMPARE(keeper.Store().AllItems().size(), size_t(2));
    QCOMPARE(keeper.CountedDate(), f.today);
    QVERIFY(keeper.MidnightTimer().isActive());

    // A second start of the same keeper reads nothing again.
    f.AddItem(QStringLiteral("새 기념"), QStringLiteral("가족"), 6, 1);
    keeper.Start();
    QCOMPARE(keeper.Store().AllItems().size(), size_t(3));
}

void TestPlanKeeper::aPlanBeingReadIsNeitherWrittenNorFollowed()
{
    Messages messages;
    Fixture f;
    const QString plan = f.settings.PlanFilePath();
    const QDate tomorrow = QDate::currentDate().addDays(1);
    std::vector<DDayItem> records{
        AlarmOn(tomorrow, QStringLiteral("내일")),
        YearlyRecord(QStringLiteral("생일"), QStringLiteral("가족"), 5, 8)};
    QVERIFY(WritePlanDocument(plan, records, nullptr));
    const QByteArray before = ReadAll(plan);
    // A sync tool's copy waits beside it: merged once the plan is there to merge into.
    DDayItem copied = YearlyRecord(QStringLiteral("사본에만"), QStringLiteral("가족"), 6, 1);
    const QString copy =
        QDir(f.settings.DataDir()).filePath(QStringLiteral("wendal.sync-conflict-1.xml"));
    QVERIFY(WritePlanDocument(copy, std::vector<DDayItem>{copied}, nullptr));

    HeldReadAhead held(f.settings.LunarTablePath(), plan);
    f.keeper = std::make_unique<CPlanKeeper>(f.settings); // the local date: it takes the read
    CPlanKeeper& keeper = *f.keeper;
    CDDayWnd::ShowWhatIsTold(keeper, nullptr);
    QSignalSpy loaded(&keeper, &CPlanKeeper::loaded);
    keeper.Start();
    QVERIFY(keeper.Loading());
    QVERIFY(keeper.Store().AllItems().empty());

    // The empty store is never written over the plan, nor in a feed or a calendar.
    keeper.Settings().icalendarFeed = true;
    QVERIFY(!keeper.SaveAndReport());
    keeper.WriteFeed();
    keeper.SaveBeforeTheEnd(true);
    const QString exported = f.dir.filePath(QStringLiteral("out.ics"));
    QVERIFY(!keeper.ExportICalendar(exported).isEmpty());
    const QString calendar = f.dir.filePath(QStringLiteral("in.ics"));
    DDayItem imported = YearlyRecord(QStringLiteral("가져올 것"), QStringLiteral("일"), 8, 1);
    imported.uid = NewRecordUid();
    QVERIFY(WriteAll(calendar, WriteICalendar({imported}, DayCounter(),
                                              {QDateTime::currentDateTime()})));
    QString refused;
    connect(&keeper, &CPlanKeeper::importFinished, &keeper,
            [&refused](const CPlanKeeper::ICalendarAdded& added) { refused = added.error; });
    QVERIFY(keeper.StartImport(calendar));
    QTRY_VERIFY(!refused.isEmpty());
    keeper.StartReminders();
    QVERIFY(!keeper.RemindersStarted());
    QCoreApplication::processEvents(); // nor is the copy merged meanwhile
    QCOMPARE(ReadAll(plan), before);
    QVERIFY(!QFile::exists(keeper.FeedPath()));
    QVERIFY(!QFile::exists(exported));
    QVERIFY(messages.texts.isEmpty());

    held.Release();
    QVERIFY(loaded.wait());
    QVERIFY(!keeper.Loading());
    QCOMPARE(keeper.CountedDate(), QDate::currentDate());
    keeper.StartReminders();
    QVERIFY(keeper.RemindersStarted());
    QCOMPARE(keeper.Reminders().NextDue(), std::optional(QDateTime(tomorrow, QTime(10, 30))));
    // The copy merged and saved as at any start, and the file followed from now on.
    QTRY_COMPARE(keeper.Store().AllItems().size(), size_t(3));
    QTRY_VERIFY(!keeper.Store().HasUnsavedChanges());
    QCOMPARE(messages.texts.size(), 1);
    records.push_back(copied);
    records.push_back(YearlyRecord(QStringLiteral("다른 곳에서"), QStringLiteral("일"), 7, 1));
    QVERIFY(WritePlanDocument(plan, records, nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(keeper.Store().AllItems().size(), size_t(records.size()), 10000);
}

void TestPlanKeeper::aDateChangeRecountsAndRearms()
{
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    keeper.StartReminders();
    QVERIFY(!keeper.Reminders().NextDue());
    QSignalSpy recounted(&keeper, &CPlanKeeper::recounted);
    // Put in the store behind the reminders' back: only a look at the records finds it.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    DDayItem item = AlarmOn(tomorrow, QStringLiteral("내일"));
    keeper.Store().AddItem(item);
    const qint32 before = keeper.Store().GetItem(0)->daysLeft;

    // The same day: nothing is counted again.
    keeper.CheckDate();
    QCOMPARE(recounted.count(), 0);
    QCOMPARE(keeper.Store().GetItem(0)->daysLeft, before);

    f.today = f.today.addDays(1);
    keeper.CheckDate();
    QCOMPARE(recounted.count(), 1);
    QCOMPARE(keeper.Store().GetItem(0)->daysLeft, before - 1);
    QCOMPARE(keeper.CountedDate(), f.today);
    QCOMPARE(keeper.Reminders().NextDue(), std::optional(QDateTime(tomorrow, QTime(10, 30))));
}

void TestPlanKeeper::aFailedSaveIsReportedOnceAndRetried()
{
    Messages messages;
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    f.AddItem(QStringLiteral("첫째"), QStringLiteral("일"), 5, 8);
    // A plain file where the data folder was: no file can be made in it.
    const QString folder = QFileInfo(f.settings.PlanFilePath()).absolutePath();
    const auto block = [&folder] {
        QFile plain(folder);
        return QDir(folder).removeRecursively() && plain.open(QIODevice::WriteOnly);
    };
    const auto unblock = [&folder] { return QFile::remove(folder) && QDir().mkpath(folder); };
    QVERIFY(block());

    QVERIFY(!keeper.SaveAndReport());
    QCOMPARE(messages.texts.size(), 1);
    const QString report = messages.texts.front();
    QVERIFY2(report.contains(QStringLiteral("저장하지 못했습니다")), qPrintable(report));
    // Why, in Korean: the data layer's English text is for logs only.
    QCOMPARE(keeper.Store().Disk().SaveError().step, PlanSaveStep::Open);
    QVERIFY2(report.contains(QStringLiteral("파일을 만들 수 없습니다")), qPrintable(report));
    QVERIFY2(!report.contains(keeper.Store().Disk().SaveError().detail), qPrintable(report));
    QCOMPARE(keeper.Store().GetCount(), 1u); // the records stay for the next save

    // The watch sees the folder go and tries again; so does the next edit. Still failing,
    // for the same cause: nothing more to say.
    QTest::qWait(3 * CPlanWatcher::SETTLE_MS);
    f.AddItem(QStringLiteral("둘째"), QStringLiteral("일"), 5, 9);
    QVERIFY(!keeper.SaveAndReport());
    QCOMPARE(messages.texts, QStringList{report});

    // Room again: the next change saves everything, and says nothing.
    QVERIFY(unblock());
    f.AddItem(QStringLiteral("셋째"), QStringLiteral("일"), 5, 10);
    QVERIFY(keeper.SaveAndReport());
    QCOMPARE(messages.texts.size(), 1);
    CDataMgr reread(f.settings.LunarTablePath(), f.settings.PlanFilePath());
    QVERIFY(reread.LoadPlan());
    QCOMPARE(reread.AllItems().size(), size_t(3));

    // A failure after a save that worked is news again.
    QVERIFY(block());
    f.AddItem(QStringLiteral("넷째"), QStringLiteral("일"), 5, 11);
    QVERIFY(!keeper.SaveAndReport());
    QCOMPARE(messages.texts.size(), 2);
}

void TestPlanKeeper::backupNoticeShownOnce()
{
    Fixture f;
    const QString plan = f.settings.PlanFilePath();
    {
        QFile broken(plan);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<?xml version=\"1.0\"?><WENDALY><DDAY/><anniversary><item title=");
    }
    CPlanKeeper& keeper = f.Start();
    QCOMPARE(keeper.Store().Disk().ReadStatus(), PlanReadStatus::Incomplete);
    Messages messages;

    keeper.SaveAndReport();
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts[0].contains(QDir::toNativeSeparators(plan + QStringLiteral(".bak"))),
             qPrintable(messages.texts[0]));
    QVERIFY(QFile::exists(plan + QStringLiteral(".bak")));

    keeper.SaveAndReport();
    QCOMPARE(messages.texts.size(), 1);
}

void TestPlanKeeper::midnightRecountsAndResorts()
{
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    QVERIFY(keeper.MidnightTimer().isActive());
    QVERIFY(keeper.MidnightTimer().isSingleShot());
    f.AddItem(QStringLiteral("next week"), QString(), 3, 17);
    f.AddItem(QStringLiteral("today"), QString(), 3, 10);
    f.AddItem(QStringLiteral("tomorrow"), QString(), 3, 11);
    QCOMPARE(f.Titles(), (QStringList{"today", "tomorrow", "next week"}));

    f.today = f.today.addDays(1);
    keeper.MidnightTimer().start(0);
    QTRY_COMPARE(f.Titles(), (QStringList{"tomorrow", "next week", "today"}));
    QCOMPARE(keeper.Store().GetItem(0)->daysLeft, 0);
    QCOMPARE(keeper.Store().GetItem(1)->daysLeft, 6);
    QCOMPARE(keeper.Store().GetItem(2)->daysLeft, 364);
    QCOMPARE(keeper.CountedDate(), f.today);
    // Re-armed for the next midnight.
    QVERIFY(keeper.MidnightTimer().isActive());
}

void TestPlanKeeper::resumeRecounts()
{
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    f.AddItem(QStringLiteral("tomorrow"), QString(), 3, 11);
    QCOMPARE(keeper.Store().GetItem(0)->daysLeft, 1);

    // Slept through midnight: the midnight timer's clock stood still meanwhile.
    f.today = f.today.addDays(1);
    emit keeper.Resume().resumed();
    QCOMPARE(keeper.Store().GetItem(0)->daysLeft, 0);
    QCOMPARE(keeper.CountedDate(), f.today);
}

void TestPlanKeeper::aResumeDoesNotStartTheReminders()
{
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    const QDate tomorrow = QDate::currentDate().addDays(1);
    DDayItem item = AlarmOn(tomorrow, QStringLiteral("내일"));
    keeper.Store().AddItem(item);
    // Started on records not all there yet, they would count what rang while the program was
    // off as seen.
    emit keeper.Resume().resumed();
    QVERIFY(!keeper.Reminders().NextDue());
    keeper.StartReminders();
    QCOMPARE(keeper.Reminders().NextDue(), std::optional(QDateTime(tomorrow, QTime(10, 30))));
    emit keeper.Resume().resumed(); // looked at again once started
    QCOMPARE(keeper.Reminders().NextDue(), std::optional(QDateTime(tomorrow, QTime(10, 30))));
}

void TestPlanKeeper::midnightInterval_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("expected");
    constexpr qint64 margin = 1000;
    constexpr qint64 hour = 3600 * 1000;
    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone seoul("Asia/Seoul");
    QTest::newRow("noon") << QDateTime(QDate(2024, 3, 10), QTime(12, 0), utc) << 12 * hour + margin;
    QTest::newRow("a second before midnight")
        << QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59), utc) << 1000 + margin;
    QTest::newRow("at midnight") << QDateTime(QDate(2024, 3, 10), QTime(0, 0), utc)
                                 << 24 * hour + margin;
    QTest::newRow("Seoul evening") << QDateTime(QDate(2024, 3, 10), QTime(21, 30), seoul)
                                   << 2 * hour + hour / 2 + margin;
    QTest::newRow("end of the year") << QDateTime(QDate(2024, 12, 31), QTime(18, 0), utc)
                                     << 6 * hour + margin;
    if (berlin.isValid()) {
        // Days of 23 and 25 hours: the next local midnight, not 24 hours on.
        QTest::newRow("spring forward") << QDateTime(QDate(2024, 3, 31), QTime(0, 30), berlin)
                                        << 22 * hour + hour / 2 + margin;
        QTest::newRow("fall back") << QDateTime(QDate(2024, 10, 27), QTime(0, 30), berlin)
                                   << 24 * hour + hour / 2 + margin;
    }
}

void TestPlanKeeper::midnightInterval()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(CPlanKeeper::MidnightInterval(now)), expected);
}

void TestPlanKeeper::midnightTimerIsArmedForTheNextMidnight()
{
    Fixture f;
    // The interval shrinks as time goes on: the armed one lies between the two bounds.
    const int before = CPlanKeeper::MidnightInterval(QDateTime::currentDateTime());
    CPlanKeeper& keeper = f.Start();
    const int after = CPlanKeeper::MidnightInterval(QDateTime::currentDateTime());
    const int armed = keeper.MidnightTimer().interval();
    QVERIFY2(armed <= before && armed >= after,
             qPrintable(QStringLiteral("%1 not within %2..%3").arg(armed).arg(after).arg(before)));
}

void TestPlanKeeper::anOutsideChangeArmsItsAlarm()
{
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    QVERIFY(!keeper.Reminders().NextDue());
    // Another program (a sync tool) writes a plan whose record rings tomorrow at 10:30.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    CDataMgr other(f.settings.LunarTablePath(), f.settings.PlanFilePath());
    DDayItem item = AlarmOn(tomorrow, QStringLiteral("다른 곳에서"));
    other.AddItem(item);
    QVERIFY(other.SavePlan());
    QTRY_COMPARE_WITH_TIMEOUT(keeper.Store().AllItems().size(), size_t(1), 10000);
    QCOMPARE(keeper.Reminders().NextDue(), std::optional(QDateTime(tomorrow, QTime(10, 30))));
}

void TestPlanKeeper::anUnusableReminderFolderIsSaidOnce()
{
    // A plain file where the folder of what rang belongs.
    const QString state = CReminderLog::DefaultFolder();
    QVERIFY(QDir(state).removeRecursively());
    QVERIFY(QDir().mkpath(QFileInfo(state).absolutePath()));
    {
        QFile plain(state);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    Messages messages;
    {
        Fixture f;
        CPlanKeeper& keeper = f.Start();
        keeper.Reminders().Rearm();
        keeper.Reminders().Rearm();
        keeper.CheckDate();
    }
    QVERIFY(QFile::remove(state));
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.front().contains(QDir::toNativeSeparators(state)), qPrintable(messages.texts.front()));
}

void TestPlanKeeper::theEndSavesWhatAFailedSaveLeft_data()
{
    QTest::addColumn<bool>("roomAgain");  // the save works again before the end
    QTest::addColumn<bool>("unattended"); // ended by a signal: nobody to read a message
    QTest::addColumn<int>("keptBefore");  // files an earlier run kept beside the plan

    QTest::newRow("room again: saved") << true << false << 0;
    QTest::newRow("still failing: kept beside") << false << false << 0;
    QTest::newRow("beside an earlier run's") << false << false << 1;
    QTest::newRow("unattended: kept, no message") << false << true << 0;
}

void TestPlanKeeper::theEndSavesWhatAFailedSaveLeft()
{
    QFETCH(bool, roomAgain);
    QFETCH(bool, unattended);
    QFETCH(int, keptBefore);
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    Messages messages;
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    const QString plan = f.settings.PlanFilePath();
    const QString earlier = plan + QStringLiteral(".unsaved");
    if (keptBefore > 0) {
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    // Something a save cannot replace stands where the plan file goes.
    QVERIFY(QDir().mkpath(plan + QStringLiteral("/blocker")));
    f.AddItem(QStringLiteral("끝까지"), QStringLiteral("일"), 5, 8);
    QVERIFY(!keeper.SaveAndReport());
    QCOMPARE(messages.texts.size(), 1);
    messages.texts.clear();
    if (roomAgain)
        QVERIFY(QDir(plan).removeRecursively());

    keeper.End(unattended);

    const QString title = QStringLiteral("title=\"끝까지\"");
    if (roomAgain) {
        QVERIFY(read(plan).contains(title));
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(!QFile::exists(earlier));
        return;
    }
    const QString kept = keptBefore > 0 ? earlier + QStringLiteral(".2") : earlier;
    QVERIFY2(read(kept).contains(title), qPrintable(kept));
    if (keptBefore > 0)
        QCOMPARE(read(earlier), QStringLiteral("earlier"));
    QCOMPARE(messages.texts.size(), unattended ? 0 : 1);
    if (!unattended)
        QVERIFY2(messages.texts.front().contains(QDir::toNativeSeparators(kept)),
                 qPrintable(messages.texts.front()));
}

// Three hundred conflict copies at once (a sync tool left behind): one save, one report that
// names a few copies and titles and counts the rest, every record taken once.
void TestPlanKeeper::manyConflictCopiesAreOneReport()
{
    Fixture f;
    constexpr int COPIES = 300;
    for (int i = 0; i < COPIES; ++i) {
        DDayItem item;
        item.title = QStringLiteral("<b>사본 %1</b>").arg(i);
        item.type = QStringLiteral("가족");
        item.month = 5;
        item.day = 8;
        const QString copy = QDir(f.settings.DataDir())
                                 .filePath(QStringLiteral("wendal.sync-conflict-2026%1.xml").arg(i));
        QVERIFY(WritePlanDocument(copy, std::vector<DDayItem>{item}, nullptr));
    }
    Messages messages;
    CPlanKeeper& keeper = f.Start();
    QTRY_COMPARE(keeper.Store().AllItems().size(), size_t(COPIES));
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts[0].contains(QStringLiteral("%1개를").arg(COPIES)), qPrintable(messages.texts[0]));
    QVERIFY2(messages.texts[0].count(QStringLiteral("사본 ")) <= 5 + 3, qPrintable(messages.texts[0]));
    QVERIFY(messages.texts[0].contains(QStringLiteral("외 %1개").arg(COPIES - 3)));
    QVERIFY(messages.texts[0].size() < 1000);
    QVERIFY(!keeper.Store().HasUnsavedChanges());

    // All of them count as merged: a later look at the folder takes nothing again.
    CPlanKeeper& again = f.Start();
    QTest::qWait(50);
    QCOMPARE(again.Store().AllItems().size(), size_t(COPIES));
    QCOMPARE(messages.texts.size(), 1);
}

void TestPlanKeeper::aRecordDeletedAfterACopyStaysDeleted_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("another machine, its own state") << "state gone";
    QTest::newRow("the copy put back, a time of its own") << "copy back";
    QTest::newRow("no state can be kept") << "state unusable";
}

// A record that came from a conflict copy and was deleted here never comes back from it.
void TestPlanKeeper::aRecordDeletedAfterACopyStaysDeleted()
{
    QFETCH(QString, then);
    Fixture f;
    const QString state = CReminderLog::DefaultFolder();
    QDir(state).removeRecursively();
    if (then == "state unusable") {
        QVERIFY(QDir().mkpath(QFileInfo(state).path()));
        QFile blocker(state);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString copy = QDir(f.settings.DataDir())
                             .filePath(QStringLiteral("wendal.sync-conflict-20261222-101010-ABCDEFG.xml"));
    QVERIFY(WritePlanDocument(
        copy, std::vector<DDayItem>{YearlyRecord(QStringLiteral("사본에만"), QStringLiteral("가족"), 5, 8)},
        nullptr));
    QFile original(copy);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    Messages messages;
    CPlanKeeper& keeper = f.Start();
    QTRY_COMPARE(f.Titles(), QStringList{QStringLiteral("사본에만")});
    QVERIFY(!QFile::exists(copy));
    QVERIFY2(messages.texts.value(0).contains(QStringLiteral(".merged")), qPrintable(messages.texts.value(0)));
    QVERIFY(keeper.Store().DeleteItem(0));
    QVERIFY(keeper.SaveAndReport());

    if (then == "state gone")
        QDir(state).removeRecursively();
    if (then == "copy back") {
        QTest::qWait(20);
        QFile back(copy);
        QVERIFY(back.open(QIODevice::WriteOnly));
        back.write(bytes);
    }
    CPlanKeeper& again = f.Start();
    QTest::qWait(50);
    QVERIFY(f.Titles().isEmpty());
    QVERIFY(again.Store().AllItems().empty());
    if (QFileInfo(state).isFile())
        QFile::remove(state);
}

// A FIFO where the plan file goes is never read (it would block the start), and the user is
// told what stands there; the next save puts the file in its place.
void TestPlanKeeper::aPlanThatIsNoFileIsSaid()
{
#ifdef Q_OS_UNIX
    Fixture f;
    const QString plan = QDir(f.settings.DataDir()).filePath(QStringLiteral("wendal.xml"));
    QCOMPARE(::mkfifo(QFile::encodeName(plan).constData(), 0600), 0);
    Messages messages;
    CPlanKeeper& keeper = f.Start();
    QTRY_COMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts[0].contains(QStringLiteral("보통 파일이 아니어서")), qPrintable(messages.texts[0]));
    f.AddItem(QStringLiteral("새 기념일"), QStringLiteral("가족"), 5, 8);
    QVERIFY(keeper.SaveAndReport());
    QVERIFY(QFileInfo(plan).isFile());
#else
    QSKIP("FIFOs are a Unix thing");
#endif
}

void TestPlanKeeper::theFeedFollowsEverySave_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("atTheEnd"); // saved by the end of the run, not by an edit

    QTest::newRow("on, an edit saved") << true << false;
    QTest::newRow("on, saved at the end") << true << true;
    QTest::newRow("off, an edit saved") << false << false;
    QTest::newRow("off, saved at the end") << false << true;
}

void TestPlanKeeper::aStartRemovesWhatADeadSaveStaged()
{
    Fixture f;
    const QDir data(f.Folder());
    const QStringList staged{QStringLiteral("wendal.xml.new-Ab3dE9"), QStringLiteral("wendal.ini.new-q1w2e3"),
                             QStringLiteral("wendaly.ics.new-000000"), QStringLiteral("wendal.xml.new-4242")};
    const QStringList others{QStringLiteral("notes.new-Ab3dE9"), QStringLiteral("wendal.xml.new-")};
    for (const QString& name : staged + others)
        QVERIFY(WriteAll(data.filePath(name), "x"));
    f.Start();
    QCoreApplication::processEvents(); // after the first paint
    for (const QString& name : staged)
        QVERIFY2(!data.exists(name), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(data.exists(name), qPrintable(name));
}

void TestPlanKeeper::anEditIsSavedAndTold_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("added") << "add";
    QTest::newRow("changed") << "change";
    QTest::newRow("removed") << "remove";
    QTest::newRow("changed, but gone meanwhile") << "change gone";
}

// What the editor and the list hand over is changed in the store, saved, and told to the
// views; the reminders follow it.
void TestPlanKeeper::anEditIsSavedAndTold()
{
    QFETCH(QString, edit);
    const Messages messages;
    Fixture f;
    f.today = QDate::currentDate(); // the reminders ring on the clock's days
    CPlanKeeper& keeper = f.Start();
    keeper.StartReminders();
    keeper.Add(AlarmOn(f.today.addDays(5), QStringLiteral("그대로")));
    keeper.Add(AlarmOn(f.today.addDays(9), QStringLiteral("고칠 것")));
    const quint32 id = keeper.Store().IdAt(1);
    QSignalSpy told(&keeper, &CPlanKeeper::recordsChanged);
    bool taken = true;
    QStringList expected{QStringLiteral("그대로"), QStringLiteral("고칠 것")};
    if (edit == "add") {
        keeper.Add(AlarmOn(f.today.addDays(1), QStringLiteral("새 것")));
        expected.prepend(QStringLiteral("새 것"));
    } else if (edit == "remove") {
        QVERIFY(keeper.Remove(id));
        expected.removeLast();
    } else {
        if (edit == "change gone")
            QVERIFY(keeper.Store().RemoveItem(id));
        // Sooner now: it goes first.
        taken = keeper.Change(id, AlarmOn(f.today.addDays(2), QStringLiteral("고친 것")));
        expected = edit == "change gone" ? QStringList{QStringLiteral("그대로")}
                                         : QStringList{QStringLiteral("고친 것"), QStringLiteral("그대로")};
    }
    QCOMPARE(taken, edit != "change gone");
    QCOMPARE(told.size(), taken ? 1 : 0);
    QCOMPARE(f.Titles(), expected);
    if (taken) {
        CDataMgr saved(f.settings.LunarTablePath(), f.settings.PlanFilePath(), [&f] { return f.today; });
        QVERIFY(saved.LoadPlan());
        QCOMPARE(Titles(saved), expected);
        QCOMPARE(keeper.Reminders().NextDue(),
                 std::optional(QDateTime(f.today.addDays(edit == "add" ? 1 : edit == "change" ? 2 : 5),
                                         QTime(10, 30))));
    }
    QVERIFY(messages.texts.isEmpty());
}

void TestPlanKeeper::theFeedFollowsEverySave()
{
    QFETCH(bool, on);
    QFETCH(bool, atTheEnd);
    const Messages messages;
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    keeper.Settings().icalendarFeed = on;
    const QString feed = keeper.FeedPath();
    QCOMPARE(QFileInfo(feed).dir(), QFileInfo(f.settings.PlanFilePath()).dir());
    QCOMPARE(QFileInfo(feed).fileName(), QStringLiteral("wendaly.ics"));
    // A feed left from when the option was on.
    {
        QFile old(feed);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    f.AddItem(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 5, 8);
    QVERIFY(keeper.SaveAndReport());
    f.AddItem(QStringLiteral("결혼기념일"), QStringLiteral("기념일"), 10, 3);
    if (atTheEnd)
        keeper.End(true);
    else
        QVERIFY(keeper.SaveAndReport());

    QVERIFY(messages.texts.isEmpty());
    if (!on) {
        QCOMPARE(ReadAll(feed), QByteArray("old")); // left alone, not removed
        return;
    }
    // Every record as the last save left them.
    QCOMPARE(FeedTitles(feed, keeper.Store().Counter(), f.today),
             (QStringList{QStringLiteral("결혼기념일"), QStringLiteral("엄마 생신")}));
}

void TestPlanKeeper::aStartFreshensTheFeed_data()
{
    QTest::addColumn<QString>("before"); // what stands at wendaly.ics as the program starts
    QTest::addColumn<bool>("written");

    QTest::newRow("none: made") << "none" << true;
    QTest::newRow("older than the plan (changed with no panel running): written again")
        << "older" << true;
    QTest::newRow("as new as the plan: left alone") << "newer" << false;
    QTest::newRow("a folder: left for the next save to say") << "folder" << false;
}

// A feed kept for calendar apps follows the plan also when the plan changed while no panel
// ran: the start writes it again when it is missing or older.
void TestPlanKeeper::aStartFreshensTheFeed()
{
    QFETCH(QString, before);
    QFETCH(bool, written);
    const Messages messages;
    Fixture f;
    QVERIFY(WriteAll(f.settings.IniFilePath(), "[wendal]\nICalendarFeed=1\n"));
    const QString feed = CCalendarTransfer::FeedPath(f.settings.PlanFilePath());
    {
        CDataMgr other(f.settings.LunarTablePath(), f.settings.PlanFilePath());
        DDayItem item = YearlyRecord(QStringLiteral("엄마 생신"), QStringLiteral("생일"), 5, 8);
        other.AddItem(item);
        QVERIFY(other.SavePlan());
    }
    const QDateTime planTime = QFileInfo(f.settings.PlanFilePath()).lastModified();
    if (before == "folder") {
        QVERIFY(QDir().mkpath(feed));
    } else if (before != "none") {
        QVERIFY(WriteAll(feed, "old"));
        QFile file(feed);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(planTime.addSecs(before == "older" ? -60 : 60),
                                 QFileDevice::FileModificationTime));
    }
    CPlanKeeper& keeper = f.Start();
    QCoreApplication::processEvents(); // after the first paint
    if (before == "folder") {
        QVERIFY(QFileInfo(feed).isDir());
    } else if (written) {
        QCOMPARE(FeedTitles(feed, keeper.Store().Counter(), f.today),
                 QStringList{QStringLiteral("엄마 생신")});
    } else {
        QCOMPARE(ReadAll(feed), QByteArray("old"));
    }
    QVERIFY(messages.texts.isEmpty());
}

// A change another program made (a command-line import, a sync) reaches the feed as the
// panel's own saves do.
void TestPlanKeeper::anOutsideChangeReachesTheFeed()
{
    const Messages messages;
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    keeper.Settings().icalendarFeed = true;
    CDataMgr other(f.settings.LunarTablePath(), f.settings.PlanFilePath());
    DDayItem item = YearlyRecord(QStringLiteral("다른 곳에서"), QStringLiteral("생일"), 5, 8);
    other.AddItem(item);
    QVERIFY(other.SavePlan());
    QTRY_COMPARE_WITH_TIMEOUT(keeper.Store().AllItems().size(), size_t(1), 10000);
    QCOMPARE(FeedTitles(keeper.FeedPath(), keeper.Store().Counter(), f.today),
             QStringList{QStringLiteral("다른 곳에서")});
    QVERIFY(messages.texts.isEmpty());
}

void TestPlanKeeper::aFeedThatCannotBeWrittenIsSaidOnce()
{
    const Messages messages;
    Fixture f;
    CPlanKeeper& keeper = f.Start();
    keeper.Settings().icalendarFeed = true;
    // Something no file can replace stands where the feed goes.
    QVERIFY(QDir().mkpath(keeper.FeedPath() + QStringLiteral("/blocker")));
    f.AddItem(QStringLiteral("하나"), QStringLiteral("일"), 5, 8);
    QVERIFY(keeper.SaveAndReport()); // the records are saved all the same
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.front().contains(QDir::toNativeSeparators(keeper.FeedPath())),
             qPrintable(messages.texts.front()));
    f.AddItem(QStringLiteral("둘"), QStringLiteral("일"), 6, 9);
    QVERIFY(keeper.SaveAndReport());
    QCOMPARE(messages.texts.size(), 1);
    // Once it can be written, the next save writes it.
    QVERIFY(QDir(keeper.FeedPath()).removeRecursively());
    QVERIFY(keeper.SaveAndReport());
    QVERIFY(QFileInfo(keeper.FeedPath()).isFile());
    QCOMPARE(messages.texts.size(), 1);
}

QTEST_GUILESS_MAIN(TestPlanKeeper)
#include "tst_plankeeper.moc"
