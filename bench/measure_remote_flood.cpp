// SPDX-License-Identifier: GPL-3.0-or-later
// What a flood of remote-control requests costs: 10,000 requests over real
// loopback HTTP, each on a connection of its own, in turns a state, an
// unknown action and a cross-site request (refused), after 1,000 to warm the
// allocator's and Qt's caches. Printed per 1,000: the resident size, the
// threads, the connections still open and the requests a second; then the
// growth over the flood and the longest the event loop went without running
// a 10 ms timer (the windows' responsiveness, in the same loop).
//
// usage: measure_remote_flood
#include "app/Program.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteServer.h"
#include "sound/AnnouncementTape.h"
#include "sound/SpeechEngine.h"

#include "ProcessMemory.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

long threads()
{
    return long(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// One request on its own connection; whether a status line came back.
bool exchange(quint16 port, const QByteArray& raw)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QElapsedTimer guard;
    guard.start();
    while (s.state() != QAbstractSocket::ConnectedState && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    s.write(raw);
    QByteArray got;
    while (!got.contains("\r\n\r\n") && s.state() == QAbstractSocket::ConnectedState && guard.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        got += s.readAll();
    }
    return got.startsWith("HTTP/1.1 ");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);
    platform::setSleeper([](int) {});
    modal::setResponder([](QDialog* d) { d->reject(); });
    AnnouncementTape::setEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });

    QTemporaryDir config;
    Program prog;
    prog.exeName = QStringLiteral("tabrino");
    prog.configDir = config.path();
    prog.installedSamples.clear();
    prog.endProgram = [](int) {};
    prog.build();
    remote::Server& server = *static_cast<remote::Server*>(prog.remote().server()); // the linked code's
    server.setRateLimit(1e9, 1e9); // the rate limit would refuse most of a flood from one peer
    if (const QString error = server.start(0, {}, remote::newToken()); !error.isEmpty()) {
        std::printf("measure_remote_flood: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = server.port();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    const QByteArray kinds[] = {
        "GET /api/state HTTP/1.1\r\n" + host + "\r\n",
        "POST /api/press/nope HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
        "POST /api/press/next HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nContent-Length: 0\r\n\r\n",
    };

    QElapsedTimer loop;
    loop.start();
    qint64 lastTick = 0, longestGapMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, loop.elapsed() - lastTick);
        lastTick = loop.elapsed();
    });
    const auto openConnections = [&] {
        int n = 0;
        for (QTcpServer* tcp : server.servers())
            n += int(tcp->findChildren<QTcpSocket*>().size());
        return n;
    };
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };

    int failed = 0;
    for (int i = 0; i < 1000; ++i)
        failed += !exchange(port, kinds[i % 3]);
    settle();
    const long kibBefore = benchmemory::statusKiB("VmRSS"), threadsBefore = threads();
    std::printf("warm: %ld KiB, %ld threads, %d connections open\n", kibBefore, threadsBefore, openConnections());
    lastTick = loop.elapsed();
    tick.start(10);
    QElapsedTimer round;
    for (int k = 0; k < 10; ++k) {
        round.start();
        for (int i = 0; i < 1000; ++i)
            failed += !exchange(port, kinds[i % 3]);
        const double perSecond = 1000.0 * 1000.0 / double(std::max<qint64>(1, round.elapsed()));
        settle();
        std::printf("%5d: %ld KiB, %ld threads, %d connections open, %.0f requests/s\n", (k + 1) * 1000,
                    benchmemory::statusKiB("VmRSS"), threads(), openConnections(), perSecond);
    }
    tick.stop();
    std::printf("growth over 10,000 requests: %+ld KiB, %+ld threads; unanswered: %d; "
                "longest the event loop did not run a 10 ms timer: %lld ms\n",
                benchmemory::statusKiB("VmRSS") - kibBefore, threads() - threadsBefore, failed,
                static_cast<long long>(longestGapMs));
    return failed == 0 ? 0 : 1;
}
