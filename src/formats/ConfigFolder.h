// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's configuration folder: where the settings file, the voice
// adjustments and the reading dictionary live. Linux keeps such files under
// $XDG_CONFIG_HOME (~/.config), not beside the program, whose folder a user
// of an installed copy cannot write.
#include <QString>

namespace configfolder {

// The environment variable that names another configuration folder.
inline constexpr char kVariable[] = "TABRINO_CONFIG_DIR";

// The folder a run uses: `option` (the command line's --config) when given,
// else the variable's folder, else "tabrino" in the desktop's configuration
// location ($XDG_CONFIG_HOME, or ~/.config when it is unset or relative, as
// the XDG base directory rule has it). A relative option or variable is
// taken from the current directory.
QString chosen(const QString& option = QString());

// Takes out of the environment the XDG base directory variables that name a
// relative folder (and the relative entries of the folder lists), which the
// rule says to ignore: whatever in the process reads them (Qt, the sound
// server's client, GStreamer's registry) then uses the default folders, not
// folders under wherever the program was started.
void dropRelativeBaseFolders();

// Creates the folder and the folders above it unless it is there already;
// false when it cannot be made (a file in the way, no permission).
bool make(const QString& folder);

} // namespace configfolder
