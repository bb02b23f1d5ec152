/*
 * Shows reminders through the desktop's notification service on D-Bus, or else as a tray balloon
 * or a small window. Show() picks the route by the state in `service`; notes that come before the
 * service has answered wait in `waiting`, and OnProbed then sends them on or hands them to the
 * fallbacks. Calls to the service are asynchronous, so the rest of the work happens in reply
 * handlers run by the event loop. Whichever route a note takes, `shown` is emitted once it is up
 * and `activated` when the user opens it.
 */
#include "Notifier.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#ifdef WENDALY_HAVE_DBUS
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
// Sent with each notification and compared again in OnActionInvoked. By the notification
// specification this key stands for a click on the notification itself.
const QString DEFAULT_ACTION = QStringLiteral("default");
// Only marked for translation here: a static is set up before any translator is installed, so tr()
// runs at each use.
const char* const OPEN_TEXT = QT_TRANSLATE_NOOP("CNotifier", "열기");
// The server picks how long a notification stays.
constexpr int SERVER_DEFAULT_TIMEOUT = -1;
// The type matters: a uchar travels as a D-Bus byte, which the urgency hint requires, while an int
// would go out as a 32-bit number.
constexpr uchar URGENCY_NORMAL = 1;

QIcon AppIcon()
{
    QIcon icon = QIcon::fromTheme(CNotifier::ICON_NAME);
    if (icon.isNull() && qApp)
        icon = qApp->windowIcon();
    if (icon.isNull() && qApp)
        icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    return icon;
}

#ifdef WENDALY_HAVE_DBUS
// The picture itself, as the "image-data" hint carries it (width, height, bytes per row,
// alpha, bits per sample, samples per pixel, the pixels): for a server that cannot find the
// program's icon by name, as for a copy run from its own folder.
QVariant ImageData(const QIcon& icon)
{
    constexpr int PIXELS = 48;
    // This format keeps the bytes in the order red, green, blue, alpha on any machine, as the hint
    // expects.
    const QImage image = icon.pixmap(PIXELS).toImage().convertToFormat(QImage::Format_RGBA8888);
    // An empty icon ends up here; the invalid variant tells SendToService to leave the hint out.
    if (image.isNull())
        return {};
    QDBusArgument data;
    data.beginStructure();
    // The receiver goes by the order and the types, hence the cast to int. A 48 by 48 picture has
    // 192 bytes per row and 9216 bytes of pixels, which the byte array copies.
    data << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
         << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    data.endStructure();
    return QVariant::fromValue(data);
}
#endif

} // namespace

CNotifier::CNotifier(QObject* parent)
    : QObject(parent)
{
}

CNotifier::~CNotifier()
{
    // The boxes are not children of this object, so they are deleted here. A pointer that has
    // become null marks a box already deleted on closing.
    for (const QPointer<QWidget>& window : windows) {
        if (window)
            delete window.data();
    }
}

void CNotifier::SetTrayIcon(QSystemTrayIcon* icon)
{
    // Without this, a former icon would go on reporting clicks, and setting the same icon again
    // would report each click twice.
    if (trayIcon)
        disconnect(trayIcon, &QSystemTrayIcon::messageClicked, this, nullptr);
    trayIcon = icon;
    if (icon) {
        // The signal does not say which balloon was clicked, so lastBalloon is read at the time of
        // the click.
        connect(icon, &QSystemTrayIcon::messageClicked, this,
                [this] { emit activated(lastBalloon.key, lastBalloon.record); });
    }
}

std::vector<QWidget*> CNotifier::OpenWindows() const
{
    std::vector<QWidget*> open;
    for (const QPointer<QWidget>& window : windows) {
        // A closed box is hidden first and deleted a little later, so a pointer that is still set
        // does not mean an open window.
        if (window && window->isVisible())
            open.push_back(window);
    }
    return open;
}

void CNotifier::Show(const ReminderNote& note)
{
    if (!BusReachable()) {
        ShowFallback(note);
        return;
    }
    // One probe serves all the notes that come while it runs: of three shown at once, the first
    // starts it and the other two only join the queue.
    switch (service) {
    case Service::Available:
        SendToService(note);
        return;
    case Service::Probing:
        waiting.push_back(note);
        return;
    case Service::Unknown:
        // Asked again each time it was not there: a desktop may start its service later.
        waiting.push_back(note);
        Probe();
        return;
    }
}

bool CNotifier::BusReachable() const
{
#if defined(WENDALY_HAVE_DBUS) && !defined(Q_OS_WIN)
    // Without an address, the bus library would try to launch a bus of its own (and block):
    // only a session that has a bus is asked.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        // The usual socket of a user's session bus: with XDG_RUNTIME_DIR at /run/user/1000, the
        // file looked for is /run/user/1000/bus.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus"))))
            return false;
    }
    return QDBusConnection::sessionBus().isConnected();
#else
    return false;
#endif
}

void CNotifier::Probe()
{
#ifdef WENDALY_HAVE_DBUS
    // Set before the call goes out, so that notes shown until the answer comes are queued and
    // start no second probe.
    service = Service::Probing;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!signalsConnected) {
        // The empty service name takes these signals from any sender. The flag is set only when
        // both connections succeed; otherwise the next probe tries again.
        signalsConnected =
            bus.connect(QString(), PATH, INTERFACE, QStringLiteral("ActionInvoked"), this,
                        SLOT(OnActionInvoked(uint,QString)))
            && bus.connect(QString(), PATH, INTERFACE, QStringLiteral("NotificationClosed"), this,
                           SLOT(OnNotificationClosed(uint,uint)));
    }
    // The answer serves twice: that it comes at all shows there is a service, and its list says
    // whether bodies are read as markup.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &CNotifier::OnProbed);
#endif
}

void CNotifier::OnProbed(QDBusPendingCallWatcher* watcher)
{
#ifdef WENDALY_HAVE_DBUS
    watcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *watcher;
    // The queue is emptied before the notes are walked, so a Show() called from a slot of `shown`
    // cannot change the vector under the loop.
    std::vector<ReminderNote> notes = std::exchange(waiting, {});
    if (reply.isError()) {
        // No service on this bus (a bare window manager): the fallbacks.
        service = Service::Unknown;
        for (const ReminderNote& note : notes)
            ShowFallback(note);
        return;
    }
    service = Service::Available;
    // Must be known before the first note is sent, because SendToService escapes the body by it.
    bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    for (const ReminderNote& note : notes)
        SendToService(note);
#else
    Q_UNUSED(watcher);
#endif
}

void CNotifier::SendToService(const ReminderNote& note)
{
#ifdef WENDALY_HAVE_DBUS
    QDBusMessage call =
        QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), DESKTOP_ENTRY);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(URGENCY_NORMAL));
    // The pixels are sent only when the icon theme lacks the name, which keeps the usual message
    // small.
    if (!QIcon::hasThemeIcon(ICON_NAME) && qApp) {
        if (const QVariant image = ImageData(qApp->windowIcon()); image.isValid())
            hints.insert(QStringLiteral("image-data"), image);
    }
    // Titles and memos are the user's text: a server that reads markup must not read theirs.
    const QString body = bodyMarkup ? note.body.toHtmlEscaped() : note.body;
    // The order and types are those of Notify. The uint(0) replaces no earlier notification, and
    // the actions are pairs of key and label.
    call << APP_NAME << uint(0) << ICON_NAME << note.summary << body
         << QStringList{DEFAULT_ACTION, tr(OPEN_TEXT)} << hints << SERVER_DEFAULT_TIMEOUT;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The note is captured by value: the reply comes after the caller's reference may be gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, note](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            // The service went away meanwhile: ask again next time, show this one now.
            service = Service::Unknown;
            ShowFallback(note);
            return;
        }
        // The id is known only from the reply. It is the one link between a later click and its
        // note.
        sent.insert(reply.value(), note);
        emit shown(note.key, Route::Service);
    });
#else
    ShowFallback(note);
#endif
}

void CNotifier::OnActionInvoked(uint id, const QString& action)
{
    // The service's signals can concern other programs' notifications too; an id not in `sent` is
    // ignored.
    const auto found = sent.constFind(id);
    if (found == sent.constEnd() || action != DEFAULT_ACTION)
        return;
    // Copied, since a slot that runs the event loop could let OnNotificationClosed remove the
    // entry while it is still in use.
    const ReminderNote note = found.value();
    emit activated(note.key, note.record);
}

void CNotifier::OnNotificationClosed(uint id, uint /*reason*/)
{
    // Whatever the reason for closing, no click can follow, and dropping the entry keeps `sent`
    // from growing.
    sent.remove(id);
}

void CNotifier::ShowFallback(const ReminderNote& note)
{
    // An icon handed in is used without asking; one made here needs a tray to sit in, or the
    // balloon would never be seen.
    if (trayIcon || QSystemTrayIcon::isSystemTrayAvailable())
        ShowInTray(note);
    else
        ShowWindow(note);
}

void CNotifier::ShowInTray(const ReminderNote& note)
{
    QSystemTrayIcon* icon = trayIcon;
    if (!icon) {
        // Made once and reused, so its click signal is connected only once.
        if (!ownTray) {
            ownTray = std::make_unique<QSystemTrayIcon>(AppIcon());
            ownTray->setToolTip(QGuiApplication::applicationDisplayName());
            connect(ownTray.get(), &QSystemTrayIcon::messageClicked, this,
                    [this] { emit activated(lastBalloon.key, lastBalloon.record); });
        }
        icon = ownTray.get();
        icon->show();
        // An icon that exists only for the balloon goes with it.
        QTimer::singleShot(BALLOON_MS, this, [this] {
            if (ownTray)
                ownTray->hide();
        });
    }
    // Set before the balloon appears, so that a click reports this note. Only the latest balloon
    // can be answered.
    lastBalloon = note;
    icon->showMessage(note.summary, note.body, QSystemTrayIcon::Information, BALLOON_MS);
    emit shown(note.key, Route::Tray);
}

void CNotifier::ShowWindow(const ReminderNote& note)
{
    // Plain text: titles and memos are shown as typed, never read as markup.
    auto* box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                                note.summary + QStringLiteral("\n\n") + note.body,
                                QMessageBox::NoButton, window);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal and opened with show(), so a reminder neither blocks the other windows nor holds
    // up the caller.
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* open = box->addButton(tr(OPEN_TEXT), QMessageBox::AcceptRole);
    box->addButton(tr("닫기"), QMessageBox::RejectRole);
    // Only this button reports the note; the other one just closes the box.
    connect(open, &QPushButton::clicked, this,
            [this, note] { emit activated(note.key, note.record); });
    // Boxes closed since the last reminder are swept out here, which keeps the list from growing.
    std::erase_if(windows, [](const QPointer<QWidget>& window) { return !window; });
    windows.emplace_back(box);
    box->show();
    emit shown(note.key, Route::Window);
}
