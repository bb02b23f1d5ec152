// Runs the reminders of one data folder as the program does: its store, the log of what rang
// (in the user's state folder), the scheduler and the real notifier, for a while.
// Usage: e2e_reminder_run <data folder> <lunartosolar.txt> [--now <yyyy-MM-ddTHH:mm:ss>]
//                         [--for <seconds>] [--until-activated]
// --now starts the clock at that local time (it then runs at the real pace); without it the
// clock is the system's. Prints "armed <due|none>" after the start, "ring <title>" for every
// note handed to the notifier, "shown <route> <key>" when it is up, "activated <title>" when
// the user clicked one.
#include "DataMgr.h"
#include "Notifier.h"
#include "ReminderLog.h"
#include "ReminderScheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Hands every note on to the real notifier, saying so.
struct PrintingNotifier : IReminderNotifier
{
    explicit PrintingNotifier(IReminderNotifier& next) : next(next) {}
    void Show(const ReminderNote& note) override
    {
        Print(QStringLiteral("ring %1%2").arg(note.missed ? QStringLiteral("missed ") : QString(),
                                               note.summary));
        next.Show(note);
    }
    IReminderNotifier& next;
};

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s <data folder> <lunartosolar.txt> [--now <yyyy-MM-ddTHH:mm:ss>] "
                 "[--for <seconds>] [--until-activated]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 3)
        return Usage(argv[0]);
    const QString dataFolder = args[1];
    const QString tablePath = args[2];
    QDateTime start;
    int seconds = 5;
    bool untilActivated = false;
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--now") && i + 1 < args.size()) {
            start = QDateTime::fromString(args[++i], Qt::ISODate);
            if (!start.isValid())
                return Usage(argv[0]);
        } else if (args[i] == QLatin1String("--for") && i + 1 < args.size()) {
            seconds = args[++i].toInt();
        } else if (args[i] == QLatin1String("--until-activated")) {
            untilActivated = true;
        } else {
            return Usage(argv[0]);
        }
    }

    QElapsedTimer elapsed;
    elapsed.start();
    const CReminderScheduler::Clock clock = [start, &elapsed] {
        return start.isValid() ? start.addMSecs(elapsed.elapsed()) : QDateTime::currentDateTime();
    };
    CDataMgr store(tablePath, QDir(dataFolder).filePath(QStringLiteral("wendal.xml")),
                   [&clock] { return clock().date(); });
    store.LoadPlan();
    store.SetFilter(false, QString());

    CReminderLog log(dataFolder);
    CNotifier notifier;
    PrintingNotifier printing(notifier);
    QObject::connect(&notifier, &CNotifier::shown, [](const QString& key, CNotifier::Route route) {
        const char* name = route == CNotifier::Route::Service ? "service"
                           : route == CNotifier::Route::Tray  ? "tray"
                                                              : "window";
        Print(QStringLiteral("shown %1 %2").arg(QLatin1String(name), key));
    });
    QObject::connect(&notifier, &CNotifier::activated,
                     [untilActivated](const QString& /*key*/, const DDayItem& record) {
                         Print(QStringLiteral("activated %1").arg(record.title));
                         if (untilActivated)
                             QCoreApplication::quit();
                     });

    CReminderScheduler scheduler(
        printing, log, TableOccurrences(store.Table()),
        [&store] {
            std::vector<DDayItem> records;
            for (unsigned i = 0; i < store.GetCount(); ++i)
                records.push_back(*store.GetItem(int(i)));
            return records;
        },
        clock);
    scheduler.Start();
    const std::optional<QDateTime> next = scheduler.NextDue();
    Print(QStringLiteral("armed %1")
              .arg(next ? next->toString(Qt::ISODate) : QStringLiteral("none")));

    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
