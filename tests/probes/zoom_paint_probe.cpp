// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program under a real X server at the zoom its panel file keeps,
// sets a route on the console's keypad and steps it as the driver does, and
// after each stop writes the panel window as the X server shows it (what the
// window has painted so far, not a fresh drawing) to OUT_PREFIX-STOP.png. The
// zoom test compares these pictures with tabrino --render.
#include "windows/console/ConsoleWindow.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "app/Program.h"
#include "formats/RouteData.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cstdio>

namespace {

// Counts the update requests a window receives: every repaint of it starts with one.
class UpdateCounter : public QObject {
public:
    explicit UpdateCounter(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::UpdateRequest;
        return false;
    }
};

// A low-priority event posted behind whatever is pending; `back` once it has come round.
class Marker : public QObject {
public:
    bool back = false;
    void post()
    {
        back = false;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        back = true;
        return true;
    }
};

// Lets events run until the window has painted everything asked of it: a
// marker posted behind its pending update requests comes back with none
// received in between. No time limit: this waits for the painting itself.
void waitUntilPainted(QWidget* window)
{
    UpdateCounter updates(window);
    Marker marker;
    for (;;) {
        const int before = updates.count;
        marker.post();
        while (!marker.back)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (updates.count == before)
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: zoom_paint_probe CONFIG_FOLDER ROUTE_FOLDER ROUTE SECTION OUT_PREFIX STOP...\n");
        return 2;
    }
    QApplication app(argc, argv);
    setupApplication(app);
    int boxes = 0;
    modal::setResponder([&boxes](QDialog* d) {
        ++boxes;
        d->reject();
    });
    platform::setSleeper([](int) {}); // the reset's three seconds

    Program prog;
    prog.exeName = QStringLiteral("tabrino");
    prog.configDir = prog.exeDir = QString::fromLocal8Bit(argv[1]);
    prog.installedSamples.clear();
    prog.start();
    PanelWindow& panel = prog.panel();
    ConsoleWindow& console = prog.console();
    while (!panel.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    waitUntilPainted(&panel);

    prog.options().routeFolder.pathEdit->setText(QString::fromLocal8Bit(argv[2]));
    prog.options().onOkClicked();
    const QString route = QString::fromLocal8Bit(argv[3]);
    const QString section = QString::fromLocal8Bit(argv[4]);
    console.keypadKeys[ConsoleWindow::kRouteKey]->click();
    for (QChar d : route)
        console.keypadKeys[size_t(d.digitValue())]->click();
    console.keypadKeys[ConsoleWindow::kSectionKey]->click();
    for (QChar d : section)
        console.keypadKeys[size_t(d.digitValue())]->click();
    console.keypadResetButton->click();
    if (prog.route().stopIndex + 1 != section.toInt()) {
        std::fprintf(stderr, "the route was not set\n");
        return 1;
    }

    for (int i = 6; i < argc; ++i) {
        const int stop = QString::fromLocal8Bit(argv[i]).toInt();
        while (prog.route().stopIndex + 1 < stop)
            console.stepForward();
        while (prog.route().stopIndex + 1 > stop)
            console.stepBack();
        waitUntilPainted(&panel);
        const QImage shown = panel.screen()->grabWindow(panel.winId()).toImage();
        const QString out = QStringLiteral("%1-%2.png").arg(QString::fromLocal8Bit(argv[5])).arg(stop);
        if (shown.size() != panel.size() || !shown.save(out)) {
            std::fprintf(stderr, "could not take the window's picture for stop %d\n", stop);
            return 1;
        }
    }
    if (boxes > 0) {
        std::fprintf(stderr, "%d message boxes came up\n", boxes);
        return 1;
    }
    return 0;
}
