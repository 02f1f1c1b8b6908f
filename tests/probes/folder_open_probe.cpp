// SPDX-License-Identifier: GPL-3.0-or-later
// The options window's open-folder button on a real window system, where Qt
// hands the folder to the desktop (xdg-open or the like, found on PATH); the
// offscreen platform has no desktop to hand it to. Types the folder into the
// route data folder's box, clicks the button and prints every message box
// that comes ("box:" and its text), then "clicked".
#include "platform/Modal.h"
#include "app/Program.h"
#include "windows/options/OptionsWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: folder_open_probe FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    setupApplication(app);
    modal::setResponder([](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            std::printf("box:%s\n", box->text().toUtf8().constData());
        d->accept();
    });
    Program prog;
    OptionsWindow& options = prog.options();
    options.routeFolder.pathEdit->setText(QString::fromLocal8Bit(argv[1]));
    options.routeFolder.openButton->click();
    std::printf("clicked\n");
    return 0;
}
