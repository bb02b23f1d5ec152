// CMainFrame: the never-shown owner of the program's visible panel; when the panel is gone,
// the program ends. It also keeps the program alone on its data folder.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

class FolderLock;
class QSocketNotifier;

class CMainFrame : public QObject
{
public:
    // Makes the program's panel when none was given with SetPanel().
    using PanelMaker = std::function<std::unique_ptr<QWidget>()>;

    explicit CMainFrame(QObject* parent = nullptr);
    ~CMainFrame() override;

    // Set once by the program's entry point; without one, Create() needs SetPanel().
    static void SetPanelMaker(PanelMaker maker);

    // Creates and shows the panel window; false when there is no panel to show. A panel the
    // frame makes itself needs the data folder to itself (the settings' data folder unless
    // one is given): when another program holds it, that program is asked to raise its panel
    // and the result is false.
    bool Create(const QString& dataDir = {});
    // Create() found the folder held and the program holding it was asked to raise its
    // panel: this start has done its job.
    bool GaveWay() const { return gaveWay; }
    // Why the data folder could not be claimed when no lock could be made at all (the
    // runtime folder cannot be written): the program must not run unlocked. Empty otherwise.
    QString ClaimError() const { return claimError; }

    // The panel's property that is true while it closes with nobody to answer a message:
    // the end comes from a signal or the display went away.
    static constexpr const char* UNATTENDED_END = "unattendedEnd";
    enum class EndKind { User, Unattended };
    // Ends the program the way the panel's close button does (the panel closes, which writes
    // its settings; the data folder is freed), from wherever it is called: an open menu or
    // message box ends its own loop first and the panel is deleted after the event loop.
    void EndProgram(EndKind kind = EndKind::User);
    // SIGTERM, SIGINT and SIGHUP end the program through EndProgram() (Unix); the default
    // handling comes back when this frame is destroyed.
    void EndOnSignals();

    // Takes the panel. Its destruction, or PostClose(), ends the event loop.
    void SetPanel(std::unique_ptr<QWidget> panel);
    QWidget* Panel() const { return panel.get(); }

    // The panel has closed: quit once control is back in the event loop, so the panel's own
    // close handling (saving the settings) finishes first.
    void PostClose();

    // Takes the data folder `dataDir` (ending in the separator) for this program: false when
    // another program holds it, or when no lock can be made (see ClaimError). Then a later
    // start on the same folder raises our panel.
    bool ClaimDataFolder(const QString& dataDir);
    enum class Raised {
        Asked,   // the line is written: the holder raises its panel
        NoOne,   // there is no raise file to write to
        Refused, // a link, a FIFO or a device stands at its name (`why` says which)
    };
    // Asks the program holding `dataDir` to raise its panel.
    static Raised RaiseRunningProgram(const QString& dataDir, QString* why);
    // The most of the raise file that is read: a few tokens.
    static constexpr qint64 MAX_RAISE_FILE_SIZE = 1 << 20;
    // Where a launcher passes the token that lets a window come forward (xdg-activation).
    static constexpr const char* ACTIVATION_TOKEN_VARIABLE = "XDG_ACTIVATION_TOKEN";
    static constexpr int MAX_ACTIVATION_TOKEN = 512;
    // `text` as a token: printable ASCII of a sane length, else empty.
    static QByteArray ActivationToken(const QByteArray& text);
    // The file through which later starts ask the program holding `dataDir` to raise its
    // panel: they touch it, the holder watches it.
    static QString RaiseFilePath(const QString& dataDir);
    // Where this machine keeps a file about `dataDir` (its lock, its raise file): the user's
    // runtime folder, named after a hash of the folder's path. Empty (with `why` set) when the
    // user has no runtime folder of their own.
    static QString MachineFilePath(const QString& dataDir, const QString& suffix,
                                   QString* why = nullptr);
    // XDG_RUNTIME_DIR (else /run/user/<uid>) when it is a folder of the user's alone (0700);
    // empty, with `why` set, otherwise.
    static QString RuntimeFolder(QString* why = nullptr);

private:
    void OnPanelDestroyed();
    void RaisePanel();
    void ReleaseDataFolder();

    std::unique_ptr<QWidget> panel;
    QMetaObject::Connection panelDestroyed;
    std::unique_ptr<FolderLock> instanceLock;
    QFileSystemWatcher raiseWatch; // inotify: costs nothing while nobody touches the file
    bool gaveWay = false;
    QString claimError;
    bool endsOnSignals = false;
    int signalSockets[2] = {-1, -1}; // written by the end signals' handler, read by the loop
    std::unique_ptr<QSocketNotifier> signalNotifier;
};
