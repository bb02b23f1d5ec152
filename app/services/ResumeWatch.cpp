#include "ResumeWatch.h"

#include <QSocketNotifier>

#ifdef WENDALY_HAVE_DBUS
#include <QDBusConnection>
#endif

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <ctime>
#endif

ResumeWatch::ResumeWatch(const QString& busConnection, QObject* parent)
    : QObject(parent)
{
#ifdef WENDALY_HAVE_DBUS
    QDBusConnection bus = busConnection.isEmpty() ? QDBusConnection::systemBus()
                                                  : QDBusConnection(busConnection);
    if (bus.isConnected()) {
        // Matched on the sender's well-known name: only logind speaks for the system's sleep.
        listensForSleep = bus.connect(LOGIN_SERVICE, LOGIN_PATH, LOGIN_INTERFACE, SLEEP_SIGNAL,
                                      this, SLOT(OnPrepareForSleep(bool)));
        // A new time zone moves every local time, and sets no clock the timerfd would see.
        bus.connect(TIME_SERVICE, TIME_PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(OnTimeSettingsChanged(QString, QVariantMap, QStringList)));
    }
#else
    Q_UNUSED(busConnection);
#endif
    ArmClockWatch();
}

ResumeWatch::~ResumeWatch()
{
    clockNotifier.reset();
#ifdef Q_OS_LINUX
    if (clockFd >= 0)
        ::close(clockFd);
#endif
}

void ResumeWatch::OnPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit resumed();
}

void ResumeWatch::OnTimeSettingsChanged(const QString& interface, const QVariantMap& changed,
                                        const QStringList& invalidated)
{
    const QString zone = QStringLiteral("Timezone");
    if (interface == TIME_SERVICE && (changed.contains(zone) || invalidated.contains(zone)))
        emit resumed();
}

void ResumeWatch::ArmClockWatch()
{
#ifdef Q_OS_LINUX
    // A timer on the wall clock set to the far future never expires; with CANCEL_ON_SET the
    // kernel cancels it (the read fails with ECANCELED) whenever the clock is set — by hand,
    // by NTP stepping it, or on resume — so a clock change costs one wake-up and idle costs none.
    if (clockFd < 0) {
        clockFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (clockFd < 0)
            return;
        clockNotifier = std::make_unique<QSocketNotifier>(clockFd, QSocketNotifier::Read);
        connect(clockNotifier.get(), &QSocketNotifier::activated, this, &ResumeWatch::OnClockWatch);
    }
    itimerspec farAway{};
    farAway.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    if (::timerfd_settime(clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAway, nullptr)
        != 0) {
        clockNotifier.reset();
        ::close(clockFd);
        clockFd = -1;
    }
#endif
}

void ResumeWatch::OnClockWatch()
{
#ifdef Q_OS_LINUX
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(clockFd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    // Cancelled (the clock was set) or, against all odds, expired: arm again and tell.
    ArmClockWatch();
    emit resumed();
#endif
}
