// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control as a run has it: the server, its settings in the
// configuration folder (tabrino-remote.ini) with the token beside them
// (tabrino-remote-token, readable by the user alone), and the dialog that
// turns it on and shows the address. It reaches the console only through
// the functions of `Console`, which the application layer gives it.
#include "remote/RemoteServer.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace remote {

struct Settings {
    bool enabled = false;
    quint16 port = kDefaultPort;
    bool lan = false; // also on the local network
    bool operator==(const Settings&) const = default;
};
// <configDir>/tabrino-remote.ini; a missing file or a bad value gives the default.
QString settingsPath(const QString& configDir);
Settings readSettings(const QString& path);
bool writeSettings(const QString& path, const Settings& settings);
// The token kept in <configDir>/tabrino-remote-token, made (mode 0600) at the
// first use; one with looser permissions is made the user's alone. Empty
// when it can be neither read nor made.
QByteArray loadToken(const QString& configDir);
// The machine's address on the local network: the first IPv4 address of an
// interface that is up and not the loopback; empty when there is none.
QString localNetworkAddress();
// The QR code of a text, `scale` pixels a module with a quiet zone; null on failure.
QImage qrCode(const QByteArray& text, int scale = 4);

class Control : public QObject {
    Q_OBJECT
public:
    Control(Console console, QString configDir, QObject* parent = nullptr);
    ~Control() override;

    // Starts with these settings and saves them; the error box's text, or empty.
    QString apply(const Settings& settings);
    // At start-up: the saved settings, unless the command line asked for a port.
    void startSaved(std::optional<quint16> commandLinePort);
    const Settings& settings() const { return settings_; }
    Server& server() { return *server_; }
    // What a phone opens: the address with the token on the local network.
    QString url() const;
    // The dialog: on and off, the port, the local network, the address, the token and its QR code.
    void showDialog(QWidget* parent);

private:
    QString configDir_;
    std::unique_ptr<Server> server_;
    Settings settings_;
};

} // namespace remote
