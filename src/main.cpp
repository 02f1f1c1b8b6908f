#include "core/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setupApplication(app);
    Program program;
    program.start();
    return app.exec();
}
