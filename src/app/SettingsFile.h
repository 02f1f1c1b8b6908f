// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file in the configuration folder (Program::configDir): written
// once at shutdown from a record, read once at the end of start-up into
// whatever shows it. What the windows give and take lives with the program
// (core/SettingsSession.h); this part knows the file, its record and its
// messages.
#include "platform/Widgets.h"
#include "formats/SettingsRecord.h"

#include <QString>
#include <array>
#include <functional>

class Program;
class OptionsModel;
struct Options;

namespace SettingsFile {
// The settings record, module data between the Get/Set operations and the file.
settings::SettingsRecord& record();

// The 17-colour custom block of the colour chooser, kept in the settings file.
std::array<OleColor, 17>& customColours();

// The configuration folder, a "/" unless it already ends with one, the
// executable's name and ".in4".
QString fileName(const Program& prog);
// The same name in the executable's folder, where older versions kept it.
QString formerFileName(const Program& prog);

// What a load reads the file into, in its own order.
class Target {
public:
    virtual ~Target() = default;
    // The state now: for the fields a file read does not hold, and what a save writes.
    virtual void store(settings::SettingsRecord& record) = 0;
    // The record applied; an RtError stops it there, keeping what came before.
    virtual void apply(const settings::SettingsRecord& record) = 0;
    // No file to read (the first run's settings: FirstRun.h).
    virtual void noFile() = 0;
};

// Reads the settings file into `target`; while the configuration folder has
// no file, the one beside the executable is read instead. A missing file is
// silent (noFile); any other failure stops the load with a message, keeping
// what was applied before it. A file shorter than a whole record is applied
// as far as it goes, the target keeps its values for the fields it does not
// hold, and the message says it was short.
void load(const Program& prog, Target& target);

// The options in the record into `model`, held as they are read: a refused
// value stops the reading there (the RtError goes on) with what came before
// it in force. `pictureRead` runs once the picture options are held (the
// panel picture follows them at once; the rest of the look waits for the
// commit). The options read.
Options readHeldOptions(OptionsModel& model, const settings::SettingsRecord& record,
                        const std::function<void()>& pictureRead);

// Writes what `source` stores into the settings file (through record()), making the configuration folder
// first if need be. The new file replaces the old one only once it is
// written in full; a failure keeps the old file as it was and shows a
// message. A folder that takes no new file has the file rewritten in place.
void save(const Program& prog, Target& source);
} // namespace SettingsFile
