// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound devices of a video of a drive: channels and a speech engine that
// sound nothing but lay each sound on the video's timeline (VideoMix) at the
// video's present, and let the video's time pass for as long as a blocking
// sound lasts (platform::waitBlocking, which the video's clock answers). The
// console and the tape use them as they use the real ones.
#include "sound/SoundBackend.h"
#include "sound/SpeechEngine.h"
#include "sound/VideoMix.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace sound {

class VideoStage {
public:
    using Decoder = std::function<std::vector<std::int16_t>(const QString& path, DeviceType type, QString* error)>;
    using Synthesizer = std::function<std::vector<std::int16_t>(const QString& text)>;

    // `now`: the video's present in sample frames of the mixing format.
    // The decoder and synthesizer default to the audio module's.
    explicit VideoStage(std::function<qint64()> now, Decoder decoder = {}, Synthesizer synthesizer = {});

    VideoMix mix;
    qint64 now() const { return now_(); }

    // A sound file decoded once per content: a file changed on disk since is
    // decoded again. Null when it cannot be decoded.
    VideoMix::Sound sound(const QString& path, DeviceType type);
    // The text spoken, in the mixing format; null when it cannot be.
    VideoMix::Sound speech(const QString& text);
    // Why the last sound or speech could not be had; empty when it could.
    const QString& lastError() const { return lastError_; }

    // A channel laying its sounds on `voice` of the mix.
    std::unique_ptr<ChannelBackend> makeChannel(int voice);
    // The speech engine, on `voice`.
    std::unique_ptr<SpeechEngine> makeSpeechEngine(int voice);

private:
    std::function<qint64()> now_;
    Decoder decode_;
    Synthesizer synthesize_;
    QHash<QString, VideoMix::Sound> decoded_; // by path, type and file stamp
    QHash<QString, VideoMix::Sound> spoken_;  // by text
    QString lastError_;
};

// Sample frames of the mixing format as whole milliseconds, rounded up.
qint64 framesToMs(qint64 frames);

} // namespace sound
