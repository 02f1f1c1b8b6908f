// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/SoundChannels.h"

#include "platform/Platform.h"
#include "sound/SoundBackend.h"
#include "formats/FileRead.h"
#include "formats/WindowsPath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace {

// What identifies the content of a file on disk: a file rewritten, replaced or
// touched since reads differently.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    static FileStamp of(const QString& path)
    {
        FileStamp f;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return f;
        f.device = st.st_dev;
        f.inode = st.st_ino;
        f.size = st.st_size;
        f.modified = st.st_mtim;
        return f;
    }
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

struct ChannelSlot {
    std::unique_ptr<sound::ChannelBackend> device;
    qint64 requestedNs = -1; // when the last play started
    // What the device was opened with.
    QString path; // absolute
    sound::DeviceType type = sound::DeviceType::WaveAudio;
    FileStamp stamp;
};

std::array<ChannelSlot, std::size(SoundChannels::kAllChannels)>& channels()
{
    static std::array<ChannelSlot, std::size(SoundChannels::kAllChannels)> all;
    return all;
}

SoundChannels::PlayObserver& playObserver()
{
    static SoundChannels::PlayObserver observer;
    return observer;
}

SoundChannels::DeviceFactory& deviceFactory()
{
    static SoundChannels::DeviceFactory factory;
    return factory;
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
    for (ChannelSlot& c : channels())
        c.device.reset();
    sound::releaseBackend();
}

sound::ChannelBackend& device(int index)
{
    ChannelSlot& c = channels()[index];
    if (!c.device) {
        static bool hooked = false;
        if (!hooked && QCoreApplication::instance()) {
            qAddPostRoutine(closeAtExit);
            hooked = true;
        }
        c.device = deviceFactory() ? deviceFactory()(SoundChannels::kAllChannels[index]) : sound::makeChannelBackend();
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

QString SoundChannels::channelName(Channel channel)
{
    return QStringLiteral("S%1").arg(int(channel) + 1);
}

void SoundChannels::play(const QString& fileName, Channel channel, bool wait, int delay)
{
    const qint64 requested = steadyNs();
    if (playObserver())
        playObserver()(fileName, channel, wait);
    const int index = int(channel);
    // 1. Nothing to play: leave the channel alone, whatever it is playing.
    // Names are matched as on Windows; one that could be several files plays
    // nothing, silently like any other sound that cannot play.
    const winpath::Resolved where = winpath::resolve(fileName);
    if (!where.found() || !fileio::isPlainFile(where.path))
        return;
    const QString& file = where.path;
    ChannelSlot& c = channels()[index];
    sound::ChannelBackend& dev = device(index);
    // 3. The device type by the last three characters of the name.
    const QString ext = file.right(3).toUpper().trimmed();
    std::optional<sound::DeviceType> type;
    if (ext == QLatin1String("WAV"))
        type = sound::DeviceType::WaveAudio;
    else if (ext == QLatin1String("MP3"))
        type = sound::DeviceType::MpegVideo;
    else if (ext == QLatin1String("MID"))
        type = sound::DeviceType::Sequencer;
    c.requestedNs = requested;
    // 2. A channel holds one file at a time. The file it already holds, as it
    // stands on disk, is not opened again: its pipeline, prerolled, with the
    // MIDI synthesizer and soundfont loaded, is rewound by the play below.
    const QString path = QFileInfo(file).absoluteFilePath();
    const FileStamp stamp = FileStamp::of(path);
    const bool held = type && dev.canReplay() && c.path == path && c.type == *type && c.stamp == stamp;
    if (!held) {
        dev.close();
        if (!type)
            return;
        // 4. Open, waiting until the device is ready.
        if (!dev.open(file, *type, alias(channel)))
            return;
        c.path = path;
        c.type = *type;
        c.stamp = stamp;
    }
    if (wait) {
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
    // Start-up and shutdown: nothing is kept, the MIDI synthesizers included.
    for (const Channel channel : kAllChannels)
        device(int(channel)).release();
}

void SoundChannels::startBackend()
{
    sound::initBackend();
}

void SoundChannels::setPlayObserver(PlayObserver observer)
{
    playObserver() = std::move(observer);
}

void SoundChannels::setDeviceFactory(DeviceFactory factory)
{
    for (ChannelSlot& c : channels()) {
        if (c.device)
            c.device->release();
        c = ChannelSlot{};
    }
    deviceFactory() = std::move(factory);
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

QString SoundChannels::alias(Channel channel)
{
    QString base = aliasBase();
    if (base.isEmpty() && QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return base + channelName(channel);
}

SoundChannels::ChannelInfo SoundChannels::channelInfo(Channel channel)
{
    ChannelInfo info;
    const ChannelSlot& c = channels()[int(channel)];
    if (!c.device)
        return info;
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
