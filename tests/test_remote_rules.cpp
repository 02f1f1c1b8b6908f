// SPDX-License-Identifier: GPL-3.0-or-later
// The remote control's rules alone: names, routes, the checks, the state.
#include "remote/RemoteRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace remote;
using consolekeys::Control;

// Checks the remote control's decisions as plain function calls, without a server or a socket.
// Most tests run a table of inputs through one function and compare the result row by row, with
// SCOPED_TRACE naming the row that failed. The Host, Origin and token checks are tried alone first
// and then together through refusal(), where the status shows which check answers. RateLimit keeps
// a count between calls, so the order of its calls matters; it takes the time as an argument, and
// so nothing here has to wait.
TEST(RemoteRules, EveryConsoleKeyButTheVoiceDialogHasOneActionName)
{
    // 調整 opens a dialog on the driver's screen: nothing a remote could use.
    QSet<int> named;
    // The table is checked both ways: no control is listed twice, and each name leads back to its
    // own control. As the controls differ, two entries sharing one name would also fail, because
    // controlFor() can return only one control for it.
    for (const ActionName& a : actions()) {
        SCOPED_TRACE(a.name);
        EXPECT_FALSE(named.contains(int(a.control))) << "two names for one control";
        named.insert(int(a.control));
        EXPECT_EQ(controlFor(QString::fromLatin1(a.name)), a.control);
    }
    // One comparison covers both mistakes: a console key that was given no action name, and a name
    // given to TapeAdjust.
    for (const consolekeys::Binding& b : consolekeys::table())
        EXPECT_EQ(named.contains(int(b.control)), b.control != Control::TapeAdjust) << int(b.control);
}

TEST(RemoteRules, ActionNamesAreTheDocumentedOnes)
{
    // The last five rows must find nothing. The lookup is exact, so a second digit, a capital
    // letter, an empty name and a trailing space all miss, and tape-adjust is the control left out
    // on purpose.
    const struct {
        const char* name;
        std::optional<Control> control;
    } rows[] = {
        {"0", Control::Digit0}, {"9", Control::Digit9}, {"route", Control::RouteKey},
        {"section", Control::SectionKey}, {"reset", Control::Reset}, {"next", Control::StepForward},
        {"back", Control::StepBack}, {"clear", Control::ClearDisplay}, {"light-off", Control::BacklightOff},
        {"light-on1", Control::BacklightOn1}, {"light-on2", Control::BacklightOn2},
        {"late-night", Control::LateNightFare}, {"tape-next", Control::TapeNext},
        {"tape-back", Control::TapeBack}, {"tape-stop", Control::TapeStop},
        {"10", std::nullopt}, {"Next", std::nullopt}, {"", std::nullopt}, {"tape-adjust", std::nullopt},
        {"next ", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(controlFor(QString::fromLatin1(r.name)), r.control);
    }
}

TEST(RemoteRules, RoutesByMethodAndPath)
{
    // An empty zoom means 1, and the rows put the limits between 0 and 1 below and between 4 and 5
    // above. A zoom outside them, or one with a sign or a letter, makes the whole route NotFound;
    // it is not rounded into the range or read as far as its digits go.
    const struct {
        const char* method;
        const char* path;
        const char* zoom;
        Target target;
        int zoomWanted;
    } rows[] = {
        {"GET", "/", "", Target::RemotePage, 1},
        {"GET", "/panel", "", Target::PanelPage, 1},
        {"GET", "/api/state", "", Target::State, 1},
        {"GET", "/api/events", "", Target::Events, 1},
        {"GET", "/panel.png", "", Target::PanelPicture, 1},
        {"GET", "/panel.png", "3", Target::PanelPicture, 3},
        {"GET", "/panel.png", "4", Target::PanelPicture, 4},
        {"GET", "/panel.png", "0", Target::NotFound, 1},
        {"GET", "/panel.png", "5", Target::NotFound, 1},
        {"GET", "/panel.png", "2x", Target::NotFound, 1},
        {"GET", "/panel.png", "+2", Target::NotFound, 1},
        {"POST", "/api/press/next", "", Target::Press, 1},
        {"POST", "/api/press/nope", "", Target::NotFound, 1},
        {"GET", "/api/press/next", "", Target::NotFound, 1}, // a press changes things: POST only
        {"POST", "/api/state", "", Target::NotFound, 1},
        {"POST", "/", "", Target::NotFound, 1},
        {"GET", "/index.html", "", Target::NotFound, 1},
        {"GET", "/../etc/passwd", "", Target::NotFound, 1},
        {"GET", "/panel/", "", Target::NotFound, 1},
        {"PUT", "/api/press/next", "", Target::NotFound, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.method) + " " + r.path + " zoom=" + r.zoom);
        const Route got = route(r.method, QString::fromLatin1(r.path), QString::fromLatin1(r.zoom));
        EXPECT_EQ(got.target, r.target);
        // Zoom only has a meaning for the picture, so the 1 in the other rows is a filler that is
        // never compared.
        if (got.target == Target::PanelPicture) {
            EXPECT_EQ(got.zoom, r.zoomWanted);
        }
    }
    // The action is what follows /api/press/ in the path, kept as text in the form controlFor()
    // looks up.
    EXPECT_EQ(route("POST", QStringLiteral("/api/press/late-night"), {}).action, QStringLiteral("late-night"));
}

TEST(RemoteRules, HostNamesOnlyUs)
{
    const struct {
        const char* host;
        const char* lan;
        bool allowed;
    } rows[] = {
        {"127.0.0.1:8765", "", true},
        {"localhost:8765", "", true},
        {"LocalHost:8765", "", true},
        {"127.0.0.1:8766", "", false},
        {"127.0.0.1", "", false},       // a browser always names a port other than 80
        {"", "", false},
        {"evil.example:8765", "", false}, // DNS rebinding: the page's own name
        {"127.0.0.1.evil.example:8765", "", false},
        {"localhost:8765.evil", "", false},
        {"192.168.1.5:8765", "", false}, // the local network, not opted in
        {"192.168.1.5:8765", "192.168.1.5", true},
        {"192.168.1.6:8765", "192.168.1.5", false},
        {"127.0.0.1:8765", "192.168.1.5", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.host) + " lan=" + r.lan);
        EXPECT_EQ(hostAllowed(r.host, 8765, QString::fromLatin1(r.lan)), r.allowed);
    }
    // Port 80 is HTTP's default, which browsers leave out of the Host header, so here the bare
    // name has to pass.
    EXPECT_TRUE(hostAllowed("localhost", 80, {}));
}

TEST(RemoteRules, OriginIsAbsentOrOurOwn)
{
    const struct {
        const char* origin;
        const char* host;
        bool allowed;
    } rows[] = {
        {"", "127.0.0.1:8765", true},
        {"http://127.0.0.1:8765", "127.0.0.1:8765", true},
        {"HTTP://LOCALHOST:8765", "localhost:8765", true},
        {"http://localhost:8765", "127.0.0.1:8765", false}, // another origin, even if the same machine
        {"https://127.0.0.1:8765", "127.0.0.1:8765", false},
        {"http://evil.example", "127.0.0.1:8765", false},
        {"null", "127.0.0.1:8765", false}, // a sandboxed frame or a file: page
        {"http://127.0.0.1:8765/", "127.0.0.1:8765", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.origin) + " on " + r.host);
        EXPECT_EQ(originAllowed(r.origin, r.host), r.allowed);
    }
}

TEST(RemoteRules, TokenMustMatchExactly)
{
    // The wrong tokens differ in length by one either way, in the last digit (f becomes e), in the
    // first digit (0 becomes 1) and in letter case. A comparison that skips an end or ignores case
    // fails at least one row. The copies matter, because replace() changes the array it is called
    // on.
    const QByteArray t = "0123456789abcdef0123456789abcdef";
    const struct {
        QByteArray given;
        QByteArray expected;
        bool match;
    } rows[] = {
        {t, t, true},
        {t.left(31), t, false},
        {t + "0", t, false},
        {"", t, false},
        {"", "", false}, // no token set is never a match
        {QByteArray(t).replace(31, 1, "e"), t, false},
        {QByteArray(t).replace(0, 1, "1"), t, false},
        {t.toUpper(), t, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.given.toStdString());
        EXPECT_EQ(tokenMatches(r.given, r.expected), r.match);
    }
}

TEST(RemoteRules, NewTokensAre128RandomBits)
{
    QSet<QByteArray> seen;
    for (int i = 0; i < 100; ++i) {
        const QByteArray t = newToken();
        // 32 hex digits of 4 bits each make the 128 bits. fromHex() skips characters that are not
        // hex and toHex() writes lower case, so only a lower-case hex text comes back unchanged.
        // The case matters because tokenMatches() tells capitals apart.
        ASSERT_EQ(t.size(), 32);
        EXPECT_EQ(QByteArray::fromHex(t).toHex(), t);
        seen.insert(t);
    }
    // A set drops duplicates, so 100 entries mean that no token was repeated.
    EXPECT_EQ(seen.size(), 100);
}

TEST(RemoteRules, TokenComesFromTheBearerHeaderElseTheQuery)
{
    // The header wins over the query. The scheme may be in any letter case and spaces around the
    // token are dropped, while a header of another scheme counts as no token, so the query is
    // still used.
    EXPECT_EQ(tokenOf("Bearer abc", QStringLiteral("q")), "abc");
    EXPECT_EQ(tokenOf("bearer  abc ", {}), "abc");
    EXPECT_EQ(tokenOf("", QStringLiteral("q")), "q");
    EXPECT_EQ(tokenOf("Basic abc", QStringLiteral("q")), "q");
}

TEST(RemoteRules, RefusalsInOrder)
{
    // Both setups share the token and the port; only the local network address differs, empty in
    // the first.
    const QByteArray token = newToken();
    const remote::Setup loopbackOnly{8765, {}, token};
    const remote::Setup onLan{8765, QStringLiteral("192.168.1.5"), token};
    const QHostAddress here(QHostAddress::LocalHost);
    const QHostAddress phone(QStringLiteral("192.168.1.20"));
    // A request is given as peer, Host, Origin, token and body size. The phone with the right
    // token but a foreign Host gets 403, so a token does not make up for a bad Host. The size
    // limit is inclusive: kMaxBodyBytes passes and one byte more is 413.
    const struct {
        const char* what;
        remote::Setup setup;
        Request request;
        int status; // 0: let in
    } rows[] = {
        {"loopback, no token", loopbackOnly, {here, "127.0.0.1:8765", "", "", 0}, 0},
        {"loopback, our page", loopbackOnly, {here, "127.0.0.1:8765", "http://127.0.0.1:8765", "", 10}, 0},
        {"rebinding", loopbackOnly, {here, "evil.example:8765", "", "", 0}, 403},
        {"cross-site post", loopbackOnly, {here, "127.0.0.1:8765", "http://evil.example", "", 0}, 403},
        {"oversized", loopbackOnly, {here, "127.0.0.1:8765", "", "", kMaxBodyBytes + 1}, 413},
        {"at the size limit", loopbackOnly, {here, "127.0.0.1:8765", "", "", kMaxBodyBytes}, 0},
        {"phone, no token", onLan, {phone, "192.168.1.5:8765", "", "", 0}, 401},
        {"phone, wrong token", onLan, {phone, "192.168.1.5:8765", "", "deadbeef", 0}, 401},
        {"phone, token", onLan, {phone, "192.168.1.5:8765", "", token, 0}, 0},
        // The Host header is the sender's to write; the peer address is not.
        {"phone naming loopback", onLan, {phone, "127.0.0.1:8765", "", "", 0}, 401},
        {"phone, token, foreign host", onLan, {phone, "evil.example:8765", "", token, 0}, 403},
        {"loopback on lan mode", onLan, {here, "127.0.0.1:8765", "", "", 0}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::optional<Refusal> got = refusal(r.request, r.setup);
        // refusal() returns nothing for a request it lets in, which the table writes as 0.
        EXPECT_EQ(got ? got->status : 0, r.status);
        if (got) {
            EXPECT_FALSE(got->message.isEmpty());
        }
    }
}

TEST(RemoteRules, RateLimitRefusesABurstAndRefills)
{
    // Times are in milliseconds. After 20 requests at 1000 the allowance is empty; at 1050 it
    // holds 50 ms × 10 a second = 0.5, too little; at 1100 it holds 1, which the next call uses
    // up. The refused call at 1050 must not cost the half already gained, or the one at 1100 would
    // fail too.
    RateLimit limit(10, 20); // 10 a second, 20 at once
    const QHostAddress a(QStringLiteral("192.168.1.20")), b(QStringLiteral("192.168.1.21"));
    int allowed = 0;
    for (int i = 0; i < 30; ++i)
        allowed += limit.allow(a, 1000);
    EXPECT_EQ(allowed, 20);
    EXPECT_TRUE(limit.allow(b, 1000)) << "one peer's burst does not block another";
    EXPECT_FALSE(limit.allow(a, 1050)) << "half a request refilled";
    EXPECT_TRUE(limit.allow(a, 1100));
    EXPECT_FALSE(limit.allow(a, 1100));
    // Idle peers are forgotten once they would be full again.
    EXPECT_TRUE(limit.allow(QHostAddress(QStringLiteral("10.0.0.1")), 100000));
    // An empty allowance of 20 is full again after 2 seconds, and 99 have passed, so both earlier
    // peers are dropped and only the new one is counted. Forgetting a full peer changes nothing
    // for it, since a new peer also starts full.
    EXPECT_EQ(limit.peers(), 1u);
}

TEST(RemoteRules, OversizedStartsAreSeenBeforeTheBody)
{
    // The value alone is kMaxHeaderBytes long and no blank line ends the headers, so the start has
    // to be refused while they are still coming in.
    const QByteArray longHeader = "GET / HTTP/1.1\r\nX: " + QByteArray(kMaxHeaderBytes, 'a');
    // The bytes are judged as received so far. A length of 1024 passes and 1025 does not, whether
    // or not the headers have ended, and the header's name counts in any letter case. A length
    // that cannot be read is treated as too large, while a start that merely stops early is not.
    const struct {
        const char* what;
        QByteArray bytes;
        bool tooLarge;
    } rows[] = {
        {"a press", "POST /api/press/next HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nContent-Length: 0\r\n\r\n", false},
        {"at the limit", "POST / HTTP/1.1\r\ncontent-length: 1024\r\n\r\n", false},
        {"above", "POST / HTTP/1.1\r\nContent-Length: 1025\r\n\r\n", true},
        {"headers not ended yet", "POST / HTTP/1.1\r\nContent-Length: 99999999", true},
        {"a length that is no number", "POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n", true},
        {"endless headers", longHeader, true},
        {"a partial start", "GET / HT", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(startTooLarge(r.bytes), r.tooLarge);
    }
}

TEST(RemoteRules, StateJsonCarriesEveryField)
{
    // Only four of the 24 cells are filled, and two of those go through cellValue(), so the test
    // also covers blank, padded and untouched cells.
    State s;
    s.route = QStringLiteral("007");
    s.section = 2;
    s.stop = 3;
    s.name = QStringLiteral("市役所前");
    s.cells[0] = QStringLiteral("210");
    s.cells[1] = cellValue(QStringLiteral("   "));
    s.cells[2] = cellValue(QStringLiteral("  90"));
    s.cells[3] = QStringLiteral("--");
    s.backlight = QStringLiteral("on1");
    s.lateNight = true;
    s.tapeEntry = 4;
    s.busy = true;
    s.picture = QStringLiteral("5f3a");
    const QJsonObject o = QJsonDocument::fromJson(stateJson(s)).object();
    EXPECT_EQ(o["route"].toString(), QStringLiteral("007")); // leading zeros kept: as entered
    EXPECT_EQ(o["section"].toInt(), 2);
    EXPECT_EQ(o["stop"].toInt(), 3);
    EXPECT_EQ(o["name"].toString(), QStringLiteral("市役所前"));
    const QJsonArray cells = o["cells"].toArray();
    ASSERT_EQ(cells.size(), 24);
    // Digits become a JSON number, with padding dropped: "  90" gives 90. Other text such as "--"
    // stays a string, and both a blank cell and one never set become null, so a client can tell no
    // fare from a fare of 0.
    EXPECT_EQ(cells[0], QJsonValue(210));
    EXPECT_TRUE(cells[1].isNull());
    EXPECT_EQ(cells[2], QJsonValue(90));
    EXPECT_EQ(cells[3], QJsonValue(QStringLiteral("--")));
    EXPECT_TRUE(cells[23].isNull());
    EXPECT_EQ(o["backlight"].toString(), QStringLiteral("on1"));
    EXPECT_TRUE(o["lateNight"].toBool());
    EXPECT_EQ(o["tapeEntry"].toInt(), 4);
    EXPECT_TRUE(o["busy"].toBool());
    EXPECT_EQ(o["picture"].toString(), QStringLiteral("5f3a"));
}

TEST(RemoteRules, PortArgumentAfterRemote)
{
    // No word gives the default port, and 1024 and 65535 are the ends of the accepted range. 08800
    // is refused for its leading zero although its value would fit, and two words are refused
    // rather than the first one being taken.
    const struct {
        QStringList words;
        std::optional<quint16> port;
    } rows[] = {
        {{}, kDefaultPort},
        {{"8800"}, 8800},
        {{"65535"}, 65535},
        {{"1024"}, 1024},
        {{"80"}, std::nullopt}, // a port only root may open
        {{"65536"}, std::nullopt},
        {{"08800"}, std::nullopt},
        {{"abc"}, std::nullopt},
        {{"8800", "8801"}, std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.words.join(' ').toStdString());
        EXPECT_EQ(portArgument(r.words), r.port);
    }
}
