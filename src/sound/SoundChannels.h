// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound channels S1 to S4: each plays one sound file (WAV, MP3 or MIDI)
// at a time on its own device, so sounds on different channels overlap.
//
// A channel's device is named after the executable without its extension
// followed by the channel ("tabrinoS1"); the channel stays open after its
// sound ends, until the next play on it or closeAll.
//
// Output: the desktop's sound server, or ALSA, or a silent sink that keeps
// real time, whichever this machine has (sound/AudioOutput.h), except when the
// program runs on Qt's offscreen (or minimal) platform, where the sound goes to
// a real-time sink that also listens to the samples, so headless runs and
// tests play the same pipelines at the same pace. setHeadless() makes the
// choice explicit, for the speech engine too.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace sound {
class ChannelBackend;
}

namespace SoundChannels {

enum class Channel { S1, S2, S3, S4 };
inline constexpr Channel kAllChannels[] = {Channel::S1, Channel::S2, Channel::S3, Channel::S4};
// "S1" to "S4": the end of the channel's device name.
QString channelName(Channel channel);

// Plays fileName on channel.
// An empty name, or one that names no existing plain file (no wildcards; the
// name is matched as on Windows, core/WindowsPath.h: any letter case, "\"
// between folders; one that could be several files names none), returns at
// once and leaves the channel as it was, sound and all.
// Otherwise the channel is closed, then opened as the device the last three
// characters of the name call for (WAV, MP3, MID, in any case); any other
// extension, or a file that device cannot decode, leaves the channel closed.
// A channel asked for the file it already holds, unchanged on disk since it was
// opened (same file, size and modification time), keeps its device and only
// rewinds it, which is what makes a repeated key click cheap. A MIDI file is
// played by a synthesizer the channel keeps, soundfont loaded, from its first
// MIDI file until closeAll, so a channel whose MIDI file changes (the key click
// and the route-set sound share S1) does not load the soundfont again.
// wait plays to the end of the sound and then sleeps `delay` ms
// (platform::waitBlocking); meanwhile the windows paint and timers run, and the
// user's input is handled afterwards. The wait for the end is bounded (see
// sound::WaitLimits): a sound that plays on past the bound goes on sounding.
// No wait restarts the sound from its beginning and returns at once.
// Nothing is ever reported.
void play(const QString& fileName, Channel channel, bool wait, int delay);

// Closes S1, S2, S3 and S4, in this order, and frees what they keep
// between files (their MIDI synthesizers).
void closeAll();

// Starts the audio library and loads what a play needs, so the first sound
// does not wait for them; start-up calls it once the windows show. A play
// before it starts the library itself.
void startBackend();

// --- Output choice and observation (the console does not need these) ---

// Called at the start of every play, whatever its name, with its file,
// channel and wait, before anything is checked or played; the call then goes
// on as usual. An empty observer (the default) is none.
using PlayObserver = std::function<void(const QString& fileName, Channel channel, bool wait)>;
void setPlayObserver(PlayObserver observer);

// Where the channels' devices come from: from now on each channel makes its
// device through `factory` (every device made before is released and let
// go); an empty factory is the audio library's. A video of a drive hands in
// devices that play into the video.
using DeviceFactory = std::function<std::unique_ptr<sound::ChannelBackend>(Channel channel)>;
void setDeviceFactory(DeviceFactory factory);

// true: every channel opened afterwards, and the speech, plays into a
// real-time sink without a sound card; false: into this machine's output.
void setHeadless(bool on);
bool isHeadless();

// The start of the device names; empty (the default) means the executable's
// file name without extension.
void setAliasBase(const QString& base);
// The device name of a channel: the alias base followed by the channel name.
QString alias(Channel channel);

enum class ChannelState { Closed, Open, Playing };

struct ChannelInfo {
    ChannelState state = ChannelState::Closed;
    QString fileName;     // the file the channel holds; empty while closed
    QString pipelineName; // the name of the channel's device; empty while closed
    // From the start of the last play on the channel to its sound starting
    // (the device reaching its playing state), in ms; -1 until then.
    double msToPlaying = -1;
    // The loudest sample of the channel's sound heard so far, 0 to 1; only
    // the headless output listens, the desktop's output reads 0.
    double peak = 0;
};
// What a channel is doing now.
ChannelInfo channelInfo(Channel channel);

} // namespace SoundChannels
