// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control's server: HTTP and a WebSocket on Qt HTTP Server,
// listening on 127.0.0.1 and, when the user has opted in, on the one local
// network address chosen. It applies the rules of RemoteRules to every
// request and knows the program only through the functions of `Console`, so
// a request never runs a console action inside its own handling: a press is
// checked, answered and then posted to the event loop. It lives in the remote
// module (RemoteService.h), or is linked into the tests and benchmarks.
#include "remote/RemoteRules.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QWebSocket;

namespace remote {

class Server : public QAbstractHttpServer, public Service {
    Q_OBJECT
public:
    explicit Server(Console console, QObject* parent = nullptr);
    ~Server() override;

    QString start(quint16 port, const QString& lanAddress, const QByteArray& token) override;
    void stop() override;
    bool running() const override { return running_; }
    quint16 port() const override { return setup_.port; }
    QString lanAddress() const override { return setup_.lanAddress; }
    QByteArray token() const override { return setup_.token; }
    const Setup& setup() const { return setup_; }
    void setRateLimit(double perSecond, double burst) { rate_ = RateLimit(perSecond, burst); }

    // The state goes to every WebSocket once the event loop is back, once
    // for any number of calls, and only when it differs from the last sent.
    void stateMayHaveChanged() override;

    int webSocketCount() const { return int(sockets_.size()); }
    // Requests answered since the start, refused ones included.
    quint64 answered() const { return answered_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void takeWebSockets();
    void pushState();

    Console console_;
    Setup setup_;
    RateLimit rate_;
    QElapsedTimer clock_;
    bool running_ = false;
    bool pushPending_ = false;
    QByteArray lastSent_;
    std::vector<QPointer<QWebSocket>> sockets_;
    quint64 answered_ = 0;
};

} // namespace remote
