// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real X server of the test's own (Xvfb), with or without a window manager
// (openbox), and a small X client to look at it from outside as a person's
// desktop would: which windows are mapped, in what stacking order, and the
// window manager's close request sent to one of them. Waits are for X events;
// their limits only end a test that has already failed.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace xsession {

// A generous bound for what must happen by itself on a loaded machine; only a
// failed test ever waits that long.
constexpr int kGuardMs = 120000;

class XClient {
public:
    explicit XClient(const QString& display)
    {
        c_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Every new, mapped, moved or renamed window of the screen wakes a wait.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~XClient() { xcb_disconnect(c_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return !xcb_connection_has_error(c_); }
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    QByteArray property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type = XCB_ATOM_ANY) const
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, type, 0, 4096), nullptr);
        QByteArray value;
        if (r)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                               xcb_get_property_value_length(r));
        std::free(r);
        return value;
    }
    std::vector<uint32_t> property32(xcb_window_t w, xcb_atom_t name, xcb_atom_t type) const
    {
        const QByteArray v = property(w, name, type);
        std::vector<uint32_t> items(size_t(v.size()) / 4);
        if (!items.empty()) // an empty vector's data() may be null, which memcpy must never get
            std::memcpy(items.data(), v.constData(), items.size() * 4);
        return items;
    }

    QString title(xcb_window_t w) const
    {
        return QString::fromUtf8(property(w, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
    }

    bool isViewable(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return viewable;
    }

    // The client windows under `from` (frames included in the walk), top-most last.
    std::vector<xcb_window_t> clients(xcb_window_t from = XCB_WINDOW_NONE) const
    {
        std::vector<xcb_window_t> found;
        walk(from == XCB_WINDOW_NONE ? root_ : from, 0, found);
        return found;
    }

    // The mapped client window with this title, if there is one now.
    std::optional<xcb_window_t> mappedWindow(const QString& wanted) const
    {
        for (xcb_window_t w : clients())
            if (title(w) == wanted && isViewable(w))
                return w;
        return std::nullopt;
    }

    // Waits, event by event, until `done` holds; false when the guard ran out
    // first. Given a retry interval, `done` is asked again after that long
    // without an event too.
    bool waitUntil(const std::function<bool()>& done, int guardMs = kGuardMs, int retryMs = -1)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            const qint64 left = guardMs - t.elapsed();
            if (left <= 0 || !ok())
                return false;
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                // A new window's title and state come after its creation: those changes wake a wait too.
                if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c_, reinterpret_cast<xcb_create_notify_event_t*>(e)->window,
                                                 XCB_CW_EVENT_MASK, &mask);
                    xcb_flush(c_);
                }
                std::free(e);
                continue;
            }
            ::poll(&fd, 1, retryMs >= 0 ? int(std::min<qint64>(left, retryMs)) : int(left));
        }
        return true;
    }

    std::optional<xcb_window_t> waitForMappedWindow(const QString& wanted, int guardMs = kGuardMs)
    {
        std::optional<xcb_window_t> w;
        waitUntil([&] { return (w = mappedWindow(wanted)).has_value(); }, guardMs);
        return w;
    }

    // What a window manager's close box sends (ICCCM WM_DELETE_WINDOW).
    void requestClose(xcb_window_t w) const
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = atom("WM_DELETE_WINDOW");
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }

    // The window manager's stacking order of its clients, bottom first (EWMH).
    std::vector<uint32_t> stacking() const
    {
        return property32(root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    }

    // The outer rectangle on the screen: the window with its frame where it has one.
    QRect outerRect(xcb_window_t w) const
    {
        xcb_window_t top = w;
        for (;;) {
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
            const xcb_window_t parent = r ? r->parent : root_;
            std::free(r);
            if (parent == root_ || parent == XCB_WINDOW_NONE)
                break;
            top = parent;
        }
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr);
        QRect rect;
        if (g)
            rect = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
        std::free(g);
        return rect;
    }

    // Whether the window manager manages windows yet: a window of ours, mapped,
    // is taken into a frame of its own. Its announcement on the root window
    // comes before that, and a map asked for in between is lost (openbox 3.6):
    // the window is mapped again, now and then, until the manager takes it.
    bool windowManagerFrames()
    {
        const xcb_window_t w = xcb_generate_id(c_);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_map_window(c_, w);
        xcb_flush(c_);
        const bool framed = waitUntil([&] {
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
            const bool inFrame = r && r->parent != root_;
            std::free(r);
            if (!inFrame) {
                xcb_unmap_window(c_, w);
                xcb_map_window(c_, w);
                xcb_flush(c_);
            }
            return inFrame;
        }, kGuardMs, 50);
        xcb_destroy_window(c_, w);
        xcb_flush(c_);
        return framed;
    }

    // Whether a window manager has announced itself on the root window (EWMH).
    bool windowManagerRuns() const
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const std::vector<uint32_t> named = property32(root_, check, XCB_ATOM_WINDOW);
        if (named.empty())
            return false;
        const std::vector<uint32_t> itself = property32(named.front(), check, XCB_ATOM_WINDOW);
        return !itself.empty() && itself.front() == named.front();
    }

private:
    void walk(xcb_window_t w, int depth, std::vector<xcb_window_t>& found) const
    {
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        if (!r)
            return;
        const xcb_window_t* children = xcb_query_tree_children(r);
        const int n = xcb_query_tree_children_length(r);
        for (int i = 0; i < n; ++i) {
            if (!property(children[i], atom("WM_STATE")).isEmpty() || !title(children[i]).isEmpty())
                found.push_back(children[i]);
            else if (depth < 3)
                walk(children[i], depth + 1, found);
        }
        std::free(r);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// An X server of our own, with openbox on it when asked, for as long as the object lives.
class XServer {
public:
    enum class Manager { None, Openbox };

    // False when Xvfb (or the window manager asked for) is not installed or did not come up.
    bool start(Manager manager, QSize screen = QSize(1280, 800))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || (manager == Manager::Openbox && wm.isEmpty()))
            return false;
        // The server takes a free display itself and says which once it is
        // ready: one picked here beforehand may be taken by another server
        // between the look and the start, and the test would then run on it.
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(kGuardMs))
            return false;
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(kGuardMs))
            said += server_.readAllStandardOutput();
        bool number = false;
        const int n = said.trimmed().toInt(&number);
        if (!number)
            return false;
        display_ = QStringLiteral(":%1").arg(n);
        client_.emplace(display_);
        if (!client_->ok())
            return false;
        if (manager == Manager::None)
            return true;
        wm_.setProcessEnvironment(environment());
        wm_.start(wm, {});
        if (!wm_.waitForStarted(kGuardMs))
            return false;
        // Until the window manager manages windows, one would open unmanaged.
        return client_->waitUntil([this] { return client_->windowManagerRuns(); }) && client_->windowManagerFrames();
    }
    ~XServer()
    {
        client_.reset();
        for (QProcess* p : {&wm_, &server_}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }

    QString display() const { return display_; }
    XClient& client() { return *client_; }
    // Holds the window manager still, as a machine too busy to run it would,
    // and lets it go on again.
    void pauseWindowManager() { ::kill(pid_t(wm_.processId()), SIGSTOP); }
    void resumeWindowManager() { ::kill(pid_t(wm_.processId()), SIGCONT); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Under the sanitizers: the X platform's D-Bus connection leaves a
        // buffer behind at exit; these runs are about windows, the rest of the
        // suite watches our leaks.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

private:
    QString display_;
    QProcess server_;
    QProcess wm_;
    std::optional<XClient> client_;
};

} // namespace xsession
