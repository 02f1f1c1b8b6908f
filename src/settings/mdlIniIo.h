#pragma once
// The settings file beside the executable.
class Program;

namespace mdlIniIo {
// Reads the settings file and copies it into the controls; a missing file is silent.
void LoadIni(Program& prog);
// Copies the controls into the settings file.
void SaveIni(Program& prog);
} // namespace mdlIniIo
