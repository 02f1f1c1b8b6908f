// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include "app/DriveRecorder.h"
#include "app/RemoteHookup.h"
#include "remote/RemoteControl.h"

#include "formats/RouteData.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "formats/OptionsModel.h"
#include "windows/options/OptionsWindow.h"

#include "formats/ConfigFolder.h"
#include "platform/Modal.h"
#include "platform/Faces.h"
#include "platform/Platform.h"
#include "app/SettingsFile.h"
#include "app/SettingsSession.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundChannels.h"
#include "sound/SpeechVoice.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <vector>

Program::Program()
    : route_(std::make_unique<RouteData>()),
      optionsModel_(std::make_unique<OptionsModel>(startupOptions(QDate::currentDate()))),
      tape_(std::make_unique<AnnouncementTape>(*optionsModel_))
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    exeName = exe.completeBaseName();
    exeDir = exe.absolutePath();
    configDir = configfolder::chosen();
#ifdef TABRINO_SAMPLES_RELATIVE
    installedSamples = QDir::cleanPath(exeDir + QStringLiteral("/" TABRINO_SAMPLES_RELATIVE));
#endif
    endProgram = [](int status) { QCoreApplication::exit(status); };
}

Program::~Program()
{
    // Windows first: they refer to each other and to the state, never the
    // reverse; the remote control before them, which reads them.
    remote_.reset();
    panel_.reset();
    console_.reset();
    options_.reset();
}

OptionsWindow& Program::options()
{
    if (!options_) {
        options_ = std::make_unique<OptionsWindow>(*optionsModel_, SettingsFile::customColours());
        // The plug-in page's choice shows in the console's preview at once.
        QObject::connect(options_.get(), &OptionsWindow::ticketPluginChosen, [this] { console().clearCompanyNames(); });
        QObject::connect(options_.get(), &OptionsWindow::ticketPluginLoaded,
                         [this](const ticketplugin::PreviewSetup& setup) { console().useTicketPlugin(setup); });
        options_->load();
        options_->showOptions(optionsModel_->options());
    }
    return *options_;
}

void Program::editOptions()
{
    OptionsWindow& window = options();
    window.showOptions(optionsModel_->options());
    modal::execWindow(&window);
}

ConsoleWindow& Program::console()
{
    Q_ASSERT_X(console_, "Program::console", "the windows are built by build() or start()");
    return *console_;
}

PanelWindow& Program::panel()
{
    Q_ASSERT_X(panel_, "Program::panel", "the windows are built by build() or start()");
    return *panel_;
}

void Program::build()
{
    if (panel_)
        return;
    // The panel first, the start-up window; the console's load handler then
    // titles it and takes its keys.
    panel_ = std::make_unique<PanelWindow>(configDir);
    console_ = std::make_unique<ConsoleWindow>(*this);
    console_->load();
    // The panel's cell dialog is modal to the console as well.
    QObject::connect(panel_.get(), &PanelWindow::cellDialogShown, console_.get(),
                     [console = console_.get()](bool shown) { console->setEnabled(!shown); });
    // 運転記録 at the end of the panel's menu; its key works from either window.
    panel_->contextMenu()->addSeparator();
    console_->addAction(drive::addRecordingEntry(panel_->contextMenu(), *this, panel_.get()));
    // リモート操作… after it; the server stays off until turned on there or by --remote.
    remote_ = remotehookup::make(*this);
    remotehookup::addMenuEntry(panel_->contextMenu(), *remote_, panel_.get());
}

namespace {

// Runs `start` once both windows have been exposed, after the painting their
// exposure brings, or at once when the user's input reaches the program first.
class DeviceStarter : public QObject {
public:
    DeviceStarter(std::function<void()> start, std::initializer_list<QWidget*> windows) : start_(std::move(start))
    {
        QCoreApplication::instance()->installEventFilter(this);
        for (QWidget* w : windows) {
            QWindow* window = w->windowHandle();
            if (window && !window->isExposed()) {
                window->installEventFilter(this);
                unexposed_.push_back(window);
            }
        }
        if (unexposed_.empty())
            startSoon();
    }

    // No more starts; safe to call from inside the start.
    void disarm()
    {
        armed_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
        for (QWindow* w : unexposed_)
            w->removeEventFilter(this);
        unexposed_.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (!armed_)
            return false;
        if (platform::isUserInput(e->type())) {
            // Before the input is handled: a click of the first instant
            // sounds, and finds the tape frame as the speech engine leaves it.
            start_();
            return false;
        }
        if (e->type() == QEvent::Expose && !unexposed_.empty()) {
            auto it = std::find(unexposed_.begin(), unexposed_.end(), receiver);
            if (it != unexposed_.end() && (*it)->isExposed()) {
                unexposed_.erase(it);
                if (unexposed_.empty())
                    startSoon(); // the exposure is handled (painted) first
            }
        }
        return false;
    }

private:
    void startSoon()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (armed_)
                    start_();
            },
            Qt::QueuedConnection);
    }

    std::function<void()> start_;
    bool armed_ = true;
    std::vector<QWindow*> unexposed_;
};

} // namespace

void Program::start()
{
    // The speech engine's own files, in the configuration folder.
    speech::setFilesFolder(configDir);
    build();
    PanelWindow& panel = *panel_;
    ConsoleWindow& ctl = *console_;
    // The sound channels closed, the fare cells at 0.
    SoundChannels::closeAll();
    panel.zeroFares();
    // The built-in defaults: the built-in picture for every backlight, and the
    // start-up options applied as a commit applies them (the console observes
    // the commits). The options window, which nothing reads, waits for its
    // first showing.
    panel.applyDefaults();
    optionsModel_->commit(optionsModel_->options());
    // The console shown, in front of other windows.
    ctl.show();
    platform::bringToFront(&ctl);
    // The console is placed by its frame, which only the window manager knows:
    // the rest waits for its word, and runs at once where no manager frames windows.
    platform::whenFramed(&ctl, [this] { finishStart(); });
}

void Program::finishStart()
{
    PanelWindow& panel = *panel_;
    ConsoleWindow& ctl = *console_;
    // The panel at the top-left corner of the screen, the console at the bottom-right.
    platform::moveFrameTo(&panel, 0, 0);
    const QSize screen = platform::screenSize();
    const QSize outer = platform::frameSize(&ctl);
    platform::moveFrameTo(&ctl, screen.width() - outer.width(), screen.height() - outer.height());
    // The panel's window shape, a plain rectangle, and the panel redrawn.
    panel.shapeAsRectangle();
    // The settings file read and applied, then the panel's own small settings file.
    settingssession::load(*this);
    panel.loadView();
    // Saved positions may come from another screen set-up (a monitor since
    // unplugged, another scale factor): the console, the only way to end the
    // program, must never open where nobody can see it.
    platform::keepOnScreen(&ctl);
    platform::keepOnScreen(&panel);
    startedUp_ = true;
    if (ended_)
        return;
    // The panel shown; the devices come up once both windows are exposed, or
    // at the first input.
    panel.show();
    deviceStarter_ = std::make_unique<DeviceStarter>([this] { startDevices(); },
                                                     std::initializer_list<QWidget*>{&ctl, &panel});
}

void Program::startDevices()
{
    if (devicesStarted_ || ended_)
        return;
    devicesStarted_ = true;
    if (deviceStarter_)
        static_cast<DeviceStarter*>(deviceStarter_.get())->disarm();
    SoundChannels::startBackend();
    tape_->start();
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

void Program::shutDown()
{
    panel().setStopName(QString());
    SoundChannels::closeAll();
    tape_->release();
    // A run ended before its settings were read (the console closed while the
    // window manager had yet to frame it) would save the defaults over them.
    if (startedUp_)
        settingssession::save(*this);
    end(0);
}

bool loadQtTranslations(QCoreApplication& app, const QString& folder)
{
    auto* qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_ja"), folder)) {
        delete qt;
        return false;
    }
    app.installTranslator(qt);
    return true;
}

void setupApplication(QApplication& app)
{
    loadQtTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The program ends only through the console's exit question, never by a window closing.
    app.setQuitOnLastWindowClosed(false);
    // Fusion honours the fill colours of the push-faced buttons on every desktop.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setFont(faces::uiFont());
}
