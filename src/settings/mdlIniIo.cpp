#include "settings/mdlIniIo.h"

// Until the settings file format lands, every run starts from the built-in
// defaults and nothing is written: the same as a missing file.
void mdlIniIo::LoadIni(Program&) {}
void mdlIniIo::SaveIni(Program&) {}

std::array<OleColor, 17>& mdlIniIo::CustColors()
{
    static std::array<OleColor, 17> block{};
    return block;
}
