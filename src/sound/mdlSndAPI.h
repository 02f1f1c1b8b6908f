#pragma once
// The sound channels "S1" to "S4".

namespace mdlSndAPI {
// Closes every channel; nothing plays afterwards.
void SndCloseAll();
} // namespace mdlSndAPI
