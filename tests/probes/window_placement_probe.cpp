// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program under a real window system and keeps it running until a
// line on its standard input says to save the settings as the shutdown does
// and end. The window placement test looks at the windows from outside
// meanwhile, and runs it again and again.
#include "app/Program.h"
#include "app/SettingsSession.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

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
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0 || line[0] == 's')
            settingssession::save(prog);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
