// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control's server: HTTP and a WebSocket on Qt HTTP Server,
// listening on 127.0.0.1 and, when the user has opted in, on the one local
// network address chosen. It applies the rules of RemoteRules to every
// request and knows the program only through the functions of `Console`, so
// a request never runs a console action inside its own handling: a press is
// checked, answered and then posted to the event loop.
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

struct Console {
    std::function<State()> state;
    // Why the action cannot be pressed now (the control disabled, a dialog
    // open), or the empty text when it can.
    std::function<QString(consolekeys::Control)> refuse;
    // Presses it as a click on the console control does.
    std::function<void(consolekeys::Control)> press;
    std::function<QImage(int zoom)> picture;
};

class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit Server(Console console, QObject* parent = nullptr);
    ~Server() override;

    // Listens on 127.0.0.1:port and, given one, on the local network address;
    // the empty text, or why it could not (in Japanese).
    QString start(quint16 port, const QString& lanAddress, const QByteArray& token);
    void stop();
    bool running() const { return running_; }
    quint16 port() const { return setup_.port; }
    const Setup& setup() const { return setup_; }
    void setRateLimit(double perSecond, double burst) { rate_ = RateLimit(perSecond, burst); }

    // Something the state shows may have changed: the state goes to every
    // WebSocket once the event loop is back, once for any number of calls,
    // and only when it differs from the last sent.
    void stateMayHaveChanged();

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
