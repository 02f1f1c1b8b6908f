// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program under a real window system, lets the window manager frame
// the windows, prints where their frames stand and saves the settings as the
// shutdown does. The window placement test runs it again and again.
#include "core/Program.h"
#include "settings/SettingsFile.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_placement_probe SETTINGS_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    setupApplication(app);
    Program prog;
    prog.exeName = QStringLiteral("tabrino");
    prog.configDir = prog.exeDir = QString::fromLocal8Bit(argv[1]);
    prog.start();
    settle(700);
    const QRect console = prog.console().frameGeometry();
    const QRect panel = prog.panel().frameGeometry();
    std::printf("console %d %d %d %d\npanel %d %d\n", console.x(), console.y(), console.width(), console.height(),
                panel.x(), panel.y());
    SettingsFile::save(prog);
    return 0;
}
