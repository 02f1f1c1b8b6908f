#pragma once
// An X server of our own (Xvfb, no window manager) for as long as the object
// lives, for probes that must see what a window has painted on a real screen.
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>

class XServer {
public:
    // False where Xvfb is not installed or did not come up.
    bool start(QSize screen)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        // The server takes a free display itself and says which once it is
        // ready: one picked here beforehand could be taken by another first.
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(5000))
            return false;
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(10000))
            said += server_.readAllStandardOutput();
        bool number = false;
        const int n = said.trimmed().toInt(&number);
        if (number)
            display_ = QStringLiteral(":%1").arg(n);
        return number;
    }
    ~XServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(1000);
    }
    // The environment of a Qt program that is to show its windows there.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Under the sanitizers: the X platform's D-Bus connection leaves a
        // buffer behind at exit; the rest of the suite watches our leaks.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

private:
    QString display_;
    QProcess server_;
};
