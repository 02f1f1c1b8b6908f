// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain HTTP to the remote control on this machine, for the tests that talk
// to a server in the test process or to the program they started.
#include "EventWait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

struct Reply {
    int status = 0;
    QByteArray head; // the status line and headers
    QByteArray body;
};

// One request on a connection of its own, written as given; the reply read
// whole (its Content-Length), or what came before the server closed.
inline Reply exchange(quint16 port, const QByteArray& raw, const QHostAddress& from = QHostAddress::LocalHost,
               const QHostAddress& to = QHostAddress::LocalHost)
{
    QTcpSocket s;
    s.bind(from);
    s.connectToHost(to, port);
    if (!waitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000))
        return {};
    s.write(raw);
    QByteArray got;
    const auto complete = [&] {
        got += s.readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0)
            return s.state() == QAbstractSocket::UnconnectedState;
        qsizetype length = 0;
        for (const QByteArray& line : got.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        return got.size() >= end + 4 + length || s.state() == QAbstractSocket::UnconnectedState;
    };
    waitFor(complete, 10000);
    Reply r;
    const QList<QByteArray> statusLine = got.left(got.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2)
        r.status = statusLine[1].toInt();
    r.head = got.left(got.indexOf("\r\n\r\n"));
    r.body = got.mid(got.indexOf("\r\n\r\n") + 4);
    return r;
}

inline QByteArray request(const QByteArray& method, const QByteArray& path, quint16 port, const QByteArray& extra = {})
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + extra +
           (method == "POST" && !extra.contains("Content-Length") ? "Content-Length: 0\r\n" : "") + "\r\n";
}


// A loopback port nobody uses now; 0 when none could be had.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
