#pragma once
// The settings file beside the executable: written once at shutdown from the
// controls, read once at the end of start-up back into them.
#include "core/Widgets.h"
#include "settings/SettingsRecord.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

class Program;
class QIODevice;

namespace mdlIniIo {
// The settings record, module data between the Get/Set operations and the file.
settings::SettingsRecord& Record();

// The 17-colour custom block of the colour chooser, kept in the settings file.
std::array<OleColor, 17>& CustColors();

// The executable's folder, a "/" unless it already ends with one, the
// executable's name and ".in4".
QString IniFileName(const Program& prog);

// Reads the settings file and copies it into the controls, then applies the
// options to the panel. A missing file is silent; any other failure stops the
// load with a message, keeping what was applied before it.
void LoadIni(Program& prog);

// How SaveIni hands the bytes to the file: the number of bytes written, or -1.
using Writer = std::function<qint64(QIODevice& file, const QByteArray& bytes)>;

// Copies the controls into the settings file. The new file replaces the old
// one only once it is written in full; a failure keeps the old file as it was
// and shows a message.
void SaveIni(Program& prog);
void SaveIni(Program& prog, const Writer& write);
} // namespace mdlIniIo
