/*
 * Puts questions and one request straight to the window system, each needing an answer before the
 * caller goes on. On X it borrows Qt's own connection: Read() first proves that a manager is
 * alive, then looks its hints up in the list the manager publishes, while RootPosition() has the
 * server translate a window's origin. MoveBySway() opens a socket of its own for each call, sends
 * one command and reads the one answer. Nothing is kept between calls, and a failed step gives
 * "not supported", no position or false.
 */
#include "WindowManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QWindow>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef WENDALY_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

// A reply of the IPC or the X server that takes longer than this is not waited for.
constexpr int ANSWER_WAIT_MS = 500;

#ifdef WENDALY_HAVE_XCB
// The connection belongs to Qt, so callers must not close it. Null whenever the program runs on
// another platform, which a build with xcb still can.
xcb_connection_t* XConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// xcb hands replies over as malloc'ed memory, so they are released with free, not delete.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// The 1 asks for an existing atom only: a name nobody has used yet gives NONE instead of being
// created on the server. Each call waits for a round trip.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t Root(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The window a root property names (a WINDOW of format 32), or none.
xcb_window_t WindowProperty(xcb_connection_t* connection, xcb_window_t of, xcb_atom_t property)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, of, property, XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    // A property that is missing or of another type comes back without a value, so the length is
    // checked before the four bytes of a window id are read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}
#endif

} // namespace

CWindowManager::Support CWindowManager::Read()
{
    Support support;
#ifdef WENDALY_HAVE_XCB
    xcb_connection_t* connection = XConnection();
    if (!connection)
        return support;
    const xcb_window_t root = Root(connection);
    // A manager that has gone and left its list behind is none: its check window must still
    // name itself (EWMH).
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t checkWindow = WindowProperty(connection, root, check);
    if (checkWindow == XCB_WINDOW_NONE || WindowProperty(connection, checkWindow, check) != checkWindow)
        return support;
    // The limit counts 4-byte units, so up to 4096 atoms are read. `atoms` below points into this
    // reply, which has to outlive `listed`.
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, root,
                                                Atom(connection, "_NET_SUPPORTED"),
                                                XCB_ATOM_ATOM, 0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return support;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 240 bytes are 60 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    const auto listed = [&](const char* name) {
        const xcb_atom_t atom = Atom(connection, name);
        return atom != XCB_ATOM_NONE && std::find(atoms, atoms + count, atom) != atoms + count;
    };
    // Set only here, so that each earlier return reports no manager at all.
    support.listed = true;
    support.moveResize = listed("_NET_WM_MOVERESIZE");
    support.above = listed("_NET_WM_STATE_ABOVE");
    support.activeWindow = listed("_NET_ACTIVE_WINDOW");
#endif
    return support;
}

std::optional<QPoint> CWindowManager::RootPosition(const QWindow* window)
{
#ifdef WENDALY_HAVE_XCB
    xcb_connection_t* connection = XConnection();
    // winId() would create a missing native window, so the handle is looked at first.
    if (!connection || !window || !window->handle())
        return std::nullopt;
    const ReplyPtr<xcb_translate_coordinates_reply_t> reply(
        xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, xcb_window_t(window->winId()),
                                      Root(connection), 0, 0),
            nullptr),
        &std::free);
    if (reply)
        return QPoint(reply->dst_x, reply->dst_y);
#else
    Q_UNUSED(window);
#endif
    return std::nullopt;
}

bool CWindowManager::MoveBySway(const QPoint& at)
{
#ifdef Q_OS_UNIX
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    // The path must leave room for its closing zero, which the zeroed `address` supplies.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeFd = qScopeGuard([fd] { close(fd); });
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    // i3's IPC, which sway speaks: magic, payload length and type (0: run a command), then
    // the command. Only this process's own floating window is meant.
    const QByteArray command = QStringLiteral("[pid=%1 floating] move position %2 px %3 px")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(at.x())
                                   .arg(at.y())
                                   .toUtf8();
    QByteArray message("i3-ipc");
    char header[8];
    qToLittleEndian<quint32>(quint32(command.size()), header);
    qToLittleEndian<quint32>(0, header + 4);
    // Appended with its size, as the header holds zero bytes. A 45-byte command makes a message of
    // 6 + 8 + 45 = 59 bytes.
    message.append(header, sizeof header).append(command);
    // send() may take only part of the message. MSG_NOSIGNAL turns a closed peer into an error
    // here, where SIGPIPE would end the program.
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n = send(fd, message.constData() + sent, size_t(message.size() - sent),
                               MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    // The answer says whether a window matched.
    QByteArray answer;
    constexpr qsizetype HEADER = 14;
    // The payload length at offset 6 is read only once the 14 header bytes are in. A payload of 19
    // bytes, `[{"success": true}]`, completes the answer at 33.
    while (answer.size() < HEADER
           || answer.size() < HEADER + qsizetype(qFromLittleEndian<quint32>(answer.constData() + 6))) {
        pollfd ready{fd, POLLIN, 0};
        // The limit holds for each wait, not for the whole answer.
        if (poll(&ready, 1, ANSWER_WAIT_MS) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        answer.append(buffer, n);
    }
    // Accepts the JSON with or without a space after the colon; one success among several results
    // is enough.
    return answer.contains("\"success\": true") || answer.contains("\"success\":true");
#else
    Q_UNUSED(at);
    return false;
#endif
}
