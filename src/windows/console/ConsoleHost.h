// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the console reaches of the run that holds it: the panel it drives, the
// operating state, the options in force and the tape it reads, and the run's
// own steps it asks for (the options window, the shutdown). The program is
// the one host; the console knows no more of it.
#include <QString>

class PanelWindow;
class OptionsModel;
class AnnouncementTape;
struct RouteData;

class ConsoleHost {
public:
    virtual PanelWindow& panel() = 0;
    virtual RouteData& route() = 0;
    virtual OptionsModel& optionsModel() = 0;
    virtual AnnouncementTape& tape() = 0;
    // The executable's file name without extension: the panel's caption and the version text.
    virtual const QString& executableName() const = 0;
    // The options window, modally; its OK commits the options.
    virtual void editOptions() = 0;
    virtual bool ended() const = 0;
    // The shutdown after a confirmed exit.
    virtual void shutDown() = 0;

protected:
    ~ConsoleHost() = default;
};
