// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control as a run has it: the server, its settings in the
// configuration folder (tabrino-remote.ini) with the token beside them
// (tabrino-remote-token, readable by the user alone), and the dialog that
// turns it on and shows the address. It reaches the console only through
// the functions of `Console`, which the application layer gives it, and
// opens the remote module only when the server is first turned on.
#include "remote/RemoteService.h"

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
    // The server, made (the module opened) at the first call; none without
    // the module, and then *why (given one) says why.
    Service* server(QString* why = nullptr);
    bool running() const;
    // Passed on to the server, once there is one.
    void stateMayHaveChanged();
    // What a phone opens: the address with the token on the local network.
    QString url() const;
    // The dialog: on and off, the port, the local network, the address, the token and its QR code.
    void showDialog(QWidget* parent);

private:
    QString configDir_;
    Console console_;
    std::unique_ptr<Service> server_;
    Settings settings_;
};

} // namespace remote
