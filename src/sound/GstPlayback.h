// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the channels' devices (GstChannel.cpp) and the decoder of
// SoundDecode.h (GstDecode.cpp) share, so that a sound decodes exactly as a
// channel plays it: the same playbin for WAV and MP3, the same check of a
// file's kind, the same synthesizer and soundfont for MIDI. Audio module only.
#include "sound/SoundBackend.h"

#include <QString>
#include <gst/gst.h>

namespace sound {

// An open that has not prerolled after this long counts as failed.
inline constexpr GstClockTime kOpenTimeout = 5 * GST_SECOND;

// A new playbin (floating) named `name` for the file at `path`, sound only
// (no video, subtitles or visualisation; picture and video decoders turned
// down, so a picture under a sound's name never reaches one), into
// `audioSink`; null when the playback plugin is missing (`audioSink` is then
// freed).
GstElement* makeSoundPlaybin(const QString& path, const char* name, GstElement* audioSink);

// Whether the prerolled pipeline carries sound of the kind a device of `type`
// plays: for a playbin of makeSoundPlaybin, audio and, for WAV and MIDI, a
// file that was typefound as such; a synthesizer pipeline
// (`isSynthesizer`) prerolls on nothing but a standard MIDI file.
bool holdsAudioOf(GstElement* pipeline, DeviceType type, bool isSynthesizer);

// Sets up a fluiddec before it starts, on the thread that starts it: the
// channels' soundfont when installed (else fluiddec finds one on its own),
// loaded by this thread alone.
void setUpSynthesizer(GstElement* fluiddec);

// The text of the first error on the pipeline's bus (GStreamer's own
// words), the messages before it dropped; empty when there is none.
QString firstBusError(GstElement* pipeline);

// Keeps one decoder holding the soundfont for the run, so that every
// synthesizer shares its samples from FluidSynth's cache.
void holdSoundFont();

} // namespace sound
