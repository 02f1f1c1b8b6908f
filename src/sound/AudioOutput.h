// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the sound of the channels and of the speech goes, chosen by us from
// what this machine has, without probing anything that would talk back:
// GStreamer's autoaudiosink tries every sink in turn (OpenAL prints its
// failure on stderr, a PulseAudio client without a server leaves a pulse-*
// folder in the temporary folder), so it is not used.
//
// The choice, in order: the desktop's sound server when one runs (its socket
// exists), ALSA when the kernel has a playback device, otherwise a silent sink
// that keeps real time, so plays take as long as their sounds everywhere.
#include <QString>

typedef struct _GstElement GstElement;

namespace sound {

enum class OutputSink {
    PulseAudio, // pulsesink: PulseAudio, or PipeWire's PulseAudio server
    PipeWire,   // pipewiresink: a PipeWire server without its PulseAudio side
    Alsa,       // alsasink on the default device
    Silent,     // fakesink sync=true
};

// What exists on this machine, as far as the choice is concerned.
struct OutputFacts {
    bool pulseServer = false;    // $PULSE_SERVER is set, or $XDG_RUNTIME_DIR/pulse/native exists
    bool pipeWireServer = false; // $XDG_RUNTIME_DIR/pipewire-0 exists
    bool alsaPlayback = false;   // a /dev/snd/pcmC*D*p, or a playback line in /proc/asound/pcm
    // The GStreamer plugins that are installed.
    bool pulseSink = false;
    bool pipeWireSink = false;
    bool alsaSink = false;
};

OutputSink chooseOutput(const OutputFacts& facts);

// The places the facts are read from.
struct OutputPlaces {
    QString runtimeDir;    // $XDG_RUNTIME_DIR; empty: none
    QString pulseServer;   // $PULSE_SERVER; empty: none
    QString devSnd = QStringLiteral("/dev/snd");
    QString asoundPcm = QStringLiteral("/proc/asound/pcm");
    static OutputPlaces current(); // from the environment
};

// Looks at the places (existence only; nothing is opened but the pcm list) and
// at the plugin registry, starting GStreamer if needed.
OutputFacts observeOutput(const OutputPlaces& places = OutputPlaces::current());

// Whether GStreamer (started) has an element of that name installed.
bool hasElement(const char* name);

// A new (floating) sink element for `sink`; never null while GStreamer's core
// elements are installed.
GstElement* makeOutputSink(OutputSink sink);
// The sink chooseOutput(observeOutput()) names, made.
GstElement* makeOutputSink();

} // namespace sound
