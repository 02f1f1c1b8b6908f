// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program under a real window system and touches nothing. Once the
// devices are up (both windows have been painted) and the console is the
// active window with a focus widget (the window manager has activated it), it
// prints what the start alone did: the sounds it played, the digits chosen on
// the digit lists, the focus widget and the entry panel in front. With
// --lists-in-front it then sends the keypad to the back and saves the
// settings, so that the next start has the digit lists in front.
#include "windows/console/ConsoleWindow.h"
#include "app/Program.h"
#include "app/SettingsSession.h"
#include "sound/SoundChannels.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <cstdio>

using SoundChannels::Channel;

int main(int argc, char** argv)
{
    const bool listsInFront = argc == 3 && QByteArray(argv[2]) == "--lists-in-front";
    if (argc != 2 && !listsInFront) {
        std::fprintf(stderr, "usage: quiet_start_probe SETTINGS_FOLDER [--lists-in-front]\n");
        return 2;
    }
    QApplication app(argc, argv);
    setupApplication(app);
    int plays = 0;
    SoundChannels::setPlayObserver([&plays](const QString&, Channel, bool) { ++plays; });
    Program prog;
    prog.exeName = QStringLiteral("tabrino");
    prog.configDir = prog.exeDir = QString::fromLocal8Bit(argv[1]);
    prog.start();
    ConsoleWindow& console = prog.console();

    // Waits for the events themselves; the guard only ends a run whose console
    // is never activated.
    bool givenUp = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&givenUp] { givenUp = true; });
    guard.start(60000);
    while (!givenUp && !prog.devicesStarted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The window manager may have given the focus to the panel, shown last;
    // then the console is activated through it (_NET_ACTIVE_WINDOW), as a
    // pager or a task switcher would, still without any input.
    if (QApplication::activeWindow() != &console)
        console.activateWindow();
    while (!givenUp && !(QApplication::activeWindow() == &console && QApplication::focusWidget()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (givenUp) {
        std::fprintf(stderr, "the console was never activated\n");
        return 3;
    }
    // Whatever the activation posted runs too.
    QCoreApplication::processEvents();

    QStringList chosen;
    for (const QListWidget* list : console.findChildren<QListWidget*>())
        if (list->currentRow() >= 0)
            chosen << QStringLiteral("%1=%2").arg(list->objectName()).arg(list->currentRow());
    const bool keypadInFront = console.backPanel == ConsoleWindow::EntryPanel::DigitLists;
    std::printf("plays %d\nchosen %s\nfocus %s\nfront %s\n", plays,
                chosen.isEmpty() ? "none" : qPrintable(chosen.join(u' ')),
                qPrintable(QApplication::focusWidget()->objectName()), keypadInFront ? "keypad" : "lists");
    if (listsInFront) {
        console.sendPanelToBack(ConsoleWindow::EntryPanel::Keypad);
        settingssession::save(prog);
    }
    return 0;
}
