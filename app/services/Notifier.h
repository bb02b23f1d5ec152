// Shows reminders to the user: a desktop notification (org.freedesktop.Notifications over
// D-Bus, asynchronous) where a notification service runs, else a tray balloon where there is
// a tray (the only way on Windows), else a small message window of our own. Never blocks.
#pragma once

#include "DDayItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QDBusPendingCallWatcher;
class QSystemTrayIcon;

// One reminder as it is shown.
struct ReminderNote
{
    QString key;      // the ring's key; empty for a note that sums up several rings
    QString summary;  // the record's title
    QString body;     // category, date, days left, memo line (see ReminderBody)
    DDayItem record;  // what to open when the user clicks it
    bool missed = false;
};

// What the scheduler rings through; tests record the calls.
class IReminderNotifier
{
public:
    virtual ~IReminderNotifier() = default;
    virtual void Show(const ReminderNote& note) = 0;
};

class CNotifier : public QObject, public IReminderNotifier
{
    Q_OBJECT

public:
    // The program as notification servers know it (the Notify call's app_name).
    static inline const QString APP_NAME = QStringLiteral("Wendaly");
    static inline const QString ICON_NAME = QStringLiteral("wendaly");
    static inline const QString DESKTOP_ENTRY = QStringLiteral("wendaly");
    // How long a tray balloon stays, and a tray icon made only for it after that.
    static constexpr int BALLOON_MS = 15000;

    enum class Route { Service, Tray, Window };
    Q_ENUM(Route)

    explicit CNotifier(QObject* parent = nullptr);
    ~CNotifier() override;

    void Show(const ReminderNote& note) override;

    // A tray icon of the program's own to show balloons through; without one, a tray icon is
    // made for the balloon and hidden after it. The icon must outlive the notifier or be
    // reset to nullptr.
    void SetTrayIcon(QSystemTrayIcon* icon);

    // The window the fallback's message windows belong to (kept above it); none leaves them
    // on their own.
    void SetWindow(QWidget* owner) { window = owner; }

    // The message windows of the last fallback still open (for tests).
    std::vector<QWidget*> OpenWindows() const;

signals:
    // The user clicked a reminder: bring the panel forward and open `record`.
    void activated(const QString& key, const DDayItem& record);
    // A note went out (the service took it, the balloon or the window is up).
    void shown(const QString& key, CNotifier::Route route);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    enum class Service { Unknown, Probing, Available };

    void Probe();
    void OnProbed(QDBusPendingCallWatcher* watcher);
    void SendToService(const ReminderNote& note);
    void ShowFallback(const ReminderNote& note);
    void ShowInTray(const ReminderNote& note);
    void ShowWindow(const ReminderNote& note);
    bool BusReachable() const;

    Service service = Service::Unknown;
    bool bodyMarkup = false;
    bool signalsConnected = false;
    std::vector<ReminderNote> waiting;       // notes held while the service is probed
    QHash<uint, ReminderNote> sent;          // notification id -> its note, until closed
    QPointer<QSystemTrayIcon> trayIcon;      // given, or our own
    std::unique_ptr<QSystemTrayIcon> ownTray;
    ReminderNote lastBalloon;
    std::vector<QPointer<QWidget>> windows;
    QPointer<QWidget> window; // the panel the message windows belong to
};
