// Start-up time: from process start to both windows shown, offscreen.
// Runs itself as a child ten times and prints one line with the median and max.
#include "core/Program.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        setupApplication(app);
        Program p;
        p.start();
        QCoreApplication::processEvents();
        const bool shown = p.panel().isVisible() && p.console().isVisible();
        std::puts(shown ? "shown" : "not shown");
        std::fflush(stdout);
        std::_Exit(shown ? 0 : 1); // the measurement ends here; no shutdown
    }
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        QProcess child;
        QElapsedTimer t;
        t.start();
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child")});
        if (!child.waitForReadyRead(30000)) {
            std::fprintf(stderr, "the child did not start\n");
            return 1;
        }
        const double elapsed = t.nsecsElapsed() / 1e6;
        child.waitForFinished(30000);
        if (!child.readAllStandardOutput().startsWith("shown")) {
            std::fprintf(stderr, "the windows were not shown\n");
            return 1;
        }
        ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to both windows shown (offscreen): median %.1f ms, max %.1f ms\n", ms[ms.size() / 2],
                ms.back());
    return 0;
}
