#include "ResumeWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

class TestResumeWatch : public QObject
{
    Q_OBJECT

private slots:
    void noBusIsQuiet();
    void wakingFromSleepIsTold_data();
    void wakingFromSleepIsTold();
    void clockChangesAreWatched();
    void aNewTimeZoneIsTold_data();
    void aNewTimeZoneIsTold();
};

void TestResumeWatch::noBusIsQuiet()
{
    // A connection that was never made, as where no system bus runs.
    ResumeWatch watch(QStringLiteral("wendaly-no-such-bus"));
    QVERIFY(!watch.ListensForSleep());
    QSignalSpy resumed(&watch, &ResumeWatch::resumed);
    QCoreApplication::processEvents();
    QCOMPARE(resumed.count(), 0);
}

void TestResumeWatch::wakingFromSleepIsTold_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("sleeping");
    QTest::addColumn<int>("told");
    QTest::newRow("woke up") << ResumeWatch::LOGIN_SERVICE << false << 1;
    QTest::newRow("going to sleep") << ResumeWatch::LOGIN_SERVICE << true << 0;
    QTest::newRow("someone else's signal") << QStringLiteral("org.example.Impostor") << false << 0;
}

namespace {

// A connection of its own owning `name`, sending `signal`; it returns once the bus has
// handled the signal (a call to the bus after it has been answered).
void SendSignal(const QString& connectionName, const QString& name, const QDBusMessage& signal)
{
    QDBusConnection speaker =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    QVERIFY(speaker.isConnected());
    QVERIFY(speaker.registerService(name));
    QVERIFY(speaker.send(signal));
    QVERIFY(speaker.interface()->isServiceRegistered(name).value());
}

// PrepareForSleep(sleeping), as logind sends it.
void SendSleepSignal(const QString& connectionName, const QString& name, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        ResumeWatch::LOGIN_PATH, ResumeWatch::LOGIN_INTERFACE, ResumeWatch::SLEEP_SIGNAL);
    signal << sleeping;
    SendSignal(connectionName, name, signal);
}

// Sends logind's "woke up" as a marker: the bus keeps the order, so by the time it has
// arrived every signal sent before it has been delivered or dropped. Then the watch must
// have told `told` times for those, and once for the marker.
void ExpectToldBeforeTheMarker(const QSignalSpy& resumed, int told)
{
    const QString marker = QStringLiteral("marker");
    SendSleepSignal(marker, ResumeWatch::LOGIN_SERVICE, false);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(resumed.count() >= 1 + told);
    QCoreApplication::processEvents();
    QCOMPARE(resumed.count(), 1 + told);
    QDBusConnection::disconnectFromBus(marker);
}

} // namespace

// On a bus of the test's own (run under dbus-run-session), stand-ins for logind and for an
// impostor send the signal; the watch listens on another connection, as the program would.
void TestResumeWatch::wakingFromSleepIsTold()
{
    QFETCH(QString, sender);
    QFETCH(bool, sleeping);
    QFETCH(int, told);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no session bus (run under dbus-run-session)");

    ResumeWatch watch(bus.name());
    QVERIFY(watch.ListensForSleep());
    QSignalSpy resumed(&watch, &ResumeWatch::resumed);

    const QString tested = QStringLiteral("tested");
    SendSleepSignal(tested, sender, sleeping);
    if (QTest::currentTestFailed())
        return;
    // logind's name must be free for the marker's connection.
    QDBusConnection::disconnectFromBus(tested);
    QTRY_VERIFY(!bus.interface()->isServiceRegistered(sender).value());
    ExpectToldBeforeTheMarker(resumed, told);
}

void TestResumeWatch::clockChangesAreWatched()
{
#ifdef Q_OS_LINUX
    ResumeWatch watch(QStringLiteral("wendaly-no-such-bus"));
    QVERIFY(watch.WatchesClock());
#else
    QSKIP("the wall clock is watched on Linux only");
#endif
}

void TestResumeWatch::aNewTimeZoneIsTold_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("told");
    QTest::newRow("time zone") << "Timezone" << 1;
    QTest::newRow("another property") << "NTP" << 0;
}

// timedated's property change of the time zone is told; of another property, not.
void TestResumeWatch::aNewTimeZoneIsTold()
{
    QFETCH(QString, property);
    QFETCH(int, told);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no session bus (run under dbus-run-session)");

    ResumeWatch watch(bus.name());
    QSignalSpy resumed(&watch, &ResumeWatch::resumed);
    QDBusMessage changed = QDBusMessage::createSignal(
        ResumeWatch::TIME_PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    changed << ResumeWatch::TIME_SERVICE
            << QVariantMap{{property, QVariant::fromValue(QDBusVariant(QStringLiteral("x")))}}
            << QStringList();
    SendSignal(QStringLiteral("timedated"), ResumeWatch::TIME_SERVICE, changed);
    if (QTest::currentTestFailed())
        return;
    ExpectToldBeforeTheMarker(resumed, told);
    QDBusConnection::disconnectFromBus(QStringLiteral("timedated"));
}

QTEST_GUILESS_MAIN(TestResumeWatch)
#include "tst_resumewatch.moc"
