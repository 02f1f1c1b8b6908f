// SPDX-License-Identifier: GPL-3.0-or-later
// The remote control's request rules over any bytes a client may send: the
// input is cut at newlines into method, path, zoom query, Host, Origin,
// Authorization and token query, and the whole of it is a request's start.
// Nothing may crash, and what the rules let in must be what they promise.
#include "remote/RemoteRules.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> f = bytes.split('\n');
    while (f.size() < 7)
        f.append(QByteArray());
    const QString path = QString::fromUtf8(f[1]), zoom = QString::fromUtf8(f[2]);
    const QByteArray &host = f[3], &origin = f[4];

    const remote::Route r = remote::route(f[0], path, zoom);
    if (r.zoom < 1 || r.zoom > 4)
        __builtin_trap();
    if (r.target == remote::Target::Press && !remote::controlFor(r.action))
        __builtin_trap();
    // A foreign page's Origin is never let in (names compare in any case, as URLs do).
    if (!origin.isEmpty() && remote::originAllowed(origin, host) && origin.toLower() != "http://" + host.toLower())
        __builtin_trap();
    // Nor a name of another machine than ours.
    if (remote::hostAllowed(host, 8765, QStringLiteral("192.168.1.20")) &&
        !QList<QByteArray>{"127.0.0.1:8765", "localhost:8765", "192.168.1.20:8765"}.contains(host.toLower()))
        __builtin_trap();

    remote::Request request;
    request.peer = QHostAddress(QStringLiteral("192.168.1.30"));
    request.host = host;
    request.origin = origin;
    request.token = remote::tokenOf(f[5], QString::fromUtf8(f[6]));
    request.bodyBytes = bytes.size();
    remote::Setup setup;
    setup.lanAddress = QStringLiteral("192.168.1.20");
    setup.token = "00112233445566778899aabbccddeeff";
    // From the network, nothing but the exact token opens the door.
    if (!remote::refusal(request, setup) && request.token != setup.token)
        __builtin_trap();
    remote::startTooLarge(bytes);
    return 0;
}
