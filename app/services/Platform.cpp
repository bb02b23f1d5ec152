#include "Platform.h"

#include <QGuiApplication>

namespace {

std::optional<CPlatform::WindowControl>& ControlForTest()
{
    static std::optional<CPlatform::WindowControl> control;
    return control;
}

bool HasWayland(const CPlatform::Environment& environment)
{
    // The same signs Qt itself takes for a Wayland session when it picks its platform.
    return !environment.waylandDisplay.isEmpty()
           || environment.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

// "-platform NAME" (Qt also takes "--platform"); only a name after it counts, as with Qt.
bool AsksForPlatform(const QStringList& arguments)
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            return true;
    }
    return false;
}

} // namespace

CPlatform::Choice CPlatform::Choose(const Environment& environment)
{
    if (!environment.qpaPlatform.isEmpty() || AsksForPlatform(environment.arguments))
        return Choice::Asked;
    if (!HasWayland(environment))
        return Choice::Default;
    // On Wayland a program cannot place its window, read where it is or keep it on top:
    // where X runs beside the compositor (XWayland), the panel behaves as it always has.
    return environment.display.isEmpty() ? Choice::Wayland : Choice::Xcb;
}

QByteArray CPlatform::PlatformToSet(Choice choice)
{
    return choice == Choice::Xcb ? QByteArrayLiteral("xcb") : QByteArray();
}

CPlatform::Environment CPlatform::FromProcess(int argc, char** argv)
{
    Environment environment;
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    environment.display = qEnvironmentVariable("DISPLAY");
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Sway (1.7) names itself to the programs it starts only by its socket.
    if (environment.desktop.isEmpty() && qEnvironmentVariableIsSet("SWAYSOCK"))
        environment.desktop = QStringLiteral("sway");
    for (int i = 0; i < argc && argv[i]; ++i)
        environment.arguments << QString::fromLocal8Bit(argv[i]);
    return environment;
}

CPlatform::Choice CPlatform::Apply(int argc, char** argv)
{
    const Choice choice = Choose(FromProcess(argc, argv));
    const QByteArray platform = PlatformToSet(choice);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    return choice;
}

CPlatform::WindowControl CPlatform::WindowControlOf(const QString& platformName,
                                                    bool waylandSession, const QString& desktop)
{
    WindowControl control;
    // Every Wayland plugin ("wayland", "wayland-egl", ...) speaks xdg-shell, which gives a
    // client neither its window's position nor a stacking layer; nor can Qt's plugin make a
    // window translucent as a whole.
    if (platformName.startsWith(QLatin1String("wayland"))) {
        control.placesWindows = false;
        control.keepsOnTop = false;
        control.setsOpacity = false;
        control.ownMovesObeyed = false;
    } else if (platformName == QLatin1String("xcb") && waylandSession) {
        control.toolWindow = false;
        control.ownMovesObeyed =
            !desktop.split(u':').contains(QLatin1String("sway"), Qt::CaseInsensitive);
    }
    return control;
}

void CPlatform::SetCurrentForTest(std::optional<WindowControl> control)
{
    ControlForTest() = control;
}

CPlatform::WindowControl CPlatform::Current()
{
    if (ControlForTest())
        return *ControlForTest();
    const Environment environment = FromProcess(0, nullptr);
    return WindowControlOf(QGuiApplication::platformName(), HasWayland(environment),
                           environment.desktop);
}
