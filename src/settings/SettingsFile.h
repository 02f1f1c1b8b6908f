// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file in the configuration folder (Program::configDir): written
// once at shutdown from the controls, read once at the end of start-up back
// into them.
#include "core/Widgets.h"
#include "settings/SettingsRecord.h"

#include <QString>
#include <array>

class Program;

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

// Reads the settings file and copies it into the controls, then applies the
// options to the panel; while the configuration folder has no file, the one
// beside the executable is read instead. A missing file is silent (the first
// run's settings apply: FirstRun.h); any other failure stops the
// load with a message, keeping what was applied before it. A file shorter
// than a whole record is applied as far as it goes, the controls keep their
// values for the fields it does not hold, and the message says it was short.
void load(Program& prog);

// Copies the controls into the settings file, making the configuration
// folder first if need be. The new file replaces the old one only once it is
// written in full; a failure keeps the old file as it was and shows a
// message. A folder that takes no new file has the file rewritten in place.
void save(Program& prog);
} // namespace SettingsFile
