// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the sound channels need from an audio library: one device per channel
// that opens one file, plays it from the start (blocking or not), stops and closes.
#include <QString>
#include <QtGlobal>
#include <memory>

namespace sound {

// The kind of device a file is opened as; chosen by the caller from the file's
// extension, and the file's content must be of that kind.
enum class DeviceType {
    WaveAudio, // RIFF WAVE
    MpegVideo, // MP3 (and whatever else decodes to audio)
    Sequencer, // standard MIDI file
};

enum class ChannelState { Closed, Open, Playing };

class ChannelBackend {
public:
    virtual ~ChannelBackend() = default;

    // Opens `path` as a device of `type` under the name `alias`, closing whatever
    // was open. Returns once the device is ready to sound (or could not be made
    // so): false when the file cannot be decoded as that type, or after a few
    // seconds without getting ready. A failed open leaves the channel closed.
    virtual bool open(const QString& path, DeviceType type, const QString& alias) = 0;
    // Starts the sound; `fromStart` rewinds it first (a prerolled pipeline is
    // sought back to its first sample). A blocking play returns
    // when the sound has ended (or stalled, or the channel was closed or played
    // again meanwhile,
    // or at the latest as WaitLimits say);
    // while it waits the windows paint and timers run, and the user's input is
    // held back until it returns.
    virtual void play(bool fromStart, bool blocking) = 0;
    // Halts the sound where it is; the channel stays open.
    virtual void stop() = 0;
    // Closes the file. A channel that has played MIDI keeps its synthesizer,
    // soundfont loaded, for its next MIDI file.
    virtual void close() = 0;
    // Closes the file and frees what the channel keeps between files.
    virtual void release() = 0;

    // Whether the device can play its file again as it stands: open, and no
    // error since it was opened.
    virtual bool canReplay() const = 0;

    virtual ChannelState state() = 0;
    // The file the channel holds; empty while closed.
    virtual QString fileName() const = 0;
    // The name the device was opened under; empty while closed.
    virtual QString deviceName() const = 0;
    // When the last play reached the playing state, in nanoseconds of
    // std::chrono::steady_clock; -1 until it does.
    virtual qint64 playingSinceNs() const = 0;
    // The loudest sample that has reached the headless output since the open,
    // 0 to 1; always 0 on the desktop's output and while closed.
    virtual double peakLevel() const = 0;
};

// A channel on the process's audio library (GStreamer).
std::unique_ptr<ChannelBackend> makeChannelBackend();

// Starts the audio library if it is not started yet; cheap afterwards.
void initBackend();
// Frees what the channels share between plays (the MIDI soundfont's samples);
// call once every channel is released. A later play takes it up again.
void releaseBackend();

// Where the sound goes: this machine's output (AudioOutput.h), or (headless) a
// sink that keeps real time without any sound card and listens to the samples.
// Applies to devices opened and speech started afterwards.
void setHeadlessOutput(bool on);
void setAutomaticOutput(); // headless exactly when Qt runs on the offscreen or minimal platform
bool headlessOutput();

// The channel pipelines that exist now: the one that holds each open channel's
// file, and each channel's MIDI pipeline, kept from its first MIDI file until
// the channel is released, also while the channel is closed or plays a WAV or
// MP3 file; a closed channel's other pipeline is freed.
int livePipelines();
// The channel pipelines built since the process started; a MIDI file played on
// a channel that already has its MIDI pipeline builds none.
int pipelinesBuilt();

// A blocking play returns at the end of its sound, when the sound stalls, when
// its channel is closed or reused, or at the latest after
//   the sound's own length + overrunMs, when the length is known,
//   longestMs in any case (a length that is unknown, or absurd, as a corrupt
//   MIDI file reports).
struct WaitLimits {
    qint64 overrunMs = 5000;
    qint64 longestMs = 3 * 60 * 1000;
};
void setWaitLimits(const WaitLimits& limits); // tests shorten them
WaitLimits waitLimits();

} // namespace sound
