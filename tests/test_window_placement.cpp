// SPDX-License-Identifier: GPL-3.0-or-later
// Window placement under a real X server and window manager: the offscreen
// platform never frames a window, so what a frame does to a saved position is
// only seen here. Skipped where Xvfb or openbox is not installed.
#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {
struct Frames {
    QRect console;
    QPoint panel;
};

// An X server of our own with a window manager on it, for as long as the object lives.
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
        // buffer behind at exit; this probe is about frames, the rest of the
        // suite watches our leaks.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

private:
    QString display_;
    QProcess server_;
    QProcess wm_;
};

std::optional<Frames> runProgram(const FramedDisplay& display, const QString& folder)
{
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.start(QStringLiteral(WINDOW_PLACEMENT_PROBE_PATH), {folder});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return std::nullopt;
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    const QRegularExpressionMatch c =
        QRegularExpression(QStringLiteral("console (-?\\d+) (-?\\d+) (\\d+) (\\d+)")).match(out);
    const QRegularExpressionMatch p = QRegularExpression(QStringLiteral("panel (-?\\d+) (-?\\d+)")).match(out);
    if (!c.hasMatch() || !p.hasMatch())
        return std::nullopt;
    return Frames{QRect(c.captured(1).toInt(), c.captured(2).toInt(), c.captured(3).toInt(), c.captured(4).toInt()),
                  QPoint(p.captured(1).toInt(), p.captured(2).toInt())};
}
} // namespace

TEST(WindowPlacement, ASavedConsoleComesBackWhereItWasUnderAWindowManager)
{
    FramedDisplay display;
    if (!display.start())
        GTEST_SKIP() << "needs Xvfb and openbox";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const std::optional<Frames> first = runProgram(display, folder.path());
    ASSERT_TRUE(first);
    ASSERT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("tabrino.in4"))));
    // The first start has no settings: the console's whole frame stands in the
    // screen's bottom-right corner, title bar included.
    EXPECT_EQ(first->console.right(), 1279);
    EXPECT_EQ(first->console.bottom(), 799);
    EXPECT_EQ(first->panel, QPoint(0, 0));

    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const std::optional<Frames> again = runProgram(display, folder.path());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->console.topLeft(), first->console.topLeft()) << "the frame, not the client area, is kept";
        EXPECT_EQ(again->panel, first->panel);
    }
}
