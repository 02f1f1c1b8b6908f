#pragma once
// An X server of our own with a window manager on it, for as long as the
// object lives: for the tests of what only a real window system does to the
// program's windows (frames, activation, focus), run in a probe program.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

class FramedDisplay {
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || wm.isEmpty())
            return false;
        // The server takes a free display itself and says which once it is
        // ready: one picked here beforehand may be taken by another server
        // between the look and the start, and this test would then run on it.
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        if (!server_.waitForStarted(5000))
            return false;
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(5000))
            said += server_.readAllStandardOutput();
        bool number = false;
        const int n = said.trimmed().toInt(&number);
        if (!number)
            return false;
        display_ = QStringLiteral(":%1").arg(n);
        wm_.setProcessEnvironment(environment());
        wm_.start(wm, {});
        if (!wm_.waitForStarted(5000))
            return false;
        // The window manager announces itself on the root window; give it that time.
        QThread::msleep(800);
        return wm_.state() == QProcess::Running;
    }
    ~FramedDisplay()
    {
        for (QProcess* p : {&wm_, &server_}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Under the sanitizers: the X platform's D-Bus connection leaves a
        // buffer behind at exit; the probes are about windows, the rest of
        // the suite watches our leaks.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

private:
    QString display_;
    QProcess server_;
    QProcess wm_;
};
