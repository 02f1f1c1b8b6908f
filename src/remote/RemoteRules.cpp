// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

namespace remote {

using consolekeys::Control;

// Judges requests to the remote server and words the state it reports, without touching the
// network itself. refusal() puts a request through the Host, Origin, size and token checks and
// stops at the first failure. route() turns method and path into a target, accepting a press only
// if controlFor() finds its exact name in the table here, so a name missing from it cannot be
// pressed. Only RateLimit keeps anything that changes between calls.
const std::vector<ActionName>& actions()
{
    static const std::vector<ActionName> names = {
        {"0", Control::Digit0}, {"1", Control::Digit1}, {"2", Control::Digit2}, {"3", Control::Digit3},
        {"4", Control::Digit4}, {"5", Control::Digit5}, {"6", Control::Digit6}, {"7", Control::Digit7},
        {"8", Control::Digit8}, {"9", Control::Digit9},
        {"route", Control::RouteKey}, {"section", Control::SectionKey}, {"reset", Control::Reset},
        {"next", Control::StepForward}, {"back", Control::StepBack}, {"clear", Control::ClearDisplay},
        {"light-off", Control::BacklightOff}, {"light-on1", Control::BacklightOn1},
        {"light-on2", Control::BacklightOn2}, {"late-night", Control::LateNightFare},
        {"tape-next", Control::TapeNext}, {"tape-back", Control::TapeBack}, {"tape-stop", Control::TapeStop},
    };
    return names;
}

std::optional<Control> controlFor(const QString& name)
{
    for (const ActionName& a : actions())
        if (name == QLatin1String(a.name))
            return a.control;
    return std::nullopt;
}

Route route(const QByteArray& method, const QString& path, const QString& zoomQuery)
{
    const bool get = method == "GET";
    if (get && path == QLatin1String("/"))
        return {Target::RemotePage, {}, 1};
    if (get && path == QLatin1String("/panel"))
        return {Target::PanelPage, {}, 1};
    if (get && path == QLatin1String("/api/state"))
        return {Target::State, {}, 1};
    if (get && path == QLatin1String("/api/events"))
        return {Target::Events, {}, 1};
    if (get && path == QLatin1String("/panel.png")) {
        if (zoomQuery.isEmpty())
            return {Target::PanelPicture, {}, 1};
        bool ok = false;
        const int zoom = zoomQuery.toInt(&ok);
        // Comparing with the number written back admits one spelling per zoom: "02" parses as 2
        // but is not "2", so it is no route.
        if (ok && zoom >= 1 && zoom <= 4 && zoomQuery == QString::number(zoom))
            return {Target::PanelPicture, {}, zoom};
        return {};
    }
    static const QLatin1String pressPrefix("/api/press/");
    if (method == "POST" && path.startsWith(pressPrefix)) {
        const QString name = path.mid(pressPrefix.size());
        if (controlFor(name))
            return {Target::Press, name, 1};
    }
    return {};
}

bool hostAllowed(const QByteArray& host, quint16 port, const QString& lanAddress)
{
    const QByteArray lower = host.toLower();
    QList<QByteArray> names = {"127.0.0.1", "localhost"};
    if (!lanAddress.isEmpty())
        names << lanAddress.toLatin1().toLower();
    for (const QByteArray& name : std::as_const(names)) {
        // Whole names are compared, not prefixes: with port 8080, "LOCALHOST:8080" passes once
        // lowered, while plain "localhost" does not.
        if (lower == name + ':' + QByteArray::number(port))
            return true;
        if (port == 80 && lower == name)
            return true;
    }
    return false;
}

bool originAllowed(const QByteArray& origin, const QByteArray& host)
{
    if (origin.isEmpty())
        return true;
    // This only compares two headers of the same request, so it means nothing unless hostAllowed()
    // has passed the Host; refusal() checks that first.
    return !host.isEmpty() && origin.toLower() == "http://" + host.toLower();
}

bool tokenMatches(const QByteArray& given, const QByteArray& expected)
{
    // With no token set up nothing matches, not even a request that carries none.
    if (expected.isEmpty())
        return false;
    // Every byte of the expected token is looked at, whatever the guess.
    unsigned diff = unsigned(given.size() ^ expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // A short guess is padded with zeros; a long one with the right start still fails, as 33 ^
        // 32 has already left 1 in diff.
        const char g = i < given.size() ? given[i] : char(0);
        diff |= unsigned(static_cast<unsigned char>(g ^ expected[i]));
    }
    return diff == 0;
}

QByteArray newToken()
{
    // Four words of 4 bytes give the 16 bytes read below; kTokenBytes must stay a multiple of 4,
    // or the division rounds down and the read runs past the array.
    std::array<quint32, kTokenBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), kTokenBytes).toHex();
}

QByteArray tokenOf(const QByteArray& authorization, const QString& tokenQuery)
{
    static const QByteArray bearer = "bearer ";
    // The scheme matches in any case, but the token keeps its own. A Bearer header wins over the
    // query, even with a wrong token.
    if (authorization.size() > bearer.size() && authorization.left(bearer.size()).toLower() == bearer)
        return authorization.mid(bearer.size()).trimmed();
    return tokenQuery.toLatin1();
}

std::optional<Refusal> refusal(const Request& r, const Setup& setup)
{
    if (!hostAllowed(r.host, setup.port, setup.lanAddress))
        return Refusal{403, QStringLiteral("このアドレスからの操作は受け付けません")};
    if (!originAllowed(r.origin, r.host))
        return Refusal{403, QStringLiteral("ほかのサイトからの操作は受け付けません")};
    if (r.bodyBytes > kMaxBodyBytes)
        return Refusal{413, QStringLiteral("要求が大きすぎます")};
    if (!r.peer.isLoopback() && !tokenMatches(r.token, setup.token))
        return Refusal{401, QStringLiteral("トークンが違います")};
    return std::nullopt;
}

bool RateLimit::allow(const QHostAddress& peer, qint64 nowMs)
{
    // A bucket full again says no more than a missing one.
    const double fullAfterMs = burst_ / perSecond_ * 1000.0;
    // At the default 30 a second and burst of 60, a bucket is full after 2000 ms; dropping it then
    // loses nothing, as a new one starts full. Sweeping no more often spares a walk over the map
    // at each request.
    if (nowMs - lastSweepMs_ > fullAfterMs) {
        std::erase_if(buckets_, [&](const auto& entry) { return nowMs - entry.second.atMs >= fullAfterMs; });
        lastSweepMs_ = nowMs;
    }
    auto [it, added] = buckets_.try_emplace(peer.toString(), Bucket{burst_, nowMs});
    Bucket& b = it->second;
    // Refill by elapsed time, capped at the burst: 100 ms adds 3 tokens at 30 a second. Fractions
    // are kept, so a refused request loses no refill. A clock running backwards would take tokens
    // away.
    b.tokens = std::min(burst_, b.tokens + double(nowMs - b.atMs) * perSecond_ / 1000.0);
    b.atMs = nowMs;
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

bool startTooLarge(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? bytes : bytes.left(end);
    if (end < 0 && bytes.size() > kMaxHeaderBytes)
        return true;
    if (head.size() > kMaxHeaderBytes)
        return true;
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length")
            continue;
        bool ok = false;
        // trimmed() also drops the carriage return that splitting at the newline leaves. A number
        // too long for qlonglong fails to parse and so counts as too large.
        const qlonglong length = line.mid(colon + 1).trimmed().toLongLong(&ok);
        if (!ok || length > kMaxBodyBytes)
            return true;
    }
    return false;
}

QByteArray stateJson(const State& s)
{
    QJsonArray cells;
    for (const std::optional<QString>& c : s.cells) {
        if (!c) {
            // The null holds the cell's place, so later cells keep their index.
            cells.append(QJsonValue::Null);
            continue;
        }
        bool ok = false;
        const qlonglong n = c->toLongLong(&ok);
        // Text that parses as a whole number goes out as one, so "007" becomes 7; other text stays
        // a string.
        cells.append(ok ? QJsonValue(n) : QJsonValue(*c));
    }
    QJsonObject o{
        {"route", s.route},
        {"section", s.section},
        {"stop", s.stop},
        {"name", s.name},
        {"cells", cells},
        {"backlight", s.backlight},
        {"lateNight", s.lateNight},
        {"tapeEntry", qint64(s.tapeEntry)},
        {"busy", s.busy},
        {"picture", s.picture},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace remote
