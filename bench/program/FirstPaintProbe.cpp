// Linked into the start-up benchmark programs (the panel program and the bare window): when
// the first top-level window has been painted and flushed, prints the time since the process
// started and the CPU time it used so far, then its memory after a hold, and quits.
//
// WENDALY_BENCH_T0    wall-clock seconds (bash's $EPOCHREALTIME) taken just before exec; when
//                     absent, the process start time in /proc/self/stat is used (10 ms steps).
// WENDALY_BENCH_HOLD_MS  unset: quit right after the first paint; N > 0: stay idle N ms, print
//                     VmHWM and VmRSS, quit; 0: never quit (for the idle wake-up count).
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

double NowSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds since this process was exec'd.
double SecondsSinceStart()
{
    if (const char* t0 = std::getenv("WENDALY_BENCH_T0"); t0 && *t0)
        return NowSeconds(CLOCK_REALTIME) - std::strtod(t0, nullptr);

    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Field 22 (starttime, clock ticks since boot) counts from the closing parenthesis of
    // the command name, which may itself hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double started = fields[19].toDouble() / double(sysconf(_SC_CLK_TCK));
    return NowSeconds(CLOCK_BOOTTIME) - started;
}

QByteArray StatusField(const QByteArray& status, const char* name)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').value(0);
    }
    return "?";
}

void PrintMemory(const char* when)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray status = file.readAll();
    std::printf("%s_hwm_kb %s\n%s_rss_kb %s\n", when, StatusField(status, "VmHWM:").constData(),
                when, StatusField(status, "VmRSS:").constData());
    std::fflush(stdout);
}

class FirstPaintProbe : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            seen = true;
            // Queued: runs once this paint pass (children included) is done and flushed.
            QMetaObject::invokeMethod(this, &FirstPaintProbe::Report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Report()
    {
        std::printf("first_paint_ms %.3f\nfirst_paint_cpu_ms %.3f\n", SecondsSinceStart() * 1000.0,
                    NowSeconds(CLOCK_PROCESS_CPUTIME_ID) * 1000.0);
        std::fflush(stdout);
        PrintMemory("paint");
        const char* hold = std::getenv("WENDALY_BENCH_HOLD_MS");
        if (!hold) {
            QCoreApplication::quit();
            return;
        }
        const int ms = std::atoi(hold);
        if (ms <= 0)
            return;
        QTimer::singleShot(ms, this, [] {
            PrintMemory("idle");
            QCoreApplication::quit();
        });
    }

    bool seen = false;
};

void InstallFirstPaintProbe()
{
    static FirstPaintProbe probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintProbe)
