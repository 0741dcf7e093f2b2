// The EWMH check for a window manager on an X display (see WindowManager.h).
#include "platform/WindowManager.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// An xcb reply is malloc'ed and the caller's to free. unique_ptr skips the deleter on null, so a
// failed request needs no case of its own.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

std::optional<xcb_atom_t> ExistingAtom(xcb_connection_t* connection, const char* name)
{
    // The 1 is only_if_exists: the server looks the name up without creating it, and answers
    // XCB_ATOM_NONE when no client has interned it.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    if (!reply || reply->atom == XCB_ATOM_NONE) return std::nullopt;
    return reply->atom;
}

// The window a window's property of type WINDOW names, if it has one.
std::optional<xcb_window_t> NamedWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // The length counts 32-bit units, so 1 asks for exactly one window id; the first 0 leaves the
    // property in place.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // A destroyed window gives a null reply, an absent property type 0 and format 0. The length
    // must hold before the value is read as an id.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t))
        return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

std::optional<xcb_window_t> RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyPointer<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!reply) return std::nullopt;
    return reply->root;
}

} // namespace

bool WindowManagerRuns(const QWindow& window)
{
    // Other platforms may offer an X11 connection too (offscreen, for OpenGL), but
    // their windows are not X windows.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // Without a connection nothing can be asked, so the caller is not told that a manager is
    // missing.
    if (!connection) return true;
    const std::optional<xcb_atom_t> check = ExistingAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (!check) return false;
    const std::optional<xcb_window_t> root = RootOf(connection, static_cast<xcb_window_t>(window.winId()));
    if (!root) return false;
    const std::optional<xcb_window_t> announced = NamedWindow(connection, *root, *check);
    // If the root names window 0x400001, that window must name 0x400001 too. A stale id yields
    // nullopt, which never equals an engaged optional, so the result is false.
    return announced && NamedWindow(connection, *announced, *check) == announced;
}
