// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control's rules, as plain functions over values: which console
// control an action name presses, which requests are let in (the Host and
// Origin headers, the token, the size, the rate), and the state a remote is
// given. The server (RemoteServer) only applies them, so each rule is tested
// here alone.
//
// Why each check: the server listens on the machine, and every web page the
// user opens can make the browser send requests to 127.0.0.1. The Host check
// refuses a page that reaches us under a name of its own (DNS rebinding), the
// Origin check a page of another site posting to us; on the local network,
// where anyone on the same Wi-Fi can connect, every request needs the token.
#include "remote/RemoteService.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace remote {

// A press, a state or a picture request has no body worth more than this.
inline constexpr qsizetype kMaxBodyBytes = 1024;
// The request line and headers of any request we answer fit in this.
inline constexpr qsizetype kMaxHeaderBytes = 8192;
inline constexpr int kTokenBytes = 16; // 128 bits

// ---- actions ----
struct ActionName {
    const char* name;
    consolekeys::Control control;
};
// Every action a remote may press, by its name in /api/press/NAME.
const std::vector<ActionName>& actions();
std::optional<consolekeys::Control> controlFor(const QString& name);

// ---- what a request asks for ----
enum class Target { RemotePage, PanelPage, State, Press, PanelPicture, Events, NotFound };
struct Route {
    Target target = Target::NotFound;
    QString action;   // for Press: the action's name as given
    int zoom = 1;     // for PanelPicture
};
// By method and path (GET for the pages, the state, the picture and the
// events; POST for a press). The zoom is ?zoom=N, 1 to 4, 1 when absent;
// another value is no route.
Route route(const QByteArray& method, const QString& path, const QString& zoomQuery);

// ---- the checks ----
// The Host header names us: 127.0.0.1:PORT or localhost:PORT, or the local
// network address the user chose (empty: none). Without the port only for 80.
bool hostAllowed(const QByteArray& host, quint16 port, const QString& lanAddress);
// No Origin (a stream deck, curl, a same-origin GET), or exactly our own
// origin, http:// and the Host the request came with.
bool originAllowed(const QByteArray& origin, const QByteArray& host);
// The same bytes, compared in a time that depends only on the expected
// token's length, so the answer's timing tells nothing about a guess.
bool tokenMatches(const QByteArray& given, const QByteArray& expected);
// A new token: 128 bits of the system's random source, as 32 hex digits.
QByteArray newToken();
// The token a request carries: "Authorization: Bearer T", else ?token=T.
QByteArray tokenOf(const QByteArray& authorization, const QString& tokenQuery);

// The facts about a request the checks need.
struct Request {
    QHostAddress peer;         // where the connection came from
    QByteArray host;           // the Host header ("" when absent)
    QByteArray origin;         // the Origin header ("" when absent)
    QByteArray token;          // tokenOf() the request
    qsizetype bodyBytes = 0;
};
struct Setup {
    quint16 port = kDefaultPort;
    QString lanAddress;        // empty: loopback only
    QByteArray token;          // needed from any peer but this machine
};
struct Refusal {
    int status;                // 401, 403, 413
    QString message;           // Japanese, for the body
};
// The first check the request fails, or none: Host (403), Origin (403),
// body size (413), token (401; a connection from this machine needs none).
std::optional<Refusal> refusal(const Request& request, const Setup& setup);

// ---- the rate limit ----
// A bucket per peer: `burst` requests at once, refilled at `perSecond`; a
// request finding it empty is refused (429). Peers idle long enough to be
// full again are forgotten, so the map stays small.
class RateLimit {
public:
    RateLimit(double perSecond = 30, double burst = 60) : perSecond_(perSecond), burst_(burst) {}
    // Whether a request from `peer` at `nowMs` (a steady clock) is let in.
    bool allow(const QHostAddress& peer, qint64 nowMs);
    size_t peers() const { return buckets_.size(); }

private:
    struct Bucket {
        double tokens;
        qint64 atMs;
    };
    double perSecond_;
    double burst_;
    std::map<QString, Bucket> buckets_;
    qint64 lastSweepMs_ = 0;
};

// ---- a request's start, before its body is read ----
// Whether the bytes a connection has sent so far already show a request too
// large to take: a Content-Length above kMaxBodyBytes, or more than
// kMaxHeaderBytes without the end of the headers. The server then answers
// 413 and closes, instead of reading the rest.
bool startTooLarge(const QByteArray& bytesSoFar);

// ---- the state ----
QByteArray stateJson(const State& state);

} // namespace remote
