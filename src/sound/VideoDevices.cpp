// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/VideoDevices.h"

#include "platform/Platform.h"
#include "sound/SoundDecode.h"

#include <QDateTime>
#include <QFileInfo>

namespace sound {

qint64 framesToMs(qint64 frames)
{
    return (frames * 1000 + kMixRate - 1) / kMixRate;
}

namespace {

// A channel's device that plays into the video: its sound starts on the
// timeline at the video's present; a blocking play lets the video's time run
// to the sound's end, as a real device's blocking play waits for it.
class VideoChannel final : public ChannelBackend {
public:
    VideoChannel(VideoStage& stage, int voice) : stage_(stage), voice_(voice) {}

    bool open(const QString& path, DeviceType type, const QString& alias) override
    {
        close();
        sound_ = stage_.sound(path, type);
        if (!sound_)
            return false;
        path_ = path;
        alias_ = alias;
        return true;
    }
    void play(bool /*fromStart: every play here starts from the beginning*/, bool blocking) override
    {
        if (!sound_)
            return;
        stage_.mix.start(voice_, sound_, stage_.now());
        if (blocking) {
            const qint64 length = framesToMs(qint64(sound_->size() / kMixChannels));
            platform::waitBlocking(int(std::min(length, WaitLimits{}.longestMs)));
        }
    }
    void stop() override { stage_.mix.stop(voice_, stage_.now()); }
    void close() override
    {
        stop();
        sound_.reset();
        path_.clear();
        alias_.clear();
    }
    void release() override { close(); }
    bool canReplay() const override { return bool(sound_); }
    ChannelState state() override
    {
        if (!sound_)
            return ChannelState::Closed;
        return stage_.mix.endOf(voice_) > stage_.now() ? ChannelState::Playing : ChannelState::Open;
    }
    QString fileName() const override { return path_; }
    QString deviceName() const override { return alias_; }
    qint64 playingSinceNs() const override { return -1; }
    double peakLevel() const override { return 0; }

private:
    VideoStage& stage_;
    const int voice_;
    VideoMix::Sound sound_;
    QString path_, alias_;
};

// The speech into the video: each text spoken at once into samples, laid on
// the timeline at the present; speaking while the last text still sounds cuts it.
class VideoSpeech final : public SpeechEngine {
public:
    VideoSpeech(VideoStage& stage, int voice) : stage_(stage), voice_(voice) {}

    void speak(const QString& text) override
    {
        failed_ = false;
        VideoMix::Sound spoken = stage_.speech(text);
        if (!spoken) {
            failed_ = true;
            return;
        }
        stage_.mix.start(voice_, std::move(spoken), stage_.now());
    }
    void stop() override
    {
        failed_ = false;
        stage_.mix.stop(voice_, stage_.now());
    }
    int status() const override
    {
        if (failed_)
            return -1;
        return stage_.mix.endOf(voice_) > stage_.now() ? 1 : 0;
    }
    // Nobody adjusts a voice in a video: the voice of the settings speaks.
    void adjust(QWidget*, const QString&) override {}

private:
    VideoStage& stage_;
    const int voice_;
    bool failed_ = false;
};

} // namespace

VideoStage::VideoStage(std::function<qint64()> now, Decoder decoder, Synthesizer synthesizer)
    : now_(std::move(now)), decode_(std::move(decoder)), synthesize_(std::move(synthesizer))
{
    if (!decode_)
        decode_ = [](const QString& path, DeviceType type, QString* error) { return decodeSound(path, type, error); };
    if (!synthesize_)
        synthesize_ = [](const QString& text) {
            int rate = 0;
            const QByteArray pcm = speech::synthesize(text, &rate);
            return pcm.isEmpty() ? std::vector<std::int16_t>{} : toMixFormat(pcm, rate, 1);
        };
}

VideoMix::Sound VideoStage::sound(const QString& path, DeviceType type)
{
    const QFileInfo file(path);
    const QString key = QStringLiteral("%1\n%2\n%3\n%4")
                            .arg(file.absoluteFilePath())
                            .arg(int(type))
                            .arg(file.size())
                            .arg(file.lastModified().toMSecsSinceEpoch());
    lastError_.clear();
    if (const auto found = decoded_.constFind(key); found != decoded_.cend())
        return *found;
    std::vector<std::int16_t> samples = decode_(path, type, &lastError_);
    VideoMix::Sound decoded;
    if (!samples.empty())
        decoded = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    else if (lastError_.isEmpty())
        // A sound of no length opens and plays nothing, as on a device.
        decoded = std::make_shared<const std::vector<std::int16_t>>();
    decoded_.insert(key, decoded);
    return decoded;
}

VideoMix::Sound VideoStage::speech(const QString& text)
{
    lastError_.clear();
    if (const auto found = spoken_.constFind(text); found != spoken_.cend())
        return *found;
    std::vector<std::int16_t> samples = synthesize_(text);
    VideoMix::Sound spoken;
    if (samples.empty())
        lastError_ = QStringLiteral("音声合成できません: %1").arg(text);
    else
        spoken = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    spoken_.insert(text, spoken);
    return spoken;
}

std::unique_ptr<ChannelBackend> VideoStage::makeChannel(int voice)
{
    return std::make_unique<VideoChannel>(*this, voice);
}

std::unique_ptr<SpeechEngine> VideoStage::makeSpeechEngine(int voice)
{
    return std::make_unique<VideoSpeech>(*this, voice);
}

} // namespace sound
