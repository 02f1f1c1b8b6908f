#pragma once
// The spoken stop announcements ("tape") and their speech engine.
#include <QString>

class Program;

namespace mdlZ_Tape {
// Starts the speech engine; the tape frame is enabled only when it starts.
void TapeInit(Program& prog);
// Lets go of the speech engine.
void TapeRelease(Program& prog);
// Reads the announcement file of a route: <folder>/<keitou>tp.csv.
void TapeLoad(Program& prog, const QString& folder, const QString& keitou);
// -1 when the speech engine was started, 0 when not.
int TapeUsable();
// True when a plain file exists at the path, taken literally: wildcards are not
// expanded and folders do not count.
bool FileExists(const QString& path);
} // namespace mdlZ_Tape
