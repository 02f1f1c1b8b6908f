#pragma once
// The sound channels "S1" to "S4".
#include <QString>

namespace mdlSndAPI {
// Plays a file on a channel; wait non-zero returns after the sound and `delay` ms.
void SndPlay(const QString& fileName, const QString& channel, int wait, int delay);
// Closes every channel; nothing plays afterwards.
void SndCloseAll();
} // namespace mdlSndAPI
