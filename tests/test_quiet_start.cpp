// SPDX-License-Identifier: GPL-3.0-or-later
// The start under a real X server and window manager, with no input: the
// window manager activates the console and Qt gives the focus to its first
// control, which the offscreen platform never does on its own. Nothing may
// sound and no digit may be chosen until the user acts. Skipped where Xvfb or
// openbox is not installed.
#include "XSession.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {
// The probe's report, by each line's first word: "plays" → "0".
std::map<std::string, std::string> runProbe(const xsession::XServer& display, const QStringList& args)
{
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.start(QStringLiteral(QUIET_START_PROBE_PATH), args);
    std::map<std::string, std::string> said;
    if (!probe.waitForFinished(120000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        ADD_FAILURE() << "the probe failed: " << probe.readAllStandardError().toStdString();
        return said;
    }
    for (const QString& line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        said[line.section(u' ', 0, 0).toStdString()] = line.section(u' ', 1).toStdString();
    return said;
}
} // namespace

TEST(QuietStart, UnderAWindowManagerNothingSoundsAndNoDigitIsChosenUntilTheUserActs)
{
    xsession::XServer display;
    if (!display.start(xsession::XServer::Manager::Openbox))
        GTEST_SKIP() << "needs Xvfb and openbox";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The first start has no settings: the keypad in front. It leaves the
    // lists in front for the second.
    const struct {
        const char* front;
        QStringList args;
    } runs[] = {{"keypad", {folder.path(), QStringLiteral("--lists-in-front")}}, {"lists", {folder.path()}}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.front);
        std::map<std::string, std::string> said = runProbe(display, run.args);
        ASSERT_EQ(said["front"], run.front);
        EXPECT_FALSE(said["focus"].empty()) << "a control of the console has the focus";
        EXPECT_EQ(said["plays"], "0") << "no sound started";
        EXPECT_EQ(said["chosen"], "none") << "no digit chosen";
    }
}
