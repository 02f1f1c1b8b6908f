// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spoken stop announcements ("tape"): the announcement list of the current
// route, the speech engine, and the four tape buttons of the console.
#include "sound/TapeFile.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Program;
class SpeechEngine;

namespace AnnouncementTape {
// Starts the speech engine; the tape frame is enabled only when it starts.
void start(Program& prog);
// Lets go of the speech engine.
void release(Program& prog);
// The announcement file of a route, <folder>/<routeFileBase>tp.csv, read aside:
// the route set reads it first and takes it only once the route is set, so a
// refused route leaves the running route's announcements as they were.
struct Pending {
    bool read = false; // false where announcements are never read
    bool ok = false;
    std::vector<TapeRecord> entries;
    QString note; // the tape frame's tooltip: the file, and why it is not used or how many entries it holds
};
Pending read(const QString& folder, const QString& routeFileBase);
// The read file becomes the tape's. A missing or bad file disables the tape
// frame without a message and leaves no announcements.
void take(Program& prog, Pending pending);
// Both at once.
void load(Program& prog, const QString& folder, const QString& routeFileBase);
// Move to the next or previous entry, play its pre-announcement sound, speak it.
void next(Program& prog);
void back(Program& prog);
void speak(long index);
void stop();
// The engine's voice adjustment dialog, owned by the console.
void adjust(Program& prog);

long currentIndex();
long entryCount();
// The entry's text, or empty for an index outside 1..entryCount().
QString entryText(long index);
// The entry's flags, or 0 for an index outside 1..entryCount().
int stepFlag(long index);
int soundFlag(long index);
// Whether the speech engine started, so announcements can be spoken.
bool isUsable();

// Where the engine comes from; tests put a recording engine in. An empty
// factory restores the real engine.
using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
void setEngineFactory(EngineFactory factory);
} // namespace AnnouncementTape
