/*
 * Table-driven tests of how the Qt platform plugin is picked at start-up and of what a window may
 * do on each one. The first pair of functions feeds session facts and arguments to Choose, then
 * hands its result to PlatformToSet to get the value for QT_QPA_PLATFORM. The second pair runs
 * Apply against the real process environment and reads that variable back. The last pair asks
 * WindowControlOf which window operations can be relied on. Each test function runs once per row
 * of the _data function with its name.
 */
#include "Platform.h"

#include <QtTest>

// addColumn and QFETCH carry values through Qt's meta-type system, so Choice is declared to it
// here, at global scope and ahead of its first use as a column type.
Q_DECLARE_METATYPE(CPlatform::Choice)

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void applySetsOnlyWhatItChooses_data();
    void applySetsOnlyWhatItChooses();
    void windowControl_data();
    void windowControl();
};

// The rows fix an order of precedence. An explicit request, by variable or argument, gives Asked.
// Otherwise a Wayland session type or socket gives Xcb if an X display is there too, and Wayland
// if not. With no sign of Wayland the result is Default. Only Xcb has a value to set; the other
// choices expect empty bytes.
void TestPlatform::choose_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("qpa");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CPlatform::Choice>("choice");
    QTest::addColumn<QByteArray>("set");

    using C = CPlatform::Choice;
    const QStringList none{QStringLiteral("wendaly")};
    const QByteArray xcb("xcb");
    // Puts the program name first, as in a real argument list: args({"-platform", "xcb"}) gives
    // three entries, with the option at index 1.
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList result{QStringLiteral("wendaly")};
        for (const char* a : list)
            result << QString::fromLatin1(a);
        return result;
    };

    QTest::newRow("X11 session") << "x11" << ":0" << "" << "" << none << C::Default << QByteArray();
    // The socket alone decides here: the row above has the same session type and display but no
    // socket, and expects Default.
    QTest::newRow("X11 session, nested compositor's socket")
        << "x11" << ":0" << "wayland-1" << "" << none << C::Xcb << xcb;
    QTest::newRow("X without a session type") << "" << ":0" << "" << "" << none << C::Default
                                              << QByteArray();
    QTest::newRow("Wayland with XWayland") << "wayland" << ":0" << "wayland-0" << "" << none
                                           << C::Xcb << xcb;
    QTest::newRow("Wayland session type only, X beside")
        << "wayland" << ":1" << "" << "" << none << C::Xcb << xcb;
    QTest::newRow("Wayland socket only, X beside") << "" << ":1" << "wayland-0" << "" << none
                                                   << C::Xcb << xcb;
    QTest::newRow("session type in capitals") << "Wayland" << ":0" << "wayland-0" << "" << none
                                              << C::Xcb << xcb;
    QTest::newRow("Wayland alone") << "wayland" << "" << "wayland-0" << "" << none << C::Wayland
                                   << QByteArray();
    QTest::newRow("Wayland socket alone") << "" << "" << "wayland-0" << "" << none << C::Wayland
                                          << QByteArray();
    QTest::newRow("tty, nothing") << "tty" << "" << "" << "" << none << C::Default << QByteArray();
    QTest::newRow("asked for wayland by the environment")
        << "wayland" << ":0" << "wayland-0" << "wayland" << none << C::Asked << QByteArray();
    QTest::newRow("asked for xcb by the environment")
        << "wayland" << ":0" << "wayland-0" << "xcb" << none << C::Asked << QByteArray();
    QTest::newRow("asked for offscreen in an X11 session")
        << "x11" << ":0" << "" << "offscreen" << none << C::Asked << QByteArray();
    QTest::newRow("asked for wayland by -platform")
        << "wayland" << ":0" << "wayland-0" << "" << args({"-platform", "wayland"}) << C::Asked
        << QByteArray();
    QTest::newRow("asked for wayland by --platform")
        << "wayland" << ":0" << "wayland-0" << "" << args({"--platform", "wayland"}) << C::Asked
        << QByteArray();
    QTest::newRow("-platform among other arguments")
        << "wayland" << ":0" << "wayland-0" << "" << args({"-style", "fusion", "-platform", "xcb"})
        << C::Asked << QByteArray();
    QTest::newRow("empty QT_QPA_PLATFORM is no request")
        << "wayland" << ":0" << "wayland-0" << "" << none << C::Xcb << xcb;
    // The option is the last entry, so no name follows it and the session decides: Wayland with
    // display :0 gives Xcb.
    QTest::newRow("-platform without a name is no request")
        << "wayland" << ":0" << "wayland-0" << "" << args({"-platform"}) << C::Xcb << xcb;
    // Built without args() so that "-platform" stands at index 0. A scan that started there would
    // take "x" for the requested platform and give Asked.
    QTest::newRow("the program's own name is no request")
        << "wayland" << ":0" << "wayland-0" << "" << QStringList{QStringLiteral("-platform"), "x"}
        << C::Xcb << xcb;
    QTest::newRow("-platformx is another argument")
        << "wayland" << ":0" << "wayland-0" << "" << args({"-qwindowtitle", "-platformx"})
        << C::Xcb << xcb;
}

void TestPlatform::choose()
{
    QFETCH(QString, session);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, qpa);
    QFETCH(QStringList, arguments);
    QFETCH(CPlatform::Choice, choice);
    QFETCH(QByteArray, set);

    // The fields are filled by position and the first four are all strings, so two swapped ones
    // would still compile and only show up as failing rows.
    const CPlatform::Choice chosen =
        CPlatform::Choose({session, display, wayland, qpa, arguments, QString()});
    QCOMPARE(chosen, choice);
    QCOMPARE(CPlatform::PlatformToSet(chosen), set);
}

void TestPlatform::applySetsOnlyWhatItChooses_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("after");

    // The values are wrapped because a bare literal is stored in a row as QString, which would not
    // match these QByteArray columns.
    QTest::newRow("XWayland: xcb set") << QByteArray(":0") << QByteArray() << QByteArray("xcb");
    QTest::newRow("Wayland alone: nothing set") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("asked: left as asked") << QByteArray(":0") << QByteArray("wayland")
                                          << QByteArray("wayland");
}

// The variables stay set in the process after a row ends. Each row therefore writes all four
// again, so no result depends on the row before it.
void TestPlatform::applySetsOnlyWhatItChooses()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, after);

    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", qpa);
    // A writable array, since argv holds plain char pointers. With the name as the only argument,
    // a request can come from QT_QPA_PLATFORM alone.
    char name[] = "wendaly";
    char* argv[] = {name, nullptr};
    CPlatform::Apply(1, argv);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), after);
}

// An xcb window loses the tool window type when the session is Wayland, and also its own moves
// when sway is among the colon-separated desktop names, as in "wlroots:sway". The wayland plugins
// keep only the tool window type. For offscreen the session makes no difference.
void TestPlatform::windowControl_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("places");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<bool>("tool");
    QTest::addColumn<bool>("opacity");
    QTest::addColumn<bool>("ownMoves");

    QTest::newRow("xcb") << "xcb" << false << QString() << true << true << true << true << true;
    QTest::newRow("xcb on XWayland") << "xcb" << true << QString()
        << true << true << false << true << true;
    QTest::newRow("xcb on GNOME's XWayland") << "xcb" << true << "GNOME"
        << true << true << false << true << true;
    QTest::newRow("xcb on sway's XWayland") << "xcb" << true << "sway"
        << true << true << false << true << false;
    QTest::newRow("xcb, sway in a list") << "xcb" << true << "wlroots:sway"
        << true << true << false << true << false;
    QTest::newRow("wayland") << "wayland" << true << QString()
        << false << false << true << false << false;
    QTest::newRow("wayland-egl") << "wayland-egl" << true << QString()
        << false << false << true << false << false;
    QTest::newRow("windows") << "windows" << false << QString()
        << true << true << true << true << true;
    QTest::newRow("offscreen") << "offscreen" << false << QString()
        << true << true << true << true << true;
    QTest::newRow("offscreen, Wayland session") << "offscreen" << true << QString()
        << true << true << true << true << true;
}

void TestPlatform::windowControl()
{
    QFETCH(QString, platform);
    QFETCH(bool, waylandSession);
    QFETCH(QString, desktop);
    QFETCH(bool, places);
    QFETCH(bool, onTop);
    QFETCH(bool, tool);
    QFETCH(bool, opacity);
    QFETCH(bool, ownMoves);
    const CPlatform::WindowControl control =
        CPlatform::WindowControlOf(platform, waylandSession, desktop);
    QCOMPARE(control.placesWindows, places);
    QCOMPARE(control.keepsOnTop, onTop);
    QCOMPARE(control.toolWindow, tool);
    QCOMPARE(control.setsOpacity, opacity);
    QCOMPARE(control.ownMovesObeyed, ownMoves);
}

// The guiless main creates a QCoreApplication, which loads no platform plugin, so the tests need
// no display and the changes to QT_QPA_PLATFORM do not affect the test program itself.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
