// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteControl.h"

#include "formats/ConfigFolder.h"
#include "platform/MessageBox.h"
#include "platform/Modal.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace remote {

// Keeps the remote server in step with the settings, which live in an ini file and, for this run,
// in settings_. Both apply() and startSaved() get the server from server(), which creates it on
// demand, then hand start() the port, a network address and the token; apply() also stops it and
// writes the file, while startSaved() only reads it. The dialog sends each change through apply()
// and redraws from what the server then reports.
QString settingsPath(const QString& configDir)
{
    return QDir(configDir).filePath(QStringLiteral("tabrino-remote.ini"));
}

Settings readSettings(const QString& path)
{
    Settings s;
    if (!QFile::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    s.enabled = ini.value(QStringLiteral("remote/enabled"), false).toBool();
    bool ok = false;
    const int port = ini.value(QStringLiteral("remote/port"), kDefaultPort).toInt(&ok);
    // Checked as an int before narrowing: 70000 cast straight to quint16 would wrap to 4464 and
    // pass for a valid port.
    s.port = ok && port >= 1024 && port <= 65535 ? quint16(port) : kDefaultPort;
    s.lan = ini.value(QStringLiteral("remote/lan"), false).toBool();
    return s;
}

bool writeSettings(const QString& path, const Settings& s)
{
    if (!configfolder::make(QFileInfo(path).absolutePath()))
        return false;
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("remote/enabled"), s.enabled);
    ini.setValue(QStringLiteral("remote/port"), int(s.port));
    ini.setValue(QStringLiteral("remote/lan"), s.lan);
    // QSettings writes lazily, so without this sync() the status could not yet tell of a failed
    // write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

Control::Control(Console console, QString configDir, QObject* parent)
    : QObject(parent), configDir_(std::move(configDir)), console_(std::move(console))
{
}

Control::~Control() = default;

Service* Control::server(QString* why)
{
    if (!server_) {
        QString failed;
        // A failed creation leaves server_ null, so the next call tries again.
        server_ = createServer(console_, &failed);
        if (!server_ && why)
            *why = QStringLiteral("リモート操作のモジュールを読み込めないため、リモート操作は使えません。\n%1").arg(failed);
    }
    return server_.get();
}

bool Control::running() const
{
    return server_ && server_->running();
}

void Control::stateMayHaveChanged()
{
    if (server_)
        server_->stateMayHaveChanged();
}

QString Control::apply(const Settings& settings)
{
    QString error;
    if (settings.enabled && !server(&error))
        return error; // nothing saved: the next start would only fail again
    settings_ = settings;
    if (!settings.enabled) {
        if (server_)
            server_->stop();
    } else {
        // Without an address the server still starts, for this computer only, and the error serves
        // as a notice; a failure from start() below replaces it.
        const QString lan = settings.lan ? localNetworkAddress() : QString();
        if (settings.lan && lan.isEmpty())
            error = QStringLiteral("ローカルネットワークのアドレスが見つかりません。このコンピューターからのみ操作できます");
        // Loaded even without the local network, but a missing token stops only a network start:
        // refusal() asks loopback peers for none.
        const QByteArray token = loadToken(configDir_);
        if (settings.lan && token.isEmpty())
            return QStringLiteral("リモート操作のトークンを作れません（%1）").arg(configDir_);
        if (const QString failed = server_->start(settings.port, lan, token); !failed.isEmpty())
            error = failed;
    }
    // Saved even if start() failed; a save error is reported only when it would not hide an
    // earlier message.
    if (!writeSettings(settingsPath(configDir_), settings) && error.isEmpty())
        error = QStringLiteral("リモート操作の設定を保存できません: %1").arg(settingsPath(configDir_));
    return error;
}

void Control::startSaved(std::optional<quint16> commandLinePort)
{
    Settings s = readSettings(settingsPath(configDir_));
    if (commandLinePort) {
        s.enabled = true;
        s.port = *commandLinePort;
    }
    if (!s.enabled)
        return; // the module stays unopened
    settings_ = s;
    QString error;
    if (Service* server = this->server(&error)) {
        const QString lan = s.lan ? localNetworkAddress() : QString();
        const QByteArray token = loadToken(configDir_);
        // Lacking a token, the network address is held back and the start goes ahead, where
        // apply() would give up with an error.
        error = server->start(s.port, s.lan && !token.isEmpty() ? lan : QString(), token);
    }
    // Shown from the event loop, so the box does not hold up this call; with `this` as context it
    // is dropped if the Control goes first.
    if (!error.isEmpty())
        QTimer::singleShot(0, this, [error] { msgbox::show(error, msgbox::Exclamation); });
}

QString Control::url() const
{
    if (!server_)
        return {};
    if (server_->lanAddress().isEmpty())
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_->port());
    return QStringLiteral("http://%1:%2/?token=%3")
        .arg(server_->lanAddress())
        .arg(server_->port())
        .arg(QString::fromLatin1(server_->token()));
}

void Control::showDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("remoteDialog"));
    dialog.setWindowTitle(QStringLiteral("リモート操作"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* on = new QCheckBox(QStringLiteral("リモート操作を使う（スマートフォン・配信ソフト・ストリームデッキから）"));
    on->setObjectName(QStringLiteral("remoteOn"));
    auto* lan = new QCheckBox(QStringLiteral("ローカルネットワークのほかの機器からも操作できるようにする"));
    lan->setObjectName(QStringLiteral("remoteLan"));
    auto* port = new QSpinBox;
    port->setObjectName(QStringLiteral("remotePort"));
    port->setRange(1024, 65535);
    port->setPrefix(QStringLiteral("ポート "));
    auto* address = new QLabel;
    address->setObjectName(QStringLiteral("remoteAddress"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setWordWrap(true);
    auto* qr = new QLabel;
    qr->setObjectName(QStringLiteral("remoteQr"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    for (QWidget* w : std::initializer_list<QWidget*>{on, lan, port, address, qr, buttons})
        layout->addWidget(w);
    on->setChecked(settings_.enabled && running());
    lan->setChecked(settings_.lan);
    port->setValue(settings_.port);

    const auto show = [&] {
        if (!running()) {
            address->setText(QStringLiteral("止まっています"));
            qr->clear();
            return;
        }
        QString text = QStringLiteral("リモコン: %1\n配信ソフトのブラウザソース: http://127.0.0.1:%2/panel")
                           .arg(url())
                           .arg(server_->port());
        if (!server_->lanAddress().isEmpty())
            text += QStringLiteral("\nトークン: %1").arg(QString::fromLatin1(server_->token()));
        address->setText(text);
        // A loopback address would lead a phone to itself, so only a network address gets a code.
        if (server_->lanAddress().isEmpty())
            qr->clear();
        else
            qr->setPixmap(QPixmap::fromImage(qrCode(url().toUtf8())));
    };
    const auto change = [&, this] {
        const QString error = apply(Settings{on->isChecked(), quint16(port->value()), lan->isChecked()});
        if (!error.isEmpty())
            msgbox::show(error, msgbox::Exclamation, QString(), &dialog);
        // If the start failed this unticks the box, which emits toggled and runs change once more
        // with enabled false: apply() then stops the server and saves it as off, and the nested
        // setChecked() changes nothing, so it ends there.
        on->setChecked(running());
        show();
    };
    show();
    // Connected after the widgets got their values, or ticking the box above would already call
    // apply(). The lambdas hold locals by reference, so the dialog must be closed before this
    // function returns.
    connect(on, &QCheckBox::toggled, &dialog, change);
    connect(lan, &QCheckBox::toggled, &dialog, change);
    // Fires on Enter or loss of focus, not at each digit, so a half-typed port is not applied.
    connect(port, &QSpinBox::editingFinished, &dialog, change);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    modal::exec(&dialog);
}

} // namespace remote
