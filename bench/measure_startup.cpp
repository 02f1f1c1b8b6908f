// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time: from process start to both windows exposed, against two
// floors measured in the same run, in turns, fifteen times each
// (floor_startup): two windows of the same sizes that each draw one line of
// Japanese (the target's floor: no program that shows its captions can start
// sooner), and the same windows empty (the window system alone). The
// program's time until the sound system and the speech engine are up as well
// is printed beside them.
// The platform is QT_QPA_PLATFORM's (offscreen when unset); under a real X
// server (xvfb-run, QT_QPA_PLATFORM=xcb) the windows are really mapped.
#include "platform/StartupPreload.h"
#include "app/Program.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 15;

#include "floor_startup.h"
constexpr double kTargetRatio = 1.5;

int child(int argc, char** argv)
{
    StartupPreload preload; // as main() starts
    QApplication app(argc, argv);
    const StartupPreload::QtPart preloadQtPart(preload);
    setupApplication(app);
    Program p;
    p.start();
    // "shown" as soon as both windows have been exposed and painted, before
    // anything queued behind their exposure runs (as the devices' start is).
    ExposureWatch watch({&p.panel(), &p.console()});
    while (!watch.reported)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    QElapsedTimer guard;
    guard.start();
    while (!p.devicesStarted() && guard.elapsed() < 10000)
        app.processEvents();
    std::puts(p.devicesStarted() ? "devices" : "no devices");
    std::fflush(stdout);
    std::_Exit(0); // the measurement ends here; no shutdown
}

struct Run {
    double shownMs = -1;   // to the "shown" line
    double devicesMs = -1; // to the "devices" line, when the program prints one
};

bool runOnce(const QString& program, const QStringList& args, bool waitForDevices, Run& run)
{
    QProcess child;
    QElapsedTimer t;
    t.start();
    child.start(program, args);
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!child.waitForReadyRead(30000))
            return false;
        out += child.readAllStandardOutput();
    }
    run.shownMs = t.nsecsElapsed() / 1e6;
    while (waitForDevices && !out.contains("devices\n")) {
        if (!child.waitForReadyRead(30000))
            return false;
        out += child.readAllStandardOutput();
    }
    if (waitForDevices)
        run.devicesMs = t.nsecsElapsed() / 1e6;
    child.waitForFinished(30000);
    return !out.contains("no devices");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);

    const QString floorProgram = QStringLiteral(FLOOR_STARTUP_PATH);
    std::vector<double> shown, devices, captionFloor, emptyFloor;
    for (int i = 0; i < kRuns; ++i) {
        Run r, c, e;
        if (!runOnce(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child")}, true, r)) {
            std::fprintf(stderr, "measure_startup: the program's windows were not shown, or its devices not started\n");
            return 1;
        }
        if (!runOnce(floorProgram, {QStringLiteral("--captions")}, false, c)
            || !runOnce(floorProgram, {}, false, e)) {
            std::fprintf(stderr, "measure_startup: the floor's windows were not shown\n");
            return 1;
        }
        shown.push_back(r.shownMs);
        devices.push_back(r.devicesMs);
        captionFloor.push_back(c.shownMs);
        emptyFloor.push_back(e.shownMs);
    }
    const double ratio = median(shown) / median(captionFloor);
    std::printf("start-up to both windows exposed (%s): median %.1f ms, max %.1f ms; floor (two windows, one "
                "Japanese caption each) median %.1f ms; ratio %.2f (target <= %.1f); two empty windows %.1f ms "
                "(ratio %.2f); sound and speech up at median %.1f ms\n",
                qgetenv("QT_QPA_PLATFORM").constData(), median(shown), *std::max_element(shown.begin(), shown.end()),
                median(captionFloor), ratio, kTargetRatio, median(emptyFloor), median(shown) / median(emptyFloor),
                median(devices));
    if (ratio > kTargetRatio) {
        std::printf("measure_startup: target missed\n");
        return 1;
    }
    return 0;
}
