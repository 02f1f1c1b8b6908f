#include "sound/SoundChannels.h"

#include "core/Platform.h"
#include "sound/SoundBackend.h"
#include "core/FileRead.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr std::array<const char*, 4> kChannels = {"S1", "S2", "S3", "S4"};

struct Channel {
    std::unique_ptr<sound::ChannelBackend> device;
    qint64 requestedNs = -1; // when the play that opened it started
};

std::array<Channel, 4>& channels()
{
    static std::array<Channel, 4> all;
    return all;
}

SoundChannels::PlayObserver& playObserver()
{
    static SoundChannels::PlayObserver observer;
    return observer;
}

QString& aliasBase()
{
    static QString base;
    return base;
}

// The devices go to NULL and are freed while the application still exists,
// not in the static destructors after it.
void closeAtExit()
{
    for (Channel& c : channels())
        if (c.device)
            c.device->close();
    sound::releaseBackend();
}

std::optional<int> indexOf(const QString& channel)
{
    // Device names never cared about case; "s1" is "S1".
    for (int i = 0; i < int(kChannels.size()); ++i)
        if (channel.compare(QLatin1String(kChannels[i]), Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

sound::ChannelBackend& device(int index)
{
    Channel& c = channels()[index];
    if (!c.device) {
        static bool hooked = false;
        if (!hooked && QCoreApplication::instance()) {
            qAddPostRoutine(closeAtExit);
            hooked = true;
        }
        c.device = sound::makeChannelBackend();
    }
    return *c.device;
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void SoundChannels::play(const QString& fileName, const QString& channel, int wait, int delay)
{
    const qint64 requested = steadyNs();
    if (playObserver())
        playObserver()(fileName, channel, wait);
    const std::optional<int> index = indexOf(channel);
    if (!index)
        return;
    // 1. Nothing to play: leave the channel alone, whatever it is playing.
    if (!fileio::isPlainFile(fileName))
        return;
    sound::ChannelBackend& dev = device(*index);
    // 2. A channel holds one file at a time.
    dev.close();
    // 3. The device type by the last three characters of the name.
    const QString ext = fileName.right(3).toUpper().trimmed();
    sound::DeviceType type;
    if (ext == QLatin1String("WAV"))
        type = sound::DeviceType::WaveAudio;
    else if (ext == QLatin1String("MP3"))
        type = sound::DeviceType::MpegVideo;
    else if (ext == QLatin1String("MID"))
        type = sound::DeviceType::Sequencer;
    else
        return;
    // 4. Open, waiting until the device is ready.
    channels()[*index].requestedNs = requested;
    if (!dev.open(fileName, type, alias(QLatin1String(kChannels[*index]))))
        return;
    if (wait != 0) {
        // 5. To the end of the sound, then the caller's pause.
        dev.play(true, true);
        platform::waitBlocking(delay);
    } else {
        // 6. Restart and return while it sounds.
        dev.stop();
        dev.play(true, false);
    }
}

void SoundChannels::closeAll()
{
    // Start-up calls this first of all: starting the audio library here keeps
    // its cost out of the first key click.
    sound::initBackend();
    for (int i = 0; i < int(kChannels.size()); ++i)
        device(i).close();
}

void SoundChannels::setPlayObserver(PlayObserver observer)
{
    playObserver() = std::move(observer);
}

void SoundChannels::setHeadless(bool on)
{
    sound::setHeadlessOutput(on);
}

bool SoundChannels::isHeadless()
{
    return sound::headlessOutput();
}

void SoundChannels::setAliasBase(const QString& base)
{
    aliasBase() = base;
}

QString SoundChannels::alias(const QString& channel)
{
    QString base = aliasBase();
    if (base.isEmpty() && QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return base + channel;
}

SoundChannels::ChannelInfo SoundChannels::channelInfo(const QString& channel)
{
    ChannelInfo info;
    const std::optional<int> index = indexOf(channel);
    if (!index || !channels()[*index].device)
        return info;
    const Channel& c = channels()[*index];
    switch (c.device->state()) {
    case sound::ChannelState::Closed: info.state = ChannelState::Closed; break;
    case sound::ChannelState::Open: info.state = ChannelState::Open; break;
    case sound::ChannelState::Playing: info.state = ChannelState::Playing; break;
    }
    info.fileName = c.device->fileName();
    info.pipelineName = c.device->deviceName();
    const qint64 at = c.device->playingSinceNs();
    if (at >= 0 && c.requestedNs >= 0 && at >= c.requestedNs)
        info.msToPlaying = double(at - c.requestedNs) / 1e6;
    info.peak = c.device->peakLevel();
    return info;
}
