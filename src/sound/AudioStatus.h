// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the program runs without sound and speech, when it does: the audio
// module or a library it needs could not be opened. The tape frame's tooltip
// shows it.
#include <QString>

namespace sound {
// Empty while sound is there (or not yet tried).
QString unavailableNote();
void setUnavailableNote(const QString& note);
} // namespace sound
