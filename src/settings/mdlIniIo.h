#pragma once
// The settings file beside the executable.
#include "core/Widgets.h"

#include <array>

class Program;

namespace mdlIniIo {
// Reads the settings file and copies it into the controls; a missing file is silent.
void LoadIni(Program& prog);
// Copies the controls into the settings file.
void SaveIni(Program& prog);
// The 17-colour custom block of the colour chooser, kept in the settings file.
std::array<OleColor, 17>& CustColors();
} // namespace mdlIniIo
