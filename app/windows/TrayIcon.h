// CTrayIcon: the program's icon in the desktop's tray, where the desktop has one. A click
// brings the panel forward, its menu reaches the panel's main commands, and its tooltip names
// the next three D-days; a panel lost behind other windows is found again here. A tray that
// comes after the program (a login that starts it later, a restarted panel) is followed.
#pragma once

#include "DDayItem.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QAbstractNativeEventFilter;
class QDBusServiceWatcher;

// What the icon asks of the panel.
class ITraySink
{
public:
    virtual ~ITraySink() = default;
    // Shows the panel in front, expanded if it was folded.
    virtual void OnTrayShow() = 0;
    virtual void OnTrayNewRecord() = 0;
    virtual void OnTraySettings() = 0;
    virtual void OnTrayStayOnTop(bool on) = 0;
    // Ends the program as the panel's close button does.
    virtual void OnTrayQuit() = 0;
};

class CTrayIcon : public QObject
{
    Q_OBJECT

public:
    static constexpr int TOOLTIP_RECORDS = 3;
    enum class Command { Show, NewRecord, Settings, StayOnTop, Quit };

    // `sink` must outlive the icon. Nothing is shown before Show(); the icon and its menu are
    // made when a tray is there for them, or when first asked for.
    explicit CTrayIcon(ITraySink& sink, QObject* parent = nullptr);
    ~CTrayIcon() override;

    // Shows the icon in the desktop's tray, now or, where there is none yet, as soon as one
    // comes; true if it is shown now.
    bool Show();
    // In a tray that is there now.
    bool IsShown() const;

    // Whether the desktop has a tray now. Asking this (or making an icon) is what has Qt
    // decide, once for the whole run, whether the session bus's tray is the one to use: where
    // the bus is the only way (native Wayland) it is not asked before the bus has a tray.
    static bool TrayAvailable();

signals:
    // The tray came or went while the icon is wanted: IsShown() says which.
    void shownChanged(bool shown);

public:

    // The "항상 위" entry: checked as IsTop says; where the window system cannot keep a
    // window on top it is not offered (disabled, and its tip says why).
    void SetStayOnTop(bool checked, bool possible);
    // The tooltip for the records as they are now.
    void SetRecords(const std::vector<DDayItem>& records);

    // The program's name, then a line for each of the next `count` records to come round
    // ("엄마 생신 D-2", "D-day" on the day); records counting up from a past date and those
    // that cannot be counted are left out.
    static QString ToolTipFor(const std::vector<DDayItem>& records, int count = TOOLTIP_RECORDS);
    // A record that comes round: counting down to a date, a milestone, or a first day still
    // to come. A count up from a past date has no "next".
    static bool ComesRound(const DDayItem& record);
    // One record's line of the tooltip.
    static QString LineFor(const DDayItem& record);

    QSystemTrayIcon& Icon();
    QMenu& Menu();
    QAction* Action(Command command);

private:
    // Makes the icon and its menu as they are to be shown, once.
    void Make();
    void ShowStayOnTop();
    // Follows the tray's coming and going from the first Show() on.
    void Watch();
    Q_SLOT void TrayChanged();

    ITraySink& sink;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QSystemTrayIcon> icon;
    QAction* actions[5] = {};
    // What the icon and its menu show, kept while they are not made.
    QString toolTip;
    bool stayOnTop = true;
    bool stayOnTopPossible = true;
    bool wanted = false;
    bool available = false;
    bool watching = false;
    QDBusServiceWatcher* busWatcher = nullptr;
    std::unique_ptr<QAbstractNativeEventFilter> xEvents;
};
