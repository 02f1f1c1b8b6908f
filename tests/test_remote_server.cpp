// SPDX-License-Identifier: GPL-3.0-or-later
// The remote control over real HTTP on this machine: presses reach the
// console as its clicks, the state and its WebSocket follow, bad requests are
// refused and change nothing, and a flood of requests leaves nothing behind.
#include "EventWait.h"
#include "RemoteHttp.h"
#include "TestSupport.h"

#include "windows/console/ConsoleWindow.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "windows/panel/PanelWindow.h"
#include "app/Program.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteServer.h"
#include "windows/options/OptionsWindow.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <gtest/gtest.h>


// Runs the remote server inside the test's own program on a loopback port, talks real HTTP and
// WebSocket to it, and compares the answers with the console, route and panel objects in the same
// process. A press is answered with 202 before the console has carried it out, so settled() or
// another wait has to stand between a press and a check of its effect. Further tests start the
// program as a process of its own, drive the served pages in a headless Chromium, and check the
// token file.
class RemoteServerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base set-up and the device start come first, because the rest works on the windows
        // of the running program.
        ProgramTest::SetUp();
        startAndWaitForDevices();
        // The route folder is set through the options window's own field and OK handler, so the
        // console looks for its routes in the temporary folder.
        OptionsWindow* o = &prog->options();
        o->routeFolder.pathEdit->setText(dir.path());
        o->onOkClicked();
        std::vector<hy3::Record> r;
        for (int k = 1; k <= 5; ++k)
            r.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), {}));
        // This is route 1, which the tests key in. Its stops are 停留所1 to 停留所5, so an expected name
        // can be built from a stop's number.
        QFile out(dir.filePath(QStringLiteral("1.hy3")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(hy3::write(r));
        out.close();
        // The tests send many requests from one address; with an ordinary limit some would get 429
        // instead of the status being tested.
        server().setRateLimit(1e9, 1e9);
        // Port 0 lets the system pick a free one, so the port can only be read after the start.
        // The empty address keeps the server to loopback, and an empty result means success;
        // otherwise the text shows up in the failure.
        ASSERT_EQ(server().start(0, {}, remote::newToken()), QString());
        port = server().port();
    }
    // The linked code's server, whose refusals and sockets the tests look at.
    remote::Server& server() { return *static_cast<remote::Server*>(prog->remote().server()); }
    // Returns the server's answer only. 202 says the press was accepted, not that it has ended;
    // call settled() before looking at its effect.
    Reply press(const char* action) { return exchange(port, request("POST", QByteArray("/api/press/") + action, port)); }
    // The state is fetched over HTTP on each call, so the tests see what a client sees. A status
    // other than 200 is recorded as a failure, but the caller goes on with whatever the body
    // parses to.
    QJsonObject state()
    {
        const Reply r = exchange(port, request("GET", "/api/state", port));
        EXPECT_EQ(r.status, 200);
        return QJsonDocument::fromJson(r.body).object();
    }
    // A press waits for the event loop; then for the console's action to end.
    bool settled() { return waitFor([&] { return !prog->console().actionQueue.busy() && !state()["busy"].toBool(); }, 20000); }

    QTemporaryDir dir;
    quint16 port = 0;
};

TEST_F(RemoteServerTest, PressesSetARouteAndStepItAndTheStateAndEventsFollow)
{
    QWebSocket events;
    // Pushed states are kept in the order they arrive, so the last one is the newest.
    std::vector<QJsonObject> pushed;
    QObject::connect(&events, &QWebSocket::textMessageReceived,
                     [&](const QString& m) { pushed.push_back(QJsonDocument::fromJson(m.toUtf8()).object()); });
    events.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
    // The first state has to come on connecting, without any change on the console. Waiting for it
    // here also makes pushed.back() valid further down, where an empty vector would be undefined
    // behaviour.
    ASSERT_TRUE(waitFor([&] { return !pushed.empty(); }, 10000)) << "the state on connecting";

    // Before a route is set, stepping is disabled: the click's own limit.
    const Reply early = press("next");
    // 409 tells a known action the console cannot take now from an unknown one, which gets 404.
    // The body has to give a reason.
    EXPECT_EQ(early.status, 409);
    EXPECT_FALSE(QString::fromUtf8(early.body).trimmed().isEmpty());

    // The five presses are sent without waiting for the console in between, and each has to be
    // accepted; settled() then waits once for all of them.
    for (const char* a : {"route", "1", "section", "2", "reset"})
        ASSERT_EQ(press(a).status, 202) << a;
    ASSERT_TRUE(settled());
    QJsonObject s = state();
    EXPECT_EQ(s["route"].toString(), QStringLiteral("1"));
    EXPECT_EQ(s["section"].toInt(), 2);
    const int stop = s["stop"].toInt();
    // The state counts stops from 1 and stopIndex counts from 0, so index 0 is shown as stop 1.
    // The stop reached after the reset is read rather than assumed, and the checks below build on
    // it.
    EXPECT_EQ(stop, prog->route().stopIndex + 1);
    EXPECT_EQ(s["name"].toString(), QStringLiteral("停留所%1").arg(stop));
    ASSERT_EQ(s["cells"].toArray().size(), 24);

    ASSERT_EQ(press("next").status, 202);
    ASSERT_TRUE(settled());
    s = state();
    EXPECT_EQ(s["stop"].toInt(), stop + 1);
    EXPECT_EQ(s["name"].toString(), QStringLiteral("停留所%1").arg(stop + 1));
    EXPECT_EQ(prog->route().stopIndex + 1, stop + 1);
    // The push arrives on another connection than the HTTP answer, so it may come later and has to
    // be waited for. Several states may be pushed for one press, which is why only the newest is
    // looked at.
    ASSERT_TRUE(waitFor([&] { return pushed.back()["stop"].toInt() == stop + 1; }, 10000))
        << "the WebSocket pushed the step";

    ASSERT_EQ(press("light-on2").status, 202);
    ASSERT_TRUE(settled());
    EXPECT_EQ(state()["backlight"].toString(), QStringLiteral("on2"));
    // A change that has nothing to do with the route must be pushed as well.
    ASSERT_TRUE(waitFor([&] { return pushed.back()["backlight"].toString() == QStringLiteral("on2"); }, 10000));
}

TEST_F(RemoteServerTest, BadRequestsAreRefusedAndPressNothing)
{
    // A route has to be set first. Without one, next is refused with 409 anyway, and an unchanged
    // stop would prove nothing about the requests below.
    for (const char* a : {"route", "1", "section", "2", "reset"})
        ASSERT_EQ(press(a).status, 202) << a;
    ASSERT_TRUE(settled());
    const int stop = state()["stop"].toInt();
    const QByteArray p = QByteArray::number(port);
    // The first two rows are written out by hand because they need a wrong Host or none. The row
    // that announces 100000000 bytes and sends none must be answered from its headers alone, since
    // a server waiting for that body would never answer.
    const struct {
        const char* what;
        QByteArray raw;
        int status;
    } rows[] = {
        {"foreign Host (DNS rebinding)",
         "POST /api/press/next HTTP/1.1\r\nHost: evil.example:" + p + "\r\nContent-Length: 0\r\n\r\n", 403},
        {"no Host", "POST /api/press/next HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 403},
        {"cross-site POST", request("POST", "/api/press/next", port, "Origin: http://evil.example\r\n"), 403},
        {"oversized body", request("POST", "/api/press/next", port, "Content-Length: 5000\r\n") + QByteArray(5000, 'x'),
         413},
        {"oversized, body not sent", request("POST", "/api/press/next", port, "Content-Length: 100000000\r\n"), 413},
        {"press by GET", request("GET", "/api/press/next", port), 404},
        {"unknown action", request("POST", "/api/press/rm", port), 404},
        {"a file", request("GET", "/../../etc/passwd", port), 404},
        {"events without upgrade", request("GET", "/api/events", port), 426},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(exchange(port, r.raw).status, r.status);
    }
    // Waiting first gives a press that slipped through the time to move the stop, so that the
    // comparison would catch it.
    ASSERT_TRUE(settled());
    EXPECT_EQ(state()["stop"].toInt(), stop) << "a refused request pressed something";

    // What is served: the pages, never in another site's frame, the picture at its zoom.
    for (const char* page : {"/", "/panel"}) {
        SCOPED_TRACE(page);
        const Reply r = exchange(port, request("GET", page, port));
        EXPECT_TRUE(r.body.contains("<html"));
        // Header names have no fixed letter case in HTTP, so the head is lowered before the
        // search.
        EXPECT_TRUE(r.head.toLower().contains("x-frame-options: deny")) << r.head.toStdString();
    }
    QImage x2;
    ASSERT_TRUE(x2.loadFromData(exchange(port, request("GET", "/panel.png?zoom=2", port)).body, "PNG"));
    // QImage compares images of different formats as unequal, and a decoded PNG need not have the
    // panel's format. Both sides are brought to RGB32 so that only size and pixels count.
    EXPECT_EQ(x2.convertToFormat(QImage::Format_RGB32), prog->panel().panelImage(2).convertToFormat(QImage::Format_RGB32));
}

// The phone remote's buttons press actions the server knows, and it has
// every one a driver needs: the keypad, 系統, 区間, リセット, 送り, 戻し, 表示消去, the tape.
TEST_F(RemoteServerTest, TheRemotePageHasAButtonForEachDrivingActionAndNoUnknownOne)
{
    // The page is searched as it is served and no script runs, so the buttons have to be in the
    // HTML itself.
    const QString page = QString::fromUtf8(exchange(port, request("GET", "/", port)).body);
    QStringList onPage;
    static const QRegularExpression button(QStringLiteral("data-action=\"([^\"]*)\""));
    for (auto it = button.globalMatch(page); it.hasNext();)
        onPage << it.next().captured(1);
    // Each name on the page has to be one controlFor() knows, or the button would get 404.
    // as_const keeps the loop from detaching the shared list.
    for (const QString& name : std::as_const(onPage)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(remote::controlFor(name)) << "no such action";
        EXPECT_EQ(onPage.count(name), 1) << "two buttons";
    }
    // Only the driving actions are required here. The lights and the late-night fare may be
    // missing, but if the page has them, the loop above checks their names too.
    for (const char* needed : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "route", "section", "reset", "next",
                               "back", "clear", "tape-next", "tape-back", "tape-stop"}) {
        SCOPED_TRACE(needed);
        EXPECT_TRUE(onPage.contains(QLatin1String(needed)));
    }
}

// Connections are bounded while open, not over the run: WebSockets opened and
// closed by the hundred leave the server answering.
TEST_F(RemoteServerTest, ClosedWebSocketsFreeTheirPlaceAmongTheConnections)
{
    // One socket is open at a time. Waiting for the first message proves that this connection was
    // really served, and waiting for the close to finish keeps the next one from overlapping it.
    // If closed sockets kept their places, a later round or the request after the loop would be
    // turned away.
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        QWebSocket events;
        bool greeted = false;
        QObject::connect(&events, &QWebSocket::textMessageReceived, [&] { greeted = true; });
        events.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
        ASSERT_TRUE(waitFor([&] { return greeted; }, 10000));
        events.close();
        ASSERT_TRUE(waitFor([&] { return events.state() == QAbstractSocket::UnconnectedState; }, 10000));
    }
    EXPECT_EQ(exchange(port, request("GET", "/api/state", port)).status, 200);
}

TEST_F(RemoteServerTest, AForeignPageCannotListenToTheEvents)
{
    QWebSocket events;
    int messages = 0;
    QObject::connect(&events, &QWebSocket::textMessageReceived, [&] { ++messages; });
    QNetworkRequest r(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
    // The test sets the Origin itself, as a browser would do for a page of that site.
    r.setRawHeader("Origin", "http://evil.example");
    events.open(r);
    ASSERT_TRUE(waitFor([&] { return events.state() == QAbstractSocket::UnconnectedState && events.closeCode() != 0; }, 10000));
    // The refusal arrives as a WebSocket close with the policy code, 1008. No message may come
    // before it, because even the first one carries the whole state.
    EXPECT_EQ(events.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(messages, 0);
}

TEST_F(RemoteServerTest, OnTheLocalNetworkEveryRequestNeedsTheToken)
{
    const QString lan = remote::localNetworkAddress();
    if (lan.isEmpty())
        GTEST_SKIP() << "no local network address";
    const QByteArray token = remote::newToken();
    // The server is started again with a network address and a new token. The system picks the
    // port anew, so this test uses p instead of the fixture's port.
    ASSERT_EQ(server().start(0, lan, token), QString());
    const quint16 p = server().port();
    const QHostAddress here(lan);
    const QByteArray host = "Host: " + lan.toLatin1() + ':' + QByteArray::number(p) + "\r\n";
    // Giving exchange() the network address makes the connection count as one from the network,
    // although both ends are on this machine. The Host line is written by hand to name the same
    // address, so that only the token decides the status.
    const auto get = [&](const QByteArray& path, const QByteArray& extra) {
        return exchange(p, "GET " + path + " HTTP/1.1\r\n" + host + extra + "\r\n", here, here).status;
    };
    // The token may come in the header or in the query. 31 of its 32 digits are refused like a
    // wrong one, and the page itself needs it as much as the state does.
    const struct {
        const char* what;
        QByteArray path;
        QByteArray extra;
        int status;
    } rows[] = {
        {"no token", "/api/state", "", 401},
        {"wrong token", "/api/state", "Authorization: Bearer " + remote::newToken() + "\r\n", 401},
        {"token cut short", "/api/state?token=" + token.left(31), "", 401},
        {"the page without it", "/", "", 401},
        {"bearer token", "/api/state", "Authorization: Bearer " + token + "\r\n", 200},
        {"token in the address", "/?token=" + token, "", 200},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(get(r.path, r.extra), r.status);
    }
    // A connection from the network cannot pass as this machine by its Host header.
    EXPECT_EQ(exchange(p, request("GET", "/api/state", p), here, here).status, 401);
    // The same request over loopback passes without a token, although the server is open to the
    // network.
    EXPECT_EQ(exchange(p, request("GET", "/api/state", p)).status, 200) << "this machine needs none";
}

TEST_F(RemoteServerTest, RateLimitAnswers429)
{
    // One request a second with 5 at once: of 20 sent quickly, 5 pass and 15 are refused. Each
    // second the loop takes lets one more in, so expecting 10 leaves room for a run of about five
    // seconds.
    server().setRateLimit(1, 5);
    int refused = 0;
    for (int i = 0; i < 20; ++i)
        refused += exchange(port, request("GET", "/api/state", port)).status == 429;
    EXPECT_GE(refused, 10);
}

namespace {
// On Linux this folder holds one directory for each thread of the process, so counting them counts
// the threads.
long threads()
{
    return long(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

// The flood's memory and speed are measured by bench/measure_remote_flood;
// here, what a flood must never leave: a thread, an open connection, a press.
TEST_F(RemoteServerTest, AFloodOfRequestsLeavesNoThreadNoConnectionAndPressesNothing)
{
    // Requests take turns between a valid read, an unknown action and a press from another site's
    // page, so none of them may press anything. The result counts the requests that got an answer;
    // a status of 0 stands for none.
    const auto flood = [&](int n) {
        int answered = 0;
        for (int i = 0; i < n; ++i) {
            const QByteArray raw = i % 3 == 0   ? request("GET", "/api/state", port)
                                   : i % 3 == 1 ? request("POST", "/api/press/nope", port)
                                                : request("POST", "/api/press/next", port, "Origin: http://evil.example\r\n");
            answered += exchange(port, raw).status != 0;
        }
        return answered;
    };
    const auto openConnections = [&] {
        int sockets = 0;
        // QTcpServer makes itself the parent of the sockets it accepts, so its children are the
        // connections not yet deleted, closed ones included.
        for (QTcpServer* tcp : server().servers())
            sockets += int(tcp->findChildren<QTcpSocket*>().size());
        return sockets;
    };
    // Threads Qt starts on its first use of the network (the host lookup's)
    // are up before the count. Qt's image conversions may start the threads
    // of its one pool on a busy machine, up to its bound; a thread a request
    // would be hundreds.
    ASSERT_EQ(flood(30), 30);
    const long threadsBefore = threads();
    ASSERT_EQ(flood(1500), 1500);
    EXPECT_LE(threads(), threadsBefore + QThreadPool::globalInstance()->maxThreadCount());
    EXPECT_TRUE(waitFor([&] {
        // A socket given to deleteLater() remains a child until its deferred delete is handled.
        // Sending those events here keeps sockets that are already finished from being counted as
        // left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return openConnections() == 0;
    }, 10000)) << openConnections() << " connections left behind";
    EXPECT_EQ(state()["stop"].toInt(), 0) << "nothing was pressed";
}

// The program itself: --remote PORT serves the state on 127.0.0.1:PORT, and
// its presses reach the console.
TEST(RemoteProgram, TheRemoteOptionServesTheRunningProgram)
{
    // The port has to be known before the start, because it goes on the command line and the test
    // has no other way to learn it from another process.
    const quint16 port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("TABRINO_REMOTE_MODULE")); // its own module, opened as --remote asks
    program.setProcessEnvironment(env);
    // The program's messages go to the test's own stderr, so a failed start can be read in the
    // log.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TABRINO_PATH),
                  {QStringLiteral("--config"), config.path(), QStringLiteral("--remote"), QString::number(port)});
    ASSERT_TRUE(program.waitForStarted());
    Reply r;
    // Connections fail until the program listens, so the request is repeated. An ended process
    // stops the wait at once instead of after a minute; as the wait succeeds in that case too, the
    // status is checked again below.
    EXPECT_TRUE(waitFor([&] {
        r = exchange(port, request("GET", "/api/state", port));
        return r.status == 200 || program.state() == QProcess::NotRunning;
    }, 60000));
    EXPECT_EQ(r.status, 200);
    const QJsonObject s = QJsonDocument::fromJson(r.body).object();
    EXPECT_TRUE(s.contains(QStringLiteral("route")) && s.contains(QStringLiteral("cells"))) << r.body.toStdString();
    // The light has to be off at first, or finding on2 later would not show that the press did it.
    EXPECT_EQ(s["backlight"].toString(), QStringLiteral("off")) << r.body.toStdString();
    EXPECT_EQ(exchange(port, request("POST", "/api/press/light-on2", port)).status, 202);
    // 202 comes before the console has acted, so the state is asked for until it shows the change.
    EXPECT_TRUE(waitFor([&] {
        return QJsonDocument::fromJson(exchange(port, request("GET", "/api/state", port)).body)
                   .object()["backlight"]
                   .toString() == QStringLiteral("on2");
    }, 30000)) << "the press reached the console";
    // kill() does not let the program end on its own terms; waiting afterwards makes sure it is
    // gone before the temporary settings folder is removed.
    program.kill();
    program.waitForFinished();
}

// Without a module it can open, the program still starts and ends as asked;
// turned on, it says why (the box's text, on stderr in an unattended run,
// whose status counts it as a failure); a run without --remote never opens
// the module.
TEST(RemoteProgram, WithoutTheModuleTheProgramGoesOnAndSaysWhyWhenTurnedOn)
{
    const QString kNoRemote = QStringLiteral("リモート操作のモジュールを読み込めないため、リモート操作は使えません");
    // The path only has to lead to no file; nothing is created there.
    const QString missing = QDir::temp().filePath(QStringLiteral("tabrino-no-such-remote-module.so"));
    struct Case {
        const char* what;
        QString module;
        bool turnedOn;
        QString why; // in the reason, when turned on
    };
    // The first two cases fail for different reasons, a file that is not there and a module made
    // for something else, and why holds the words that tell them apart. The last case leaves why
    // empty because it is not looked at.
    const Case cases[] = {
        {"no module", missing, true, QStringLiteral("がありません")},
        {"a module of something else", QStringLiteral(OTHER_VERSION_MODULE_PATH), true, QStringLiteral("この版（")},
        {"no module, never turned on", missing, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir config;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TABRINO_REMOTE_MODULE"), c.module);
        program.setProcessEnvironment(env);
        // The program ends by itself after its start, so waitForFinished() below gets a real exit
        // code.
        QStringList args = {QStringLiteral("--config"), config.path(), QStringLiteral("--quit-after-start")};
        if (c.turnedOn)
            args << QStringLiteral("--remote"); // its default port: no module listens on it
        program.start(QStringLiteral(TABRINO_PATH), args);
        ASSERT_TRUE(program.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // An exit code means something only after a normal exit, so a crash is ruled out
        // separately.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.turnedOn ? 1 : 0) << err.toStdString();
        if (c.turnedOn) {
            EXPECT_TRUE(err.contains(kNoRemote)) << err.toStdString();
            EXPECT_TRUE(err.contains(c.why)) << err.toStdString();
        } else {
            // The module is missing in this case too, so silence on stderr shows that the program
            // did not try to open it.
            EXPECT_FALSE(err.contains(QStringLiteral("リモート操作"))) << err.toStdString();
        }
    }
}

namespace {

// A headless Chromium driven through its DevTools protocol: a page opened at
// an address, expressions evaluated in it.
class HeadlessBrowser {
public:
    // Starts the browser and connects to its DevTools socket. If either step fails or takes too
    // long, the constructor returns all the same, so the caller has to check connected() before
    // anything else. Debugging port 0 lets the browser choose a port, which it then names in a
    // line on stderr.
    explicit HeadlessBrowser(const QString& program)
    {
        // Only stderr is searched for the address, so the two outputs must not be mixed.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(program, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                 QStringLiteral("--user-data-dir=") + profile_.path(),
                                 QStringLiteral("--remote-debugging-port=0"), QStringLiteral("about:blank")});
        QByteArray said;
        static const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
        QRegularExpressionMatch m;
        waitFor([&] {
            // The line may arrive in pieces, so the output is collected and searched as a whole
            // each time. The wait also ends when the browser exits.
            said += process_.readAllStandardError();
            m = listening.match(QString::fromUtf8(said));
            return m.hasMatch() || process_.state() == QProcess::NotRunning;
        }, 60000);
        if (!m.hasMatch())
            return;
        // A message with an id answers a call() and is kept under that id until the call takes it.
        // Messages without one are events nobody waits for, and are dropped.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QStringLiteral("id")))
                replies_[o[QStringLiteral("id")].toInt()] = o;
        });
        socket_.open(QUrl(m.captured(1)));
        waitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 30000);
    }
    // The process is killed and waited for here, while the profile folder it writes to still
    // exists.
    ~HeadlessBrowser()
    {
        socket_.close();
        process_.kill();
        process_.waitForFinished();
    }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    // Opens the address in a page of its own, which later calls evaluate in.
    bool open(const QString& url)
    {
        // The browser first makes a page and returns its targetId; attaching to that gives the
        // sessionId, which call() then adds to messages meant for the page. With flatten these
        // travel over the same socket. A failed step leaves the missing fields empty, so the
        // session is empty and the result is false.
        const QJsonObject target = call(QStringLiteral("Target.createTarget"), {{"url", url}});
        const QJsonObject attached =
            call(QStringLiteral("Target.attachToTarget"),
                 {{"targetId", target["result"].toObject()["targetId"].toString()}, {"flatten", true}});
        session_ = attached["result"].toObject()["sessionId"].toString();
        return !session_.isEmpty();
    }
    // The value of a JavaScript expression in the page.
    QJsonValue evaluate(const QString& expression)
    {
        // returnByValue asks for the value itself instead of a handle to an object in the page. It
        // lies two result objects deep in the reply. A failed call gives an undefined value, which
        // toString() turns into an empty text, so callers can simply poll again.
        const QJsonObject r = call(QStringLiteral("Runtime.evaluate"),
                                   {{"expression", expression}, {"returnByValue", true}}, session_);
        return r["result"].toObject()["result"].toObject()["value"];
    }

private:
    // Sends one command and waits for the reply with the same id, so calls can be written one
    // after the other although the socket is asynchronous. When the connection is lost or 30
    // seconds pass, take() finds nothing and the result is an empty object.
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = {})
    {
        const int id = ++lastId_;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            message["sessionId"] = session;
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        waitFor([&] { return replies_.contains(id) || !connected(); }, 30000);
        return replies_.take(id);
    }

    // Declared before process_ so that it is destroyed after it: members go in reverse order, and
    // the folder is removed last.
    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket socket_;
    QMap<int, QJsonObject> replies_;
    int lastId_ = 0;
    QString session_;
};

// Returns the first of the two programs found on the PATH, or an empty text, on which the browser
// tests skip themselves.
QString browserProgram()
{
    for (const char* name : {"chromium", "chromium-headless-shell"})
        if (const QString found = QStandardPaths::findExecutable(QLatin1String(name)); !found.isEmpty())
            return found;
    return {};
}

} // namespace

// The phone remote in a real browser: its buttons press the console, and the
// stop it shows follows through the WebSocket.
TEST_F(RemoteServerTest, TheRemotePageInABrowserStepsTheRouteAndShowsTheStop)
{
    const QString chromium = browserProgram();
    if (chromium.isEmpty())
        GTEST_SKIP() << "no chromium to run the page in";
    HeadlessBrowser browser(chromium);
    ASSERT_TRUE(browser.connected()) << "the browser did not start";
    ASSERT_TRUE(browser.open(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    // Reads the text from the live page, so it includes what the page's script has written there.
    const auto shown = [&] { return browser.evaluate(QStringLiteral("document.getElementById('stop').textContent")).toString(); };
    // The click happens inside the page, so the page's own handler has to send the request.
    // Calling press() instead would leave that part untested.
    const auto click = [&](const char* action) {
        browser.evaluate(QStringLiteral("document.querySelector('button[data-action=\"%1\"]').click()")
                             .arg(QLatin1String(action)));
    };
    // Waiting for the message that no route is set makes sure the page has loaded before its
    // buttons are clicked.
    ASSERT_TRUE(waitFor([&] { return shown() == QStringLiteral("系統設定されていません"); }, 30000)) << shown().toStdString();

    // Each press once the one before has ended, as a driver's thumb would.
    for (const char* a : {"route", "1", "section", "2", "reset"}) {
        SCOPED_TRACE(a);
        click(a);
        ASSERT_TRUE(waitFor([&] { return !prog->console().actionQueue.busy(); }, 20000));
        QCoreApplication::processEvents();
    }
    // A stop count above 0 shows that the route has been loaded; stopIndex is read only after
    // that.
    ASSERT_TRUE(waitFor([&] { return prog->route().stopCount > 0; }, 20000)) << "the route was not set";
    const int stop = prog->route().stopIndex + 1;
    // arg() replaces both places marked %1, so stop 3 is expected as "3 停留所3".
    EXPECT_TRUE(waitFor([&] { return shown() == QStringLiteral("%1 停留所%1").arg(stop); }, 20000))
        << shown().toStdString();

    // The console is checked before the page, so a failure tells a click that never arrived from a
    // page that did not follow.
    click("next");
    EXPECT_TRUE(waitFor([&] { return prog->route().stopIndex + 1 == stop + 1; }, 20000)) << "the console did not step";
    EXPECT_TRUE(waitFor([&] { return shown() == QStringLiteral("%1 停留所%1").arg(stop + 1); }, 20000))
        << shown().toStdString();
}

// The streaming page in a real browser: the picture it shows is the panel's
// at the asked zoom, pixel for pixel, and follows a change.
TEST_F(RemoteServerTest, ThePanelPageInABrowserShowsThePanelAsItIs)
{
    const QString chromium = browserProgram();
    if (chromium.isEmpty())
        GTEST_SKIP() << "no chromium to run the page in";
    // The route is set before the page opens, so the panel has a stop to show that can be cleared
    // later.
    for (const char* a : {"route", "1", "section", "2", "reset"}) {
        ASSERT_EQ(press(a).status, 202) << a;
        ASSERT_TRUE(settled()) << a;
    }
    HeadlessBrowser browser(chromium);
    ASSERT_TRUE(browser.connected()) << "the browser did not start";
    // The zoom must be the same as in panelImage(2) below, or the sizes would never match.
    ASSERT_TRUE(browser.open(QStringLiteral("http://127.0.0.1:%1/panel?zoom=2").arg(port)));
    // The shown picture, read back through a canvas; null until one has loaded.
    const auto shown = [&] {
        // complete is also true for a picture that failed to load, so the width is checked too.
        // The canvas returns a data: address whose part after the comma is the PNG in base64.
        // While there is no picture the text is empty, the image stays null, and a null image does
        // not equal the panel's, so the wait goes on.
        const QString url = browser
                                .evaluate(QStringLiteral(
                                    "(() => { const i = document.getElementById('panel');"
                                    " if (!i.complete || !i.naturalWidth) return '';"
                                    " const c = document.createElement('canvas');"
                                    " c.width = i.naturalWidth; c.height = i.naturalHeight;"
                                    " c.getContext('2d').drawImage(i, 0, 0); return c.toDataURL('image/png'); })()"))
                                .toString();
        QImage image;
        image.loadFromData(QByteArray::fromBase64(url.section(u',', 1).toLatin1()), "PNG");
        return image.convertToFormat(QImage::Format_RGB32);
    };
    // The panel is drawn anew at each comparison, so a panel that is still changing is compared as
    // it is at that moment.
    const auto panel = [&] { return prog->panel().panelImage(2).convertToFormat(QImage::Format_RGB32); };
    // Kept to prove that the press changes the picture. Without that, the last comparison could
    // pass on a page still showing the old one.
    const QImage before = panel();
    ASSERT_TRUE(waitFor([&] { return shown() == panel(); }, 30000)) << "the page never showed the panel";

    // 表示消去: the fixture's stop names differ past the strip's first three characters.
    ASSERT_EQ(press("clear").status, 202);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitFor([&] { return panel() != before; }, 20000)) << "表示消去 changed nothing to see";
    EXPECT_TRUE(waitFor([&] { return shown() == panel(); }, 30000)) << "the page did not follow the change";
}

// The token on the disk: the user's alone, the same from run to run, and a
// bad one never used.
TEST(RemoteToken, KeptReadableByTheUserAloneAndReplacedWhenUnusable)
{
    QTemporaryDir config;
    const QString path = QDir(config.path()).filePath(QStringLiteral("tabrino-remote-token"));
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The folder is empty, so this first call has to make the token and write it; the later calls
    // find the file.
    const QByteArray first = remote::loadToken(config.path());
    // Each byte of the token is written as two hex digits.
    ASSERT_EQ(first.size(), 2 * remote::kTokenBytes);
    // Qt reports the current user's own rights in the ReadUser and WriteUser bits besides the
    // owner's. They are masked out so that only the rights of owner, group and others are
    // compared.
    EXPECT_EQ(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
    EXPECT_EQ(remote::loadToken(config.path()), first) << "a new token at every start";

    // Loosened rights do not make a token unusable: loadToken() has to keep the token and narrow
    // the rights again.
    QFile(path).setPermissions(ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(remote::loadToken(config.path()), first);
    EXPECT_EQ(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly)
        << "left readable by others";

    // The row of 32 z has the right length but is not hex, and the last is the good token one
    // digit short, so both the length and the digits have to be checked.
    for (const QByteArray& bad : {QByteArray(""), QByteArray("short"), QByteArray(32, 'z'), first.left(31)}) {
        SCOPED_TRACE(bad.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bad);
        // The file is closed before loadToken() reads it, so the bad bytes are on the disk and not
        // still in the buffer.
        f.close();
        const QByteArray made = remote::loadToken(config.path());
        EXPECT_EQ(made.size(), 2 * remote::kTokenBytes);
        EXPECT_NE(made, bad);
        // Only lower-case hex survives this round trip, so the replacement is a well-formed token
        // and not just a text of the right length.
        EXPECT_EQ(QByteArray::fromHex(made).toHex(), made);
    }
}
