// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows and boxes as a window manager's close box and the
// keyboard reach them: the real program on an X server of the test's own,
// under openbox and without a window manager, looked at from outside.
// Skipped where Xvfb, openbox or xdotool is not installed.
#include "XSession.h"

#include "formats/PanelView.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>

namespace {
const QString kConsole = QStringLiteral("集中操作盤");
const QString kPanel = QStringLiteral("タブリノ - 型番:tabrino");
const QString kExitQuestion = QStringLiteral("タブリノの終了確認");

// The real program on a fresh configuration folder of the samples.
class RunningProgram {
public:
    RunningProgram(xsession::XServer& display, const QString& configDir) : display_(display)
    {
        program_.setProcessEnvironment(display.environment());
        program_.setWorkingDirectory(QStringLiteral(TABRINO_SOURCE_DIR "/examples"));
        program_.start(QStringLiteral(TABRINO_PATH),
                       {QStringLiteral("--config"), configDir, QStringLiteral("--seed-config"),
                        QStringLiteral(TABRINO_SOURCE_DIR "/examples")});
    }
    ~RunningProgram()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(xsession::kGuardMs);
        }
    }
    // Keys as a person types them, to whichever window has the focus (XTest).
    // Without a window manager nobody gives a new box the focus but the
    // program itself, which may ask before the server shows it (on a loaded
    // machine); the person then puts the focus there first, as `into` does.
    bool type(const QString& key, std::optional<xcb_window_t> into = std::nullopt)
    {
        QStringList args;
        if (into)
            args << QStringLiteral("windowfocus") << QStringLiteral("--sync") << QString::number(*into);
        args << QStringLiteral("key") << key;
        QProcess xdotool;
        xdotool.setProcessEnvironment(display_.environment());
        xdotool.start(QStringLiteral("xdotool"), args);
        return xdotool.waitForFinished(xsession::kGuardMs) && xdotool.exitCode() == 0;
    }
    bool endsWithStatusZero()
    {
        return program_.waitForFinished(xsession::kGuardMs) && program_.exitStatus() == QProcess::NormalExit &&
               program_.exitCode() == 0;
    }

private:
    xsession::XServer& display_;
    QProcess program_;
};

bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

qsizetype stackIndex(const std::vector<uint32_t>& stacking, xcb_window_t w)
{
    const auto it = std::find(stacking.begin(), stacking.end(), w);
    return it == stacking.end() ? -1 : it - stacking.begin();
}
} // namespace

// Every close request on the console asks the exit question, the first one as
// soon as the console shows; one on the panel is ignored (it has no close box
// and shows the fares to the end); No keeps the program running, Yes ends it.
TEST(WindowClose, TheConsolesCloseBoxAsksFromTheFirstMomentAndThePanelStays)
{
    using Manager = xsession::XServer::Manager;
    for (const Manager manager : {Manager::Openbox, Manager::None}) {
        SCOPED_TRACE(manager == Manager::Openbox ? "openbox" : "no window manager");
        xsession::XServer display;
        if (!haveTools() || !display.start(manager)) {
            GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        }
        xsession::XClient& x = display.client();
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        RunningProgram program(display, config.path());

        const std::optional<xcb_window_t> console = x.waitForMappedWindow(kConsole);
        ASSERT_TRUE(console);
        x.requestClose(*console);
        // Without a window manager, the person focuses the box before typing.
        const auto focusFirst = [&](std::optional<xcb_window_t> box) {
            return manager == Manager::None ? box : std::nullopt;
        };
        std::optional<xcb_window_t> question = x.waitForMappedWindow(kExitQuestion);
        ASSERT_TRUE(question) << "the first close request asks";
        ASSERT_TRUE(program.type(QStringLiteral("n"), focusFirst(question)));
        ASSERT_TRUE(x.waitUntil([&] { return !x.mappedWindow(kExitQuestion); }));

        const std::optional<xcb_window_t> panel = x.waitForMappedWindow(kPanel);
        ASSERT_TRUE(panel);
        x.requestClose(*panel);
        // Handled in order: once the console's question is up, the panel's request has been too.
        x.requestClose(*console);
        question = x.waitForMappedWindow(kExitQuestion);
        ASSERT_TRUE(question) << "a later close request asks again";
        EXPECT_TRUE(x.isViewable(*panel)) << "the panel's close request leaves it on the screen";
        ASSERT_TRUE(program.type(QStringLiteral("y"), focusFirst(question)));
        EXPECT_TRUE(program.endsWithStatusZero());
    }
}

// With the panel kept on top at ×3, where it covers the whole screen and the
// console, the exit question comes above it and its keys work.
TEST(WindowClose, BoxesComeAboveAPanelKeptOnTop)
{
    xsession::XServer display;
    if (!haveTools() || !display.start(xsession::XServer::Manager::Openbox)) {
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    }
    xsession::XClient& x = display.client();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    PanelView view;
    view.zoom = 3;
    view.onTop = true;
    ASSERT_TRUE(panelview::write(panelview::filePath(config.path()), view));
    RunningProgram program(display, config.path());

    const std::optional<xcb_window_t> panel = x.waitForMappedWindow(kPanel);
    const std::optional<xcb_window_t> console = x.waitForMappedWindow(kConsole);
    ASSERT_TRUE(panel && console);
    ASSERT_EQ(x.outerRect(*panel).width(), 3 * 614);
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        x.requestClose(*console);
        std::optional<xcb_window_t> box = x.waitForMappedWindow(kExitQuestion);
        ASSERT_TRUE(box);
        // Stacked by the window manager, as it lists them bottom first.
        ASSERT_TRUE(x.waitUntil([&] { return stackIndex(x.stacking(), *box) >= 0; }));
        EXPECT_GT(stackIndex(x.stacking(), *box), stackIndex(x.stacking(), *panel)) << "the box is above the panel";
        ASSERT_TRUE(program.type(QString::fromLatin1(answer)));
        if (QByteArray(answer) == "n") {
            ASSERT_TRUE(x.waitUntil([&] { return !x.mappedWindow(kExitQuestion); })) << "its keys work";
        }
    }
    EXPECT_TRUE(program.endsWithStatusZero());
}
