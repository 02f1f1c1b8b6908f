// SPDX-License-Identifier: GPL-3.0-or-later
// Window placement under a real X server, with a window manager and without:
// the offscreen platform never frames a window, so what a frame does to a
// saved position is only seen here. The windows are looked at from outside,
// as the X server has them. Skipped where Xvfb or openbox is not installed.
#include "XSession.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE

namespace {
struct Frames {
    QRect console;
    QPoint panel;
};

// One run of the program: its windows' outer rectangles once start-up has shown
// both, then the settings saved as at the shutdown.
// A late window manager answers the console's map only a second after the
// program has asked for it, as on a machine busy with other work.
std::optional<Frames> runProgram(xsession::XServer& display, const QString& folder, bool lateManager)
{
    xsession::XClient& x = display.client();
    if (lateManager)
        display.pauseWindowManager();
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.start(QStringLiteral(WINDOW_PLACEMENT_PROBE_PATH), {folder});
    if (lateManager) {
        // The console's window exists, waiting for the manager to frame and map it.
        x.waitUntil([&] {
            for (xcb_window_t w : x.clients())
                if (x.title(w) == QStringLiteral("集中操作盤"))
                    return true;
            return false;
        });
        QThread::msleep(1000);
        display.resumeWindowManager();
    }
    // The panel shows only at the end of start-up, after the console's last
    // move: the window manager (or, without one, the server) has handled that
    // move before it maps the panel.
    const std::optional<xcb_window_t> panel = x.waitForMappedWindow(QStringLiteral("タブリノ - 型番:tabrino"));
    const std::optional<xcb_window_t> console = x.mappedWindow(QStringLiteral("集中操作盤"));
    std::optional<Frames> frames;
    if (panel && console)
        frames = Frames{x.outerRect(*console), x.outerRect(*panel).topLeft()};
    else
        ADD_FAILURE() << "the program's windows were not found: panel " << panel.has_value() << ", console "
                      << console.has_value();
    probe.write("save\n");
    probe.closeWriteChannel();
    if (!probe.waitForFinished(xsession::kGuardMs) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0) {
        ADD_FAILURE() << "the program did not end well: status " << probe.exitStatus() << ", code " << probe.exitCode()
                      << "\n" << probe.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // The server takes the windows of a client that has gone away only once it
    // reads the end of its connection: until then the next run would find the
    // old windows under the same titles.
    if (!x.waitUntil(
            [&] {
                return !x.mappedWindow(QStringLiteral("タブリノ - 型番:tabrino"))
                       && !x.mappedWindow(QStringLiteral("集中操作盤"));
            },
            xsession::kGuardMs, 20))
        return std::nullopt;
    return frames;
}
} // namespace

TEST(WindowPlacement, ASavedConsoleComesBackWhereItWasWithAndWithoutAWindowManager)
{
    using Manager = xsession::XServer::Manager;
    struct Case {
        const char* name;
        Manager manager;
        bool lateManager;
    };
    const Case cases[] = {
        {"openbox", Manager::Openbox, false},
        {"openbox answering late", Manager::Openbox, true},
        {"no window manager", Manager::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xsession::XServer display;
        if (!display.start(c.manager)) {
            GTEST_SKIP() << "needs Xvfb and openbox";
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());

        const std::optional<Frames> first = runProgram(display, folder.path(), c.lateManager);
        ASSERT_TRUE(first);
        ASSERT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("tabrino.in4"))));
        // The first start has no settings: the console's whole frame stands in the
        // screen's bottom-right corner, title bar included.
        EXPECT_EQ(first->console.right(), 1279);
        EXPECT_EQ(first->console.bottom(), 799);
        EXPECT_EQ(first->panel, QPoint(0, 0));
        if (c.manager == Manager::Openbox) {
            EXPECT_GT(first->console.height(), 173) << "the console is framed, title bar and all";
        }

        for (int run = 2; run <= 3; ++run) {
            SCOPED_TRACE(run);
            const std::optional<Frames> again = runProgram(display, folder.path(), c.lateManager);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->console.topLeft(), first->console.topLeft()) << "the frame, not the client area, is kept";
            EXPECT_EQ(again->panel, first->panel);
        }
    }
}
