#pragma once
// The spoken stop announcements ("tape"): the announcement list of the current
// route, the speech engine, and the four tape buttons of the console.
#include "sound/TapeFile.h"

#include <QString>
#include <functional>
#include <memory>

class Program;
class SpeechEngine;

namespace mdlZ_Tape {
// Starts the speech engine; the tape frame is enabled only when it starts.
void TapeInit(Program& prog);
// Lets go of the speech engine.
void TapeRelease(Program& prog);
// Reads the announcement file of a route: <folder>/<keitou>tp.csv. A missing or
// bad file disables the tape frame silently and leaves no announcements.
void TapeLoad(Program& prog, const QString& folder, const QString& keitou);
// Move to the next or previous entry, play its pre-announcement sound, speak it.
void TapeNext(Program& prog);
void TapeBack(Program& prog);
void TapeSpeak(long index);
void TapeStop();
// The engine's voice adjustment dialog, owned by the console.
void TapeAdjust(Program& prog);

long TapeGetIndex();
long TapeGetCount();
// The entry's flags, or 0 for an index outside 1..TapeCount.
int TapeGetStep(long index);
int TapeGetSound(long index);
// -1 when the speech engine was started, 0 when not.
int TapeUsable();

// Where the engine comes from; tests put a recording engine in. An empty
// factory restores the real engine.
using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
void setEngineFactory(EngineFactory factory);
} // namespace mdlZ_Tape
