// SPDX-License-Identifier: GPL-3.0-or-later
// How much of one core a scrolling stop name costs: a 20-character name scrolls
// offscreen at the console's slowest speed with no pause for five seconds, and
// the process CPU time over those seconds is printed as a share of the wall
// time; then the name is cleared (表示消去) while the scroll goes on, and the
// share over three more seconds is printed. Exits 1 when the first is 3% or
// more, the second 0.2% or more, or when the name did not move.
#include "controls/StopNameStrip.h"
#include "app/Program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
} // namespace

// Runs the event loop for `ms` and returns the process CPU time spent meanwhile
// as a share of the wall time, in percent.
double cpuPercentOver(QApplication& app, int ms)
{
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    app.exec();
    return 100.0 * (processCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);

    constexpr int kRunMs = 5000;
    constexpr int kClearedMs = 3000;
    constexpr double kLimitPercent = 3.0;
    // The floor of a process whose event loop waits for nothing.
    constexpr double kClearedLimitPercent = 0.2;

    StopNameStrip ctl;
    ctl.show();
    ctl.setScrollSpeed(1);
    ctl.setScrollPauseMs(0);
    ctl.setStopName(QStringLiteral("国立大学附属病院前中央通り経由市民会館行"));
    app.processEvents();

    const double topBefore = ctl.stripTop();
    QElapsedTimer wall;
    wall.start();
    const double percent = cpuPercentOver(app, kRunMs);
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double travelled = topBefore - ctl.stripTop();

    // 表示消去 during the scroll: the blank strip scrolls on, and nothing shows.
    ctl.setStopName(QString());
    app.processEvents();
    const bool stillScrolling = ctl.scrolling();
    const double cleared = cpuPercentOver(app, kClearedMs);

    std::printf("scroll CPU %.2f%% of one core (%.2f s wall; 20-character name, Speed 1, "
                "ScrollStartWait 0, strip moved %.1f px, expected %.1f)\n",
                percent, wallSeconds, travelled, 40.0 * wallSeconds);
    std::printf("scroll CPU with the display cleared during the scroll %.2f%% of one core (%.1f s; target < %.1f%%, "
                "the floor of an idle event loop)\n",
                cleared, kClearedMs / 1000.0, kClearedLimitPercent);
    // A strip that did not move would make a low figure meaningless.
    if (travelled < 20.0 * wallSeconds || !stillScrolling)
        return 1;
    return percent >= kLimitPercent || cleared >= kClearedLimitPercent ? 1 : 0;
}
