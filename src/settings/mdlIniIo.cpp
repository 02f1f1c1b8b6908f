#include "settings/mdlIniIo.h"

// Until the settings file format lands, every run starts from the built-in
// defaults and nothing is written: the same as a missing file.
void mdlIniIo::LoadIni(Program&) {}
void mdlIniIo::SaveIni(Program&) {}
