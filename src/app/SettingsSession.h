// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file as the windows keep it: what the panel, the console and
// the options model give to it at shutdown and take from it at start-up
// (settings/SettingsFile.h reads and writes the file itself).
class Program;

namespace settingssession {

// Reads the settings file into the windows and the options model, in this
// order: the cells' saved look, the options held as read (the panel picture
// follows the picture options at once), the ticket plug-in, the console, the
// panel's position, the options committed. The first run's settings apply
// when there is no file (FirstRun.h); failures as SettingsFile::load says.
void load(Program& prog);

// Writes the panel's cells and position, the options in force and the
// console into the settings file (SettingsFile::save).
void save(Program& prog);

} // namespace settingssession
