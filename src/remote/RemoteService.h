// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program knows of the remote control's server: the state it serves,
// the console it presses, and the server itself as an interface. The server
// and everything that needs Qt Network, HTTP Server, WebSockets or libqrencode
// live in the remote module (libtabrino-remote.so, remote/module/), opened the
// first time the server is turned on, so that a run that never turns it on
// loads none of those libraries. Tests and benchmarks link the same code
// instead (RemoteServer.h).
#include "windows/console/ConsoleKeys.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace remote {

inline constexpr quint16 kDefaultPort = 8765;

// --remote [PORT]: the port the words after the options give, the default
// without one; none for anything but one number of 1024 to 65535.
std::optional<quint16> portArgument(const QStringList& words);

// ---- the state ----
struct State {
    QString route;             // the route number as set
    int section = 0;
    int stop = 0;              // 1-based; 0 before a route is set
    QString name;              // the stop's name
    // The 24 fare cells as shown: the number, or none when blank (a text the
    // cell shows that is no number is kept as text).
    std::array<std::optional<QString>, 24> cells{};
    QString backlight;         // "off", "on1", "on2"
    bool lateNight = false;
    long tapeEntry = 0;        // the announcement last spoken, 0 before the first
    bool busy = false;         // an action (a reset, an announcement) runs
    // A digest of the panel's picture, so that whatever it shows (a cleared
    // display, the backlight) reaches the streaming page as a change of state.
    QString picture;
};
// What a cell's shown characters give the state: none for blank.
std::optional<QString> cellValue(const QString& shown);

// The console as the server reaches it, given by the application layer.
struct Console {
    std::function<State()> state;
    // Why the action cannot be pressed now (the control disabled, a dialog
    // open), or the empty text when it can.
    std::function<QString(consolekeys::Control)> refuse;
    // Presses it as a click on the console control does.
    std::function<void(consolekeys::Control)> press;
    std::function<QImage(int zoom)> picture;
};

// The server: HTTP and a WebSocket on 127.0.0.1 and, when chosen, one local
// network address.
class Service {
public:
    virtual ~Service() = default;
    // Listens on 127.0.0.1:port and, given one, on the local network address;
    // the empty text, or why it could not (in Japanese).
    virtual QString start(quint16 port, const QString& lanAddress, const QByteArray& token) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual quint16 port() const = 0;          // the port listened on (the system's choice for 0)
    virtual QString lanAddress() const = 0;    // empty: loopback only
    virtual QByteArray token() const = 0;      // needed from the local network
    // Something the state shows may have changed: the remotes hear of it.
    virtual void stateMayHaveChanged() = 0;
};

// ---- what the module gives ----
// A server over the console; none without the module, and then *why says
// why in Japanese.
std::unique_ptr<Service> createServer(Console console, QString* why);
// The token kept in <configDir>/tabrino-remote-token, made (mode 0600) at the
// first use; one with looser permissions is made the user's alone. Empty
// when it can be neither read nor made.
QByteArray loadToken(const QString& configDir);
// The machine's address on the local network: the first IPv4 address of an
// interface that is up and not the loopback; empty when there is none.
QString localNetworkAddress();
// The QR code of a text, `scale` pixels a module with a quiet zone; null on failure.
QImage qrCode(const QByteArray& text, int scale = 4);

} // namespace remote
