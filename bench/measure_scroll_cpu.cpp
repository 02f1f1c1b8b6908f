// How much of one core a scrolling stop name costs: a 20-character name scrolls
// offscreen at the console's slowest speed with no pause for five seconds, and
// the process CPU time over those seconds is printed as a share of the wall
// time. Exits 1 when it is 3% or more, or when the name did not move.
#include "controls/StopNameStrip.h"
#include "core/Program.h"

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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);

    constexpr int kRunMs = 5000;
    constexpr double kLimitPercent = 3.0;

    StopNameStrip ctl;
    ctl.show();
    ctl.setScrollSpeed(1);
    ctl.setScrollPauseMs(0);
    ctl.setStopName(QStringLiteral("国立大学附属病院前中央通り経由市民会館行"));
    app.processEvents();

    const double topBefore = ctl.stripTop();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(kRunMs, &app, &QCoreApplication::quit);
    app.exec();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    const double travelled = topBefore - ctl.stripTop();
    const double percent = 100.0 * cpuSeconds / wallSeconds;

    std::printf("scroll CPU %.2f%% of one core (%.1f ms CPU in %.2f s wall; 20-character name, Speed 1, "
                "ScrollStartWait 0, strip moved %.1f px, expected %.1f)\n",
                percent, cpuSeconds * 1000.0, wallSeconds, travelled, 40.0 * wallSeconds);
    // A strip that did not move would make a low figure meaningless.
    if (travelled < 20.0 * wallSeconds)
        return 1;
    return percent >= kLimitPercent ? 1 : 0;
}
