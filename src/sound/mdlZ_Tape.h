#pragma once
// The spoken stop announcements ("tape") and their speech engine.
class Program;

namespace mdlZ_Tape {
// Starts the speech engine; the tape frame is enabled only when it starts.
void TapeInit(Program& prog);
// Lets go of the speech engine.
void TapeRelease(Program& prog);
} // namespace mdlZ_Tape
