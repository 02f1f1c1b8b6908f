// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An X server of a test's own (Xvfb), for what only a real window system
// does; the offscreen platform draws but has no desktop behind it.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class XServer {
public:
    // False when Xvfb is not installed or did not come up. The server takes a
    // free display itself and says which once it is ready: one picked here
    // beforehand may be taken by another server between the look and the start.
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        if (!server_.waitForStarted(5000))
            return false;
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(30000))
            said += server_.readAllStandardOutput();
        bool number = false;
        const int n = said.trimmed().toInt(&number);
        if (!number)
            return false;
        display_ = QStringLiteral(":%1").arg(n);
        return true;
    }
    ~XServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(1000);
    }

    // This process's environment for a program on the server, on the X platform.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Under the sanitizers: the X platform's D-Bus connection leaves a
        // buffer behind at exit; the suite watches our own leaks elsewhere.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

private:
    QString display_;
    QProcess server_;
};
