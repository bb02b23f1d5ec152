// ResumeWatch: tells when anything timed by the wall clock must look at the clock again —
// the system came back from sleep (logind's PrepareForSleep(false) on the system bus), the
// wall clock was set, or the time zone changed (timedated's property change). Nothing runs
// in between: it never wakes the program up on its own.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QSocketNotifier;

class ResumeWatch : public QObject
{
    Q_OBJECT

public:
    // Listens for logind's sleep signal on the D-Bus connection of that name (none: the
    // system bus); a bus that is not there (CI, tests, a minimal container) is quietly not
    // listened to.
    explicit ResumeWatch(const QString& busConnection = {}, QObject* parent = nullptr);
    ~ResumeWatch() override;

    // Whether logind's sleep signal reaches this watch.
    bool ListensForSleep() const { return listensForSleep; }
    // Whether a change of the wall clock is noticed (Linux: a cancelable timerfd).
    bool WatchesClock() const { return clockFd >= 0; }

    static inline const QString LOGIN_SERVICE = QStringLiteral("org.freedesktop.login1");
    static inline const QString LOGIN_PATH = QStringLiteral("/org/freedesktop/login1");
    static inline const QString LOGIN_INTERFACE = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString SLEEP_SIGNAL = QStringLiteral("PrepareForSleep");
    static inline const QString TIME_SERVICE = QStringLiteral("org.freedesktop.timedate1");
    static inline const QString TIME_PATH = QStringLiteral("/org/freedesktop/timedate1");

signals:
    void resumed();

private slots:
    void OnPrepareForSleep(bool sleeping);
    void OnTimeSettingsChanged(const QString& interface, const QVariantMap& changed,
                               const QStringList& invalidated);

private:
    void ArmClockWatch();
    void OnClockWatch();

    bool listensForSleep = false;
    int clockFd = -1;
    std::unique_ptr<QSocketNotifier> clockNotifier;
};
