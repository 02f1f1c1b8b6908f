// Window placement under a real X server and window manager: the offscreen
// platform never frames a window, so what a frame does to a saved position is
// only seen here. Skipped where Xvfb or openbox is not installed.
#include "FramedDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {
struct Frames {
    QRect console;
    QPoint panel;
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
