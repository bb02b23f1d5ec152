#include "TrayIcon.h"

#include "DayText.h"
#include "WendalyApp.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>

#if !defined(Q_OS_WIN) && __has_include(<QDBusServiceWatcher>)
#define WENDALY_TRAY_ON_BUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#endif

#include <algorithm>
#include <functional>
#include <utility>

#ifdef WENDALY_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

struct CommandEntry
{
    CTrayIcon::Command command;
    const char* text;
};

// In menu order.
constexpr CommandEntry COMMANDS[] = {
    {CTrayIcon::Command::Show, QT_TRANSLATE_NOOP("CTrayIcon", "보이기")},
    {CTrayIcon::Command::NewRecord, QT_TRANSLATE_NOOP("CTrayIcon", "새 기념일")},
    {CTrayIcon::Command::Settings, QT_TRANSLATE_NOOP("CTrayIcon", "설정")},
    {CTrayIcon::Command::StayOnTop, QT_TRANSLATE_NOOP("CTrayIcon", "항상 위")},
    {CTrayIcon::Command::Quit, QT_TRANSLATE_NOOP("CTrayIcon", "종료")},
};

bool OnX()
{
    return QGuiApplication::platformName() == u"xcb";
}

#ifdef WENDALY_TRAY_ON_BUS
const QString SNI_WATCHER = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString SNI_WATCHER_PATH = QStringLiteral("/StatusNotifierWatcher");

// A StatusNotifier watcher on the session bus with a host (the panel that shows the icons).
bool BusHasTray()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names || !names->isServiceRegistered(SNI_WATCHER))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        SNI_WATCHER, SNI_WATCHER_PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << SNI_WATCHER << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that hangs must not hold the panel up for long.
    constexpr int REPLY_MS = 1000;
    const QDBusMessage reply = bus.call(get, QDBus::Block, REPLY_MS);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
#endif

#ifdef WENDALY_HAVE_XCB
// On X a tray announces itself to the root window (a MANAGER client message) and ends with its
// window. Qt's xcb plugin follows both for the icons it has, but says nothing of it in public:
// the events are seen here as they pass, and the tray asked after Qt has dealt with them.
// Only these two kinds of event (rare: none while the desktop is idle) lead to a question.
class XTrayEvents : public QAbstractNativeEventFilter
{
public:
    explicit XTrayEvents(CTrayIcon& tray, std::function<void()> changed)
        : tray(tray)
        , changed(std::move(changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XTrayEvents() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || asked)
            return false;
        // The top bit of the kind marks an event sent by a client.
        const quint8 kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind == XCB_DESTROY_NOTIFY || kind == XCB_CLIENT_MESSAGE) {
            asked = true;
            QMetaObject::invokeMethod(
                &tray,
                [this] {
                    asked = false;
                    changed();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    CTrayIcon& tray;
    std::function<void()> changed;
    bool asked = false;
};
#endif

} // namespace

bool CTrayIcon::ComesRound(const DDayItem& record)
{
    if (record.daysLeft < 0 || record.daysLeft == DDAY_UNKNOWN)
        return false;
    return record.count != CountMode::Up || record.daysLeft > 0;
}

CTrayIcon::CTrayIcon(ITraySink& sink, QObject* parent)
    : QObject(parent)
    , sink(sink)
    , toolTip(QGuiApplication::applicationDisplayName())
{
}

CTrayIcon::~CTrayIcon() = default;

bool CTrayIcon::TrayAvailable()
{
#ifdef WENDALY_TRAY_ON_BUS
    // Qt looks for the bus's tray once, the first time it is asked, and keeps the answer; on X
    // it falls back to the X tray, elsewhere an early "no" would stand for the whole run.
    if (!OnX() && !BusHasTray())
        return false;
#endif
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::Watch()
{
    if (watching)
        return;
    watching = true;
#ifdef WENDALY_HAVE_XCB
    if (OnX())
        xEvents = std::make_unique<XTrayEvents>(*this, [this] { TrayChanged(); });
#endif
#ifdef WENDALY_TRAY_ON_BUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        busWatcher = new QDBusServiceWatcher(SNI_WATCHER, bus,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(busWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &CTrayIcon::TrayChanged);
        // A watcher may come before the panel that hosts the icons.
        bus.connect(SNI_WATCHER, SNI_WATCHER_PATH, SNI_WATCHER,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(TrayChanged()));
    }
#endif
}

void CTrayIcon::TrayChanged()
{
    const bool now = TrayAvailable();
    if (now == available)
        return;
    available = now;
    // Once made and shown, Qt docks the icon into every tray that comes, and the bus's icon
    // registers again with a new watcher.
    if (available && wanted) {
        Make();
        icon->show();
    }
    if (wanted)
        emit shownChanged(IsShown());
}

void CTrayIcon::Make()
{
    if (icon)
        return;
    // Not made before: a desktop without a tray never shows them, and the menu's widgets
    // would cost such a start memory for nothing.
    menu = std::make_unique<QMenu>();
    icon = std::make_unique<QSystemTrayIcon>(CWendalyApp::ProgramIcon());
    // A disabled entry says why it is.
    menu->setToolTipsVisible(true);
    for (const CommandEntry& entry : COMMANDS) {
        QAction* action = menu->addAction(tr(entry.text));
        actions[int(entry.command)] = action;
        if (entry.command == Command::Quit)
            menu->insertSeparator(action);
    }
    QAction* top = Action(Command::StayOnTop);
    top->setCheckable(true);
    ShowStayOnTop();

    // The panel may be changed or ended in reply: let the menu finish with its click first.
    const auto later = [this](auto call) {
        QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
    };
    connect(Action(Command::Show), &QAction::triggered, this,
            [this, later] { later([this] { this->sink.OnTrayShow(); }); });
    connect(Action(Command::NewRecord), &QAction::triggered, this,
            [this, later] { later([this] { this->sink.OnTrayNewRecord(); }); });
    connect(Action(Command::Settings), &QAction::triggered, this,
            [this, later] { later([this] { this->sink.OnTraySettings(); }); });
    connect(top, &QAction::triggered, this, [this, later](bool on) {
        later([this, on] { this->sink.OnTrayStayOnTop(on); });
    });
    connect(Action(Command::Quit), &QAction::triggered, this,
            [this, later] { later([this] { this->sink.OnTrayQuit(); }); });

    icon->setContextMenu(menu.get());
    icon->setToolTip(toolTip);
    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [this, later](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    later([this] { this->sink.OnTrayShow(); });
            });
}

bool CTrayIcon::Show()
{
    wanted = true;
    Watch();
    available = TrayAvailable();
    if (!available)
        return false;
    Make();
    icon->show();
    return true;
}

bool CTrayIcon::IsShown() const
{
    return available && icon && icon->isVisible();
}

void CTrayIcon::SetStayOnTop(bool checked, bool possible)
{
    stayOnTop = checked;
    stayOnTopPossible = possible;
    if (menu)
        ShowStayOnTop();
}

void CTrayIcon::ShowStayOnTop()
{
    QAction* top = Action(Command::StayOnTop);
    top->setChecked(stayOnTop);
    top->setEnabled(stayOnTopPossible);
    top->setToolTip(stayOnTopPossible ? QString()
                                      : tr("이 데스크톱에서는 항상 위에 둘 수 없습니다"));
}

void CTrayIcon::SetRecords(const std::vector<DDayItem>& records)
{
    QString tip = ToolTipFor(records);
    // Titles are shown as typed: a tray that reads its tooltip as markup (as some desktops'
    // do) must not read theirs.
    if (tip.contains(u'<') || tip.contains(u'&'))
        tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
    toolTip = tip;
    if (icon && icon->toolTip() != tip)
        icon->setToolTip(tip);
}

QString CTrayIcon::ToolTipFor(const std::vector<DDayItem>& records, int count)
{
    std::vector<const DDayItem*> ahead;
    for (const DDayItem& record : records) {
        if (ComesRound(record))
            ahead.push_back(&record);
    }
    // The soonest first; records of the same day in the order they were given. Only the few
    // shown are put in order: a store may hold a hundred thousand.
    const auto shown = ahead.begin() + std::clamp<qsizetype>(count, 0, qsizetype(ahead.size()));
    std::partial_sort(ahead.begin(), shown, ahead.end(), [](const DDayItem* a, const DDayItem* b) {
        return a->daysLeft != b->daysLeft ? a->daysLeft < b->daysLeft : a < b;
    });
    QStringList lines{QGuiApplication::applicationDisplayName()};
    for (auto at = ahead.begin(); at != shown; ++at)
        lines << LineFor(**at);
    if (lines.size() == 1)
        lines << tr("다가오는 기념일이 없습니다");
    return lines.join(u'\n');
}

QString CTrayIcon::LineFor(const DDayItem& record)
{
    QString days = DayMarkText(record.daysLeft);
    const QString milestone = MilestoneText(record.nextKind, record.milestone);
    if (!milestone.isEmpty())
        days = milestone + u' ' + days;
    // A title is one line in the tooltip, whatever was pasted into it.
    QString title = record.title.simplified();
    return title.isEmpty() ? days : title + u' ' + days;
}

QSystemTrayIcon& CTrayIcon::Icon()
{
    Make();
    return *icon;
}

QMenu& CTrayIcon::Menu()
{
    Make();
    return *menu;
}

QAction* CTrayIcon::Action(Command command)
{
    Make();
    return actions[int(command)];
}
