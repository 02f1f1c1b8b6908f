// SPDX-License-Identifier: GPL-3.0-or-later
// The floors of the start-up measure (measure_startup): two Qt windows of the
// sizes of the panel window and the console, shown the same way, and nothing
// else. Prints "shown" once both are exposed and painted, then ends.
//
// With --captions each window also draws one line of Japanese in the
// program's face and size: the least any program that shows Japanese text
// must do (read the font configuration, list the faces, load one, lay out and
// render its glyphs), and what the program's start-up is judged against.
// Without, the windows are empty: what the window system alone costs.
#include "floor_startup.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool captions = argc > 1 && std::strcmp(argv[1], "--captions") == 0;
    QApplication app(argc, argv);
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.resize(614, 269);
    QWidget console(nullptr, Qt::Tool);
    console.setWindowTitle(QStringLiteral("集中操作盤"));
    console.setFixedSize(353, 173);
    if (captions) {
        // The program's own UI face (faces::uiFont), named here so the floor
        // links nothing of the program.
        QFont face(QStringLiteral("IPAPGothic"));
        face.setPointSizeF(9);
        face.setStyleStrategy(QFont::PreferMatch);
        app.setFont(face);
        auto* stop = new QLabel(QStringLiteral("次は 本町一丁目 整理券番号をお取りください"), &panel);
        stop->move(8, 8);
        auto* keys = new QLabel(QStringLiteral("系統設定 区間 データ送り 表示消去"), &console);
        keys->move(8, 8);
    }
    console.show();
    panel.move(0, 0);
    panel.show();
    ExposureWatch watch({&panel, &console});
    while (!watch.reported)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    std::_Exit(0);
}
