#include "core/Program.h"

#include "core/DataIo.h"
#include "core/frmCtl.h"
#include "panel/Form1.h"
#include "settings/frmOption.h"

#include "core/Faces.h"

#include <QApplication>
#include <QStyleFactory>
#include <QFileInfo>

Program::Program() : data_(std::make_unique<DataIo>())
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    exeName = exe.completeBaseName();
    exeDir = exe.absolutePath();
    endProgram = [](int status) { QCoreApplication::exit(status); };
}

Program::~Program()
{
    // Windows first: they refer to each other and to the state, never the reverse.
    form1_.reset();
    ctl_.reset();
    option_.reset();
}

frmOption& Program::option()
{
    if (!option_) {
        option_ = std::make_unique<frmOption>(*this);
        option_->Form_Load();
    }
    return *option_;
}

frmCtl& Program::ctl()
{
    if (!ctl_) {
        ctl_ = std::make_unique<frmCtl>(*this);
        ctl_->Form_Load();
    }
    return *ctl_;
}

Form1& Program::form1()
{
    if (!form1_) {
        // Set before the load handler runs: the handler reaches this window again.
        form1_ = std::make_unique<Form1>(*this);
        form1_->Form_Load();
    }
    return *form1_;
}

void Program::start()
{
    form1().show();
}

void Program::end(int status)
{
    ended_ = true;
    // Every window goes at once; no handler of theirs runs after this.
    if (option_)
        option_->hide();
    if (ctl_)
        ctl_->hide();
    if (form1_)
        form1_->hide();
    if (endProgram)
        endProgram(status);
}

void setupApplication(QApplication& app)
{
    // The program ends only through the console's exit question, never by a window closing.
    app.setQuitOnLastWindowClosed(false);
    // Fusion honours the fill colours of the push-faced buttons on every desktop.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setFont(faces::uiFont());
}
