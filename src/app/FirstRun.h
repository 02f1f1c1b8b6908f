// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run that finds no settings file: what it starts with besides the built-in
// defaults. Asked for (--seed-config), the sample settings of a samples
// folder, saved at once; otherwise, for an installed program started where
// there is no route data (from the desktop's menu, in the home folder), the
// data folders point at the installed samples.
#include <QString>
#include <functional>

class Program;
struct Options;

namespace firstrun {

// Runs at the end of the settings load when it found no file; the sample
// settings are saved through `saveSettings`.
void apply(Program& prog, const std::function<void()>& saveSettings);

// The samples folder's settings: both data folders, and its sounds/ connected
// (useSampleSounds): the key click, the route-set chime, the stepping chimes (the one sound, and
// by the value 1 to 3 of column 100, the samples' chime column, when chosen)
// and the pre-announcement chime.
void useSamples(Options& options, const QString& samples);
// The sounds part of that, from `soundsFolder`.
void useSampleSounds(Options& options, const QString& soundsFolder);

// The samples' reading dictionary (their stop names' readings, which the
// built-in rules do not hold) copied into the configuration folder, where the
// speech engine reads it; never over one the user has. True when copied.
bool copySampleReadings(const QString& samples, const QString& configDir);

// True when `folder` holds a route data file (*.hy3, any letter case).
bool holdsRouteData(const QString& folder);

} // namespace firstrun
