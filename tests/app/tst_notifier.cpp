#include "Notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");

// A notification service that keeps what it is sent, on a connection of its own.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // Without "body-markup" here, the notifier is expected to send the body unescaped. A test that
    // wants other capabilities changes them before Serve.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    // In order of arrival: the call at index i was answered with id 101 + i.
    std::vector<Call> calls;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The parameter types form the D-Bus signature that callers are matched against, so changing
    // one makes the slot unreachable for a standard Notify call. replacesId is not recorded.
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        calls.push_back({appName, icon, summary, body, actions, hints, timeout});
        // Counted after the push, so the first call gets 101 and the second 102;
        // clickOpensTheRecord relies on these numbers.
        return uint(100 + calls.size());
    }
};

// The title goes into both the summary and the record, so a test can check the text sent out as
// well as the record that comes back with activated.
ReminderNote Note(const QString& key, const QString& title, const QString& body)
{
    ReminderNote note;
    note.key = key;
    note.summary = title;
    note.body = body;
    note.record.title = title;
    note.record.month = 12;
    note.record.day = 30;
    return note;
}

// Shows `note` as a program without a session bus does (none named, no runtime folder to
// find one in), then gives the test its bus back.
void ShowWithoutABus(CNotifier& notifier, const ReminderNote& note)
{
    // Both variables are put back as soon as Show returns, so only what the notifier looks up
    // during that call sees no bus. An empty value counts as unset and is not restored.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    notifier.Show(note);
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    if (!runtime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notifyCarriesTheTexts();
    void aCopyWithoutAnInstalledIconSendsItsPicture();
    void markupIsEscapedWhenTheServerReadsIt();
    void clickOpensTheRecord();
    void noServiceFallsBackToAWindow();
    void noBusFallsBackToAWindow();
    void theFallbackWindowBelongsToThePanel();

private:
    // Puts the fake service on the session bus; false when there is no bus to put it on.
    bool Serve();
    void SendSignal(const QString& name, const QList<QVariant>& args);

    // Registered on serviceBus by raw pointer, so it has to outlive that registration.
    std::unique_ptr<FakeNotifications> fake;
    // Null until Serve gets as far as connecting; cleanup uses this to tell whether there is
    // anything to undo.
    std::unique_ptr<QDBusConnection> serviceBus;
};

void TestNotifier::init()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Wendaly"));
    fake = std::make_unique<FakeNotifications>();
}

// The order matters: the object leaves the bus before the fake is destroyed, and our connection
// handle goes before disconnectFromBus, which closes the connection only once no handle is left.
// The next Serve can then open a new one under the same name.
void TestNotifier::cleanup()
{
    if (serviceBus) {
        serviceBus->unregisterObject(PATH);
        serviceBus->unregisterService(SERVICE);
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
    fake.reset();
}

bool TestNotifier::Serve()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    serviceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
    if (!serviceBus->isConnected())
        return false;
    // The object is registered before the service name, so whoever sees the name can already call
    // it. Registering the name fails when another program owns it, such as a desktop's real
    // service, and the test is then skipped.
    if (!serviceBus->registerObject(PATH, fake.get(), QDBusConnection::ExportAllSlots))
        return false;
    return serviceBus->registerService(SERVICE);
}

// Sent from the service's own connection, as a real service would; SERVICE doubles as the
// interface name. A failing QVERIFY here leaves only this helper, not the calling test.
void TestNotifier::SendSignal(const QString& name, const QList<QVariant>& args)
{
    QDBusMessage signal = QDBusMessage::createSignal(PATH, SERVICE, name);
    signal.setArguments(args);
    QVERIFY(serviceBus->send(signal));
}

// Run from its own folder, no icon theme knows "wendaly": the picture goes with the note.
void TestNotifier::aCopyWithoutAnInstalledIconSendsItsPicture()
{
    if (!Serve())
        QSKIP("no session bus (the test runs on one under dbus-run-session)");
    // An empty folder as the only theme path keeps an icon theme installed on the machine from
    // supplying the icon.
    QTemporaryDir noThemes;
    const QStringList themePaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({noThemes.path()});
    QPixmap red(48, 48);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));

    CNotifier notifier;
    notifier.Show(Note(QStringLiteral("k1"), QStringLiteral("엄마 생신"), QString()));
    QTRY_COMPARE(fake->calls.size(), size_t(1));
    // Both settings are application-wide, so later tests would inherit them.
    QIcon::setThemeSearchPaths(themePaths);
    QApplication::setWindowIcon(QIcon());

    const QVariant hint = fake->calls[0].hints.value(QStringLiteral("image-data"));
    // A structure nested in a variant arrives still marshalled, so its fields have to be read by
    // hand, in exactly the order they were written.
    QVERIFY(hint.canConvert<QDBusArgument>());
    const QDBusArgument data = hint.value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray pixels;
    data.beginStructure();
    data >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
    data.endStructure();
    QCOMPARE(QSize(width, height), QSize(48, 48));
    QVERIFY(alpha);
    QCOMPARE(bits, 8);
    QCOMPARE(channels, 4);
    // Every row is full length, the last one too: an unpadded stride of 48 * 4 = 192 gives 9216
    // bytes.
    QCOMPARE(pixels.size(), qsizetype(stride) * height);
    // The bytes are in the order red, green, blue, alpha. The explicit length is needed because
    // the literal contains zero bytes, where a plain C string would end.
    QCOMPARE(pixels.left(4), QByteArray("\xff\x00\x00\xff", 4)); // red, opaque
}

void TestNotifier::notifyCarriesTheTexts()
{
    if (!Serve())
        QSKIP("no session bus (the test runs on one under dbus-run-session)");
    CNotifier notifier;
    QSignalSpy shown(&notifier, &CNotifier::shown);
    notifier.Show(Note(QStringLiteral("k1"), QStringLiteral("엄마 생신"),
                       QStringLiteral("생일 · 12/30 · 12 일\n케이크")));
    QTRY_COMPARE(fake->calls.size(), size_t(1));
    const FakeNotifications::Call& call = fake->calls[0];
    QCOMPARE(call.appName, QStringLiteral("Wendaly"));
    QCOMPARE(call.icon, QStringLiteral("wendaly"));
    QCOMPARE(call.summary, QStringLiteral("엄마 생신"));
    QCOMPARE(call.body, QStringLiteral("생일 · 12/30 · 12 일\n케이크"));
    // The list alternates action keys and labels. value(0) yields an empty string on an empty
    // list, so a missing action fails the comparison instead of asserting.
    QCOMPARE(call.actions.value(0), QStringLiteral("default"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("wendaly"));
    QCOMPARE(call.timeout, -1);
    // The service records the call before its reply is back, so shown needs a wait of its own.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].toString(), QStringLiteral("k1"));
    QCOMPARE(shown[0][1].value<CNotifier::Route>(), CNotifier::Route::Service);
    QVERIFY(notifier.OpenWindows().empty());

    // The next one goes straight out, without asking the service again.
    notifier.Show(Note(QStringLiteral("k2"), QStringLiteral("둘째"), QString()));
    QTRY_COMPARE(fake->calls.size(), size_t(2));
    QCOMPARE(fake->calls[1].summary, QStringLiteral("둘째"));
}

void TestNotifier::markupIsEscapedWhenTheServerReadsIt()
{
    fake->capabilities << QStringLiteral("body-markup");
    if (!Serve())
        QSKIP("no session bus (the test runs on one under dbus-run-session)");
    CNotifier notifier;
    notifier.Show(Note(QStringLiteral("k"), QStringLiteral("<b>제목</b>"),
                       QStringLiteral("A&B · <i>메모</i>")));
    QTRY_COMPARE(fake->calls.size(), size_t(1));
    QCOMPARE(fake->calls[0].body, QStringLiteral("A&amp;B · &lt;i&gt;메모&lt;/i&gt;"));
    QCOMPARE(fake->calls[0].summary, QStringLiteral("<b>제목</b>")); // never markup
}

void TestNotifier::clickOpensTheRecord()
{
    if (!Serve())
        QSKIP("no session bus (the test runs on one under dbus-run-session)");
    CNotifier notifier;
    QSignalSpy shown(&notifier, &CNotifier::shown);
    QSignalSpy activated(&notifier, &CNotifier::activated);
    notifier.Show(Note(QStringLiteral("first"), QStringLiteral("하나"), QString()));
    notifier.Show(Note(QStringLiteral("second"), QStringLiteral("둘"), QString()));
    // Both replies must be in before a click is sent, as the notifier can only match a signal to a
    // note by the id it was given.
    QTRY_COMPARE(shown.size(), 2);

    SendSignal(QStringLiteral("ActionInvoked"), {uint(102), QStringLiteral("default")});
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated[0][0].toString(), QStringLiteral("second"));
    QCOMPARE(activated[0][1].value<DDayItem>().title, QStringLiteral("둘"));

    // Another program's notification, another action, a closed one: nothing.
    SendSignal(QStringLiteral("ActionInvoked"), {uint(7), QStringLiteral("default")});
    SendSignal(QStringLiteral("ActionInvoked"), {uint(101), QStringLiteral("other")});
    SendSignal(QStringLiteral("NotificationClosed"), {uint(101), uint(2)});
    SendSignal(QStringLiteral("ActionInvoked"), {uint(101), QStringLiteral("default")});
    SendSignal(QStringLiteral("ActionInvoked"), {uint(102), QStringLiteral("default")});
    // Signals from one connection arrive in order, so once the last click on 102 has been counted,
    // the four before it have been handled. Had one of them opened a record, entry 1 would not be
    // "second".
    QTRY_COMPARE(activated.size(), 2);
    QCOMPARE(activated[1][0].toString(), QStringLiteral("second"));
}

void TestNotifier::noServiceFallsBackToAWindow()
{
    if (!Serve())
        QSKIP("no session bus (the test runs on one under dbus-run-session)");
    // Only the name is given up; the bus stays reachable, unlike in noBusFallsBackToAWindow.
    serviceBus->unregisterService(SERVICE);
    CNotifier notifier;
    QSignalSpy shown(&notifier, &CNotifier::shown);
    QSignalSpy activated(&notifier, &CNotifier::activated);
    notifier.Show(Note(QStringLiteral("k"), QStringLiteral("엄마 생신"),
                       QStringLiteral("놓친 알림 · 12/18 09:00")));
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown[0][1].value<CNotifier::Route>(), CNotifier::Route::Window);
    QVERIFY(fake->calls.empty());
    const std::vector<QWidget*> windows = notifier.OpenWindows();
    QCOMPARE(windows.size(), size_t(1));
    auto* box = qobject_cast<QMessageBox*>(windows[0]);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Wendaly"));
    QVERIFY(!box->isModal());
    QVERIFY(box->text().contains(QStringLiteral("엄마 생신")));
    QVERIFY(box->text().contains(QStringLiteral("놓친 알림")));
}

void TestNotifier::noBusFallsBackToAWindow()
{
    CNotifier notifier;
    QSignalSpy activated(&notifier, &CNotifier::activated);
    ShowWithoutABus(notifier, Note(QStringLiteral("k"), QStringLiteral("계약 만료"), QStringLiteral("5/8")));

    // Read without a wait: the window has to be open by the time Show returns.
    const std::vector<QWidget*> windows = notifier.OpenWindows();
    QCOMPARE(windows.size(), size_t(1));
    auto* box = qobject_cast<QMessageBox*>(windows[0]);
    QVERIFY(box);
    QVERIFY(!box->isModal());
    QAbstractButton* open = nullptr;
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons) {
        if (button->text() == QStringLiteral("열기"))
            open = button;
    }
    QVERIFY(open);
    // click() emits synchronously, so activated can be checked at once, while the closing of the
    // window is waited for.
    open->click();
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated[0][0].toString(), QStringLiteral("k"));
    QCOMPARE(activated[0][1].value<DDayItem>().title, QStringLiteral("계약 만료"));
    QTRY_VERIFY(notifier.OpenWindows().empty()); // the button closes it
}

// The fallback window belongs to the panel (transient for it): never opened under it.
void TestNotifier::theFallbackWindowBelongsToThePanel()
{
    // Declared before the notifier and so destroyed after it; otherwise the panel would delete the
    // box, its child, while the notifier still exists.
    QWidget panel;
    CNotifier notifier;
    notifier.SetWindow(&panel);
    ShowWithoutABus(notifier, Note(QStringLiteral("k"), QStringLiteral("계약 만료"), QStringLiteral("5/8")));

    const std::vector<QWidget*> windows = notifier.OpenWindows();
    QCOMPARE(windows.size(), size_t(1));
    QCOMPARE(windows[0]->parentWidget(), &panel);
    // A widget with a parent is embedded in it unless it has a window flag, so the parent alone
    // does not prove a separate window.
    QVERIFY(windows[0]->isWindow());
    QVERIFY(windows[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

QTEST_MAIN(TestNotifier)
#include "tst_notifier.moc"
