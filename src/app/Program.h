// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the program: the shared operating state, the options in force
// and the three windows that live from start-up to shutdown. Program alone
// knows all three: the console drives the panel, the options window commits
// the model that both observe, and start() runs the start-up in its one order.
#include "windows/console/ConsoleHost.h"

#include <QString>
#include <functional>
#include <memory>

class QApplication;
class QCoreApplication;
class QObject;
class PanelWindow;
class ConsoleWindow;
class OptionsWindow;
class OptionsModel;
class AnnouncementTape;
struct RouteData;
namespace remote {
class Control;
}

class Program final : public ConsoleHost {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The panel and the console, built hidden, in start-up order (the panel,
    // then the console, whose load handler titles the panel and takes its
    // keys), and wired to each other; once (again does nothing). start() runs
    // it first; tests that drive the windows without the start-up call it.
    void build();
    // The start-up sequence: shows both windows (the panel once the sequence
    // has run to its end, which under a window manager waits for the
    // console's frame), and then brings the sound system and the speech engine up
    // (startDevices): as soon as both windows have been exposed (and so
    // painted), or earlier at the user's first input, which is then handled
    // after it, so a first click finds them up and sounds.
    void start();
    // The start-up has run to its end: the windows placed and the settings file read.
    bool startedUp() const { return startedUp_; }
    // The sound system and the speech engine have been brought up.
    bool devicesStarted() const { return devicesStarted_; }

    // The windows build() made; asking before it is a programming error.
    PanelWindow& panel() override;
    ConsoleWindow& console();
    // The options window, which only edits a copy of the options: the rest
    // read the options in force from optionsModel(). Nothing else reads it,
    // so it is built hidden at its first showing (editOptions; tests that
    // drive it ask here first).
    OptionsWindow& options();
    OptionsModel& optionsModel() override { return *optionsModel_; }
    const OptionsModel& optionsModel() const { return *optionsModel_; }
    // The options window, modally, showing the options in force; its OK commits them.
    void editOptions() override;
    RouteData& route() override { return *route_; }
    // The announcement tape, a device the console observes.
    AnnouncementTape& tape() override { return *tape_; }
    // The remote control (off unless turned on), made by build().
    remote::Control& remote() { return *remote_; }

    bool panelLoaded() const { return bool(panel_); }
    bool optionsWindowBuilt() const { return bool(options_); }
    bool consoleLoaded() const { return bool(console_); }

    // The executable's file name without extension, and its folder; the caption,
    // the version text and the settings file are named after it. A settings
    // file beside the executable, where older versions kept it, is read while
    // the configuration folder has none. Tests may set them.
    QString exeName;
    const QString& executableName() const override { return exeName; }
    QString exeDir;
    // The configuration folder (configfolder::chosen() unless set): the settings
    // file, tabrino-speech.ini and tabrino-yomi.txt live there. Made when a file
    // is first written into it. Tests may set it.
    QString configDir;
    // The samples installed with the program (share/tabrino/examples beside
    // the executable's bin folder); a first run with no settings file points
    // the data folders there unless the current folder holds route data.
    QString installedSamples;
    // --seed-config: a first run with no settings file starts with the sample
    // settings of this samples folder (its routes, announcements and sounds)
    // and saves them at once.
    QString seedSamples;

    // Ends the run with an exit status (the default quits the event loop).
    std::function<void(int)> endProgram;
    bool ended() const override { return ended_; }
    void end(int status);
    // The shutdown after a confirmed exit: the strip blanked, the sound
    // channels closed, the speech engine let go, the settings saved, and the
    // run ended with status 0.
    void shutDown() override;

private:
    // The start-up steps from the windows' placement on, once the console is framed.
    void finishStart();
    void startDevices();

    std::unique_ptr<RouteData> route_;
    std::unique_ptr<OptionsModel> optionsModel_;
    std::unique_ptr<AnnouncementTape> tape_;
    std::unique_ptr<OptionsWindow> options_;
    std::unique_ptr<ConsoleWindow> console_;
    std::unique_ptr<PanelWindow> panel_;
    std::unique_ptr<remote::Control> remote_; // reads the windows: goes before them
    bool ended_ = false;
    bool startedUp_ = false;
    bool devicesStarted_ = false;
    std::unique_ptr<QObject> deviceStarter_; // waits for the windows to show, until startDevices
};

// The application-wide look every run shares, the tests included: the style that
// honours the buttons' fill colours, the UI face, no quitting on a closed
// window, and Qt's own texts (its dialogs' buttons and labels) in Japanese.
void setupApplication(QApplication& app);

// Installs Qt's Japanese translation (qtbase_ja) from `folder`, whatever the
// user's locale: the program's whole face is Japanese. False, and nothing
// installed, when the folder has no such file; Qt's texts then stay English.
bool loadQtTranslations(QCoreApplication& app, const QString& folder);
