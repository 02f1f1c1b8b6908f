#include "core/Program.h"

#include "core/RouteData.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"
#include "settings/OptionsWindow.h"

#include "core/Faces.h"

#include <QApplication>
#include <QStyleFactory>
#include <QFileInfo>

Program::Program() : route_(std::make_unique<RouteData>())
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    exeName = exe.completeBaseName();
    exeDir = exe.absolutePath();
    endProgram = [](int status) { QCoreApplication::exit(status); };
}

Program::~Program()
{
    // Windows first: they refer to each other and to the state, never the reverse.
    panel_.reset();
    console_.reset();
    options_.reset();
}

OptionsWindow& Program::options()
{
    if (!options_) {
        options_ = std::make_unique<OptionsWindow>(*this);
        options_->load();
    }
    return *options_;
}

ConsoleWindow& Program::console()
{
    if (!console_) {
        console_ = std::make_unique<ConsoleWindow>(*this);
        console_->load();
    }
    return *console_;
}

PanelWindow& Program::panel()
{
    if (!panel_) {
        // Set before the load handler runs: the handler reaches this window again.
        panel_ = std::make_unique<PanelWindow>(*this);
        panel_->load();
    }
    return *panel_;
}

void Program::start()
{
    panel().show();
}

void Program::end(int status)
{
    ended_ = true;
    // Every window goes at once; no handler of theirs runs after this.
    if (options_)
        options_->hide();
    if (console_)
        console_->hide();
    if (panel_)
        panel_->hide();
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
