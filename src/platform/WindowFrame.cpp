// SPDX-License-Identifier: GPL-3.0-or-later
// What the window manager says of the program's windows, read from the X
// server itself (EWMH): whether one runs, and when it has framed a window.
#include "platform/Platform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The 32-bit items of a window's property of the given type; empty when it has none.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    std::vector<uint32_t> items;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

struct Atoms {
    xcb_atom_t supportingCheck = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
};

const Atoms& atoms(xcb_connection_t* c)
{
    static const Atoms a{atom(c, "_NET_SUPPORTING_WM_CHECK"), atom(c, "_NET_SUPPORTED"), atom(c, "_NET_FRAME_EXTENTS")};
    return a;
}

// The window manager's own window, as it announces it: the root window names
// it, and it names itself (a manager that died leaves the root's word behind).
std::optional<xcb_window_t> windowManagerWindow(xcb_connection_t* c)
{
    const Atoms& a = atoms(c);
    const std::vector<uint32_t> named = property32(c, rootOf(c), a.supportingCheck, XCB_ATOM_WINDOW);
    if (named.empty())
        return std::nullopt;
    const std::vector<uint32_t> itself = property32(c, named.front(), a.supportingCheck, XCB_ATOM_WINDOW);
    if (itself.empty() || itself.front() != named.front())
        return std::nullopt;
    return named.front();
}

bool reportsFrameExtents(xcb_connection_t* c)
{
    const Atoms& a = atoms(c);
    for (uint32_t supported : property32(c, rootOf(c), a.supported, XCB_ATOM_ATOM))
        if (supported == a.frameExtents)
            return true;
    return false;
}

std::optional<QMargins> frameExtentsOf(xcb_connection_t* c, xcb_window_t w)
{
    const std::vector<uint32_t> e = property32(c, w, atoms(c).frameExtents, XCB_ATOM_CARDINAL);
    if (e.size() < 4)
        return std::nullopt;
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])); // the property says left, right, top, bottom
}

bool isMapped(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

// Waits for the window manager's word that it has framed one window: the
// window mapped by it and, where the manager reports frames, its frame
// extents set (or, from a manager that reports none, the first configure
// event after the map, which follows the framing). A window the manager did
// not take is its own frame once mapped. The events arrive through
// Qt's own connection; nothing here asks the server again and again.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget* window, std::function<void()> then)
        : QObject(window), window_(window), then_(std::move(then)), c_(x11Connection()),
          id_(xcb_window_t(window->winId()))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        // What events before the filter said stands on the window itself.
        expectExtents_ = reportsFrameExtents(c_);
        extentsKnown_ = expectExtents_ && frameExtentsOf(c_, id_).has_value();
        mapped_ = isMapped(c_, id_);
        check();
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (done_ || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto* r = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (r->window == id_)
                reparented_ = r->parent != rootOf(c_);
            break;
        }
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id_) {
                mapped_ = true;
                // Mapped without the manager (one still starting up lets a map
                // go by): nobody will frame it, and it stands where it is put.
                if (!reparented_ && property32(c_, id_, atom(c_, "WM_STATE"), atom(c_, "WM_STATE")).empty())
                    extentsKnown_ = true;
            }
            break;
        case XCB_CONFIGURE_NOTIFY:
            if (mapped_ && reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == id_ && !expectExtents_)
                extentsKnown_ = true;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (p->window == id_ && p->atom == atoms(c_).frameExtents && p->state == XCB_PROPERTY_NEW_VALUE)
                extentsKnown_ = true;
            break;
        }
        default:
            break;
        }
        check();
        return false; // Qt handles every event as well
    }

private:
    void check()
    {
        if (done_ || !mapped_ || !extentsKnown_)
            return;
        done_ = true;
        // After Qt has handled the events that told us, so that its own idea
        // of the window's frame is up to date too.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (window_)
                    then_();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> window_;
    std::function<void()> then_;
    xcb_connection_t* c_;
    xcb_window_t id_;
    bool expectExtents_ = false;
    bool reparented_ = false;
    bool extentsKnown_ = false;
    bool mapped_ = false;
    bool done_ = false;
};

} // namespace

void platform::whenFramed(QWidget* window, std::function<void()> then)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !windowManagerWindow(c)) {
        // No window manager: the window is its own frame, already where it is put.
        then();
        return;
    }
    new FrameWatch(window, std::move(then));
}

QMargins platform::frameMargins(const QWidget* window)
{
    xcb_connection_t* c = x11Connection();
    if (c && window->windowHandle() && windowManagerWindow(c) && reportsFrameExtents(c)) {
        if (const std::optional<QMargins> m = frameExtentsOf(c, xcb_window_t(window->winId())))
            return *m;
    }
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}
