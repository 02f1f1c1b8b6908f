// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteServer.h"

#include <QBuffer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace remote {

namespace {
using Status = QHttpServerResponder::StatusCode;

// Connections open at once; more are closed as they come, so that a flood
// of idle connections costs a bounded number of sockets.
constexpr int kMaxConnections = 64;
constexpr int kMaxWebSockets = 16;

QByteArray header(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Whether a request's complete headers ask for a WebSocket.
bool asksForWebSocket(const QByteArray& start)
{
    const qsizetype end = start.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    for (const QByteArray& line : start.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("upgrade", Qt::CaseInsensitive) == 0 &&
            line.mid(colon + 1).trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Sees each connection's bytes before the HTTP server reads them: a request
// whose start already shows it too large is answered 413 and closed here,
// before its body is read into memory.
class GuardedTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // Counted by what is still alive: a connection handed on as a
        // WebSocket loses every signal connection made here.
        std::erase_if(open_, [](const QPointer<QTcpSocket>& s) { return !s; });
        if (int(open_.size()) >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        open_.push_back(socket);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Connected before the HTTP server's own, so it runs first; let go
        // once the connection asks for a WebSocket, whose frames are no HTTP.
        connect(socket, &QIODevice::readyRead, socket, [socket] {
            if (!socket->isOpen() || socket->property("webSocket").toBool())
                return;
            if (socket->property("refused").toBool()) {
                socket->readAll();
                return;
            }
            const QByteArray start = socket->peek(kMaxHeaderBytes + 1);
            if (asksForWebSocket(start)) {
                socket->setProperty("webSocket", true);
                return;
            }
            if (!startTooLarge(start))
                return;
            socket->setProperty("refused", true);
            socket->readAll();
            const QByteArray body = QStringLiteral("要求が大きすぎます\n").toUtf8();
            socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Connection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        addPendingConnection(socket);
    }

private:
    std::vector<QPointer<QTcpSocket>> open_;
};

void answer(QHttpServerResponder& responder, int status, const QByteArray& type, const QByteArray& body)
{
    responder.write(body,
                    {{"Content-Type", type},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"},
                     // The remote page's address carries the token on the local network.
                     {"Referrer-Policy", "no-referrer"},
                     // No other site may show our pages in a frame and have the user click them.
                     {"X-Frame-Options", "DENY"},
                     {"Content-Security-Policy", "frame-ancestors 'none'"}},
                    Status(status));
}

void answerText(QHttpServerResponder& responder, int status, const QString& message)
{
    answer(responder, status, "text/plain; charset=utf-8", (message + QLatin1Char('\n')).toUtf8());
}

QByteArray page(const char* name)
{
    QFile f(QStringLiteral(":/remote/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

Server::Server(Console console, QObject* parent) : QAbstractHttpServer(parent), console_(std::move(console))
{
    clock_.start();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Server::takeWebSockets);
}

Server::~Server() = default;

std::unique_ptr<Service> createServer(Console console, QString*)
{
    return std::make_unique<Server>(std::move(console));
}

QString Server::start(quint16 port, const QString& lanAddress, const QByteArray& token)
{
    stop();
    setup_ = Setup{port, lanAddress, token};
    QStringList addresses = {QStringLiteral("127.0.0.1")};
    if (!lanAddress.isEmpty())
        addresses << lanAddress;
    for (const QString& address : std::as_const(addresses)) {
        auto* tcp = new GuardedTcpServer(this);
        if (!tcp->listen(QHostAddress(address), port)) {
            const QString why = tcp->errorString();
            delete tcp;
            stop();
            return QStringLiteral("リモート操作を %1:%2 で始められません（%3）").arg(address).arg(port).arg(why);
        }
        bind(tcp);
        // Port 0: the one the system chose, for the other address and the Host check.
        port = setup_.port = tcp->serverPort();
    }
    running_ = true;
    return {};
}

void Server::stop()
{
    for (QTcpServer* tcp : servers()) {
        tcp->close();
        tcp->deleteLater();
    }
    for (const QPointer<QWebSocket>& s : sockets_)
        if (s)
            s->close();
    sockets_.clear();
    running_ = false;
}

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ++answered_;
    // The HTTP server hands a WebSocket upgrade to its WebSocket server after
    // this call, whatever it answers, and an answer here would come before
    // the handshake's and break it: the upgrade gets none, and its checks are
    // made as the WebSocket arrives (takeWebSockets), which closes a refused one.
    if (header(request, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    if (!running_) {
        answerText(responder, 503, QStringLiteral("リモート操作は止まっています"));
        return true;
    }
    const QUrlQuery query = request.query();
    const Request facts{request.remoteAddress(), header(request, "host"), header(request, "origin"),
                        tokenOf(header(request, "authorization"), query.queryItemValue(QStringLiteral("token"))),
                        request.body().size()};
    if (const std::optional<Refusal> refused = refusal(facts, setup_)) {
        answerText(responder, refused->status, refused->message);
        return true;
    }
    if (!rate_.allow(request.remoteAddress(), clock_.elapsed())) {
        answerText(responder, 429, QStringLiteral("操作が多すぎます。少し待ってください"));
        return true;
    }
    static const QMap<QHttpServerRequest::Method, QByteArray> methods = {
        {QHttpServerRequest::Method::Get, "GET"}, {QHttpServerRequest::Method::Post, "POST"}};
    const Route r = route(methods.value(request.method()), request.url().path(),
                          query.queryItemValue(QStringLiteral("zoom")));
    switch (r.target) {
    case Target::RemotePage: answer(responder, 200, "text/html; charset=utf-8", page("remote.html")); break;
    case Target::PanelPage: answer(responder, 200, "text/html; charset=utf-8", page("panel.html")); break;
    case Target::State: answer(responder, 200, "application/json", stateJson(console_.state())); break;
    case Target::PanelPicture: {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        console_.picture(r.zoom).save(&buffer, "PNG");
        answer(responder, 200, "image/png", png);
        break;
    }
    case Target::Press: {
        const consolekeys::Control control = *controlFor(r.action);
        const QString why = console_.refuse(control);
        if (!why.isEmpty()) {
            answerText(responder, 409, why);
            break;
        }
        // Pressed once this request is done with, never inside its handling:
        // the press may wait (a reset's three seconds) with the event loop running.
        QTimer::singleShot(0, this, [this, control] {
            console_.press(control);
            stateMayHaveChanged();
        });
        answer(responder, 202, "application/json", R"({"accepted":")" + r.action.toLatin1() + "\"}");
        break;
    }
    case Target::Events: answerText(responder, 426, QStringLiteral("WebSocket で接続してください")); break;
    case Target::NotFound: answerText(responder, 404, QStringLiteral("ありません")); break;
    }
    return true;
}

void Server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    answerText(responder, 404, QStringLiteral("ありません"));
}

void Server::takeWebSockets()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
        QWebSocket* socket = owned.release();
        socket->setParent(this);
        const QNetworkRequest handshake = socket->request();
        const QUrlQuery query(handshake.url());
        const Request facts{socket->peerAddress(), handshake.rawHeader("Host"), socket->origin().toLatin1(),
                            tokenOf(handshake.rawHeader("Authorization"), query.queryItemValue(QStringLiteral("token"))),
                            0};
        std::erase_if(sockets_, [](const QPointer<QWebSocket>& s) { return !s; });
        // The same checks as a request's, in the same order; the reason goes in the close frame.
        std::optional<Refusal> refused;
        if (!running_)
            refused = Refusal{503, QStringLiteral("リモート操作は止まっています")};
        else if (route("GET", handshake.url().path(), {}).target != Target::Events)
            refused = Refusal{404, QStringLiteral("ありません")};
        else if (!(refused = refusal(facts, setup_)) && !rate_.allow(socket->peerAddress(), clock_.elapsed()))
            refused = Refusal{429, QStringLiteral("操作が多すぎます。少し待ってください")};
        else if (!refused && int(sockets_.size()) >= kMaxWebSockets)
            refused = Refusal{503, QStringLiteral("接続が多すぎます")};
        if (refused) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, refused->message);
            socket->deleteLater();
            continue;
        }
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // A remote only listens; whatever it sends is dropped.
        socket->setMaxAllowedIncomingFrameSize(kMaxBodyBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxBodyBytes);
        sockets_.push_back(socket);
        socket->sendTextMessage(QString::fromUtf8(stateJson(console_.state())));
    }
}

void Server::stateMayHaveChanged()
{
    if (pushPending_)
        return;
    pushPending_ = true;
    QTimer::singleShot(0, this, &Server::pushState);
}

void Server::pushState()
{
    pushPending_ = false;
    std::erase_if(sockets_, [](const QPointer<QWebSocket>& s) { return !s; });
    const QByteArray json = stateJson(console_.state());
    if (json == lastSent_)
        return;
    lastSent_ = json;
    for (const QPointer<QWebSocket>& s : sockets_)
        s->sendTextMessage(QString::fromUtf8(json));
}

} // namespace remote
