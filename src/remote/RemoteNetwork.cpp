// SPDX-License-Identifier: GPL-3.0-or-later
// The remote module's token, address and QR code (RemoteService.h).
#include "remote/RemoteRules.h"

#include "formats/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QPainter>
#include <qrencode.h>

namespace remote {

// Supplies what a start on the local network needs besides the settings: a token kept between
// runs, this machine's address, and a QR picture of the resulting link. The token file is reused
// while its content is well formed; otherwise it is replaced with one from newToken(). Each
// function reports failure by an empty or null result, which the caller must check.
QByteArray loadToken(const QString& configDir)
{
    const QString path = QDir(configDir).filePath(QStringLiteral("tabrino-remote-token"));
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray t = f.readAll().trimmed();
        f.close();
        // fromHex() skips characters that are not hex digits, so the round trip catches them; it
        // also rejects capitals, since toHex() writes small letters.
        if (t.size() == 2 * kTokenBytes && QByteArray::fromHex(t).toHex() == t) {
            if (f.permissions() != ownerOnly)
                f.setPermissions(ownerOnly);
            return t;
        }
        f.remove(); // unusable: a new one below
    }
    if (!configfolder::make(configDir))
        return {};
    // NewOnly below fails if the file still exists, hence the removal above.
    const QByteArray t = newToken();
    // Made with the user's permissions only: never readable by others for a moment.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) || f.write(t + '\n') != t.size() + 1)
        return {};
    return t;
}

QString localNetworkAddress()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        // The first IPv4 address found wins, in the order the system lists the interfaces.
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                return e.ip().toString();
    }
    return {};
}

QImage qrCode(const QByteArray& text, int scale)
{
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    constexpr int quiet = 4;
    const int n = code->width;
    // The white margin is four modules on each side: 25 modules at scale 4 give (25 + 8) * 4 = 132
    // pixels.
    QImage image((n + 2 * quiet) * scale, (n + 2 * quiet) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    QRcode_free(code);
    return image;
}

} // namespace remote
