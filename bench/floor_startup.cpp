// The floor of the start-up measure (measure_startup): two empty Qt windows of
// the sizes of the panel window and the console, shown the same way, and
// nothing else. Prints "shown" once both are exposed and painted, then ends.
#include "floor_startup.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.resize(614, 269);
    QWidget console(nullptr, Qt::Tool);
    console.setWindowTitle(QStringLiteral("集中操作盤"));
    console.setFixedSize(353, 173);
    console.show();
    panel.move(0, 0);
    panel.show();
    ExposureWatch watch({&panel, &console});
    while (!watch.reported)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    std::_Exit(0);
}
