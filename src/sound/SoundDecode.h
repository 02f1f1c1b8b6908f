// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sounds as samples instead of as playing devices: a video of a drive mixes
// every sound itself, at its time in the video, rather than playing it. Both
// functions live in the audio module (ModuleLoader.cpp passes them on) and
// give the mixing format: signed 16-bit stereo at 48 kHz, interleaved.
#include "sound/SoundBackend.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace sound {

inline constexpr int kMixRate = 48000;
inline constexpr int kMixChannels = 2;

// The whole of a sound file, decoded as a channel's device of `type` plays it
// (MIDI through the same synthesizer and soundfont as the channels). Empty,
// with the reason in *error (Japanese, for the user) when the file cannot be
// decoded as that type or the audio library is missing; a file that decodes
// to silence of no length is empty without an error.
std::vector<std::int16_t> decodeSound(const QString& path, DeviceType type, QString* error = nullptr);

// Signed 16-bit PCM of `rate` and `channels` (interleaved) converted to the
// mixing format; empty when it cannot be (no audio library, rate <= 0).
std::vector<std::int16_t> toMixFormat(const QByteArray& pcm, int rate, int channels);

} // namespace sound
