// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/VideoMix.h"

#include <algorithm>
#include <limits>

namespace sound {

namespace {
// Samples are interleaved: channel c of frame f sits at f * 2 + c.
constexpr int kChannels = 2;
}

void VideoMix::start(int voice, Sound sound, qint64 at)
{
    // Must come before the new sound is placed, or it would be cut to nothing at its own start.
    stop(voice, at);
    const qint64 frames = sound ? qint64(sound->size() / kChannels) : 0;
    if (voiceEnds_.size() <= size_t(voice))
        voiceEnds_.resize(size_t(voice) + 1, -1);
    // A null or empty sound ends at `at`, so it places nothing.
    voiceEnds_[size_t(voice)] = at + frames;
    if (frames > 0)
        placed_.push_back({voice, std::move(sound), at, at + frames});
}

void VideoMix::stop(int voice, qint64 at)
{
    // A sound over frames 100 to 500 stopped at 300 ends at 300; stopped at 50 it becomes empty,
    // not negative in length.
    for (Placed& p : placed_)
        if (p.voice == voice && p.end > at)
            p.end = std::max(p.start, at);
    if (size_t(voice) < voiceEnds_.size() && voiceEnds_[size_t(voice)] > at)
        voiceEnds_[size_t(voice)] = at;
}

qint64 VideoMix::endOf(int voice) const
{
    return size_t(voice) < voiceEnds_.size() ? voiceEnds_[size_t(voice)] : -1;
}

qint64 VideoMix::endOfAll() const
{
    qint64 end = 0;
    for (qint64 e : voiceEnds_)
        end = std::max(end, e);
    return end;
}

// Ranges must be asked for in ascending order, since sounds ending by `to` are dropped afterwards.
void VideoMix::mix(qint64 from, std::size_t frames, std::int16_t* out)
{
    const qint64 to = from + qint64(frames);
    std::vector<std::int32_t> sum(frames * kChannels, 0);
    for (const Placed& p : placed_) {
        // Without overlap a >= b, and nothing is added.
        const qint64 a = std::max(from, p.start), b = std::min(to, p.end);
        for (qint64 f = a; f < b; ++f)
            for (int c = 0; c < kChannels; ++c)
                sum[size_t((f - from) * kChannels + c)] += (*p.sound)[size_t((f - p.start) * kChannels + c)];
    }
    // Clamping waits for the full sum: 30000 + 10000 - 15000 gives 25000, not 17767.
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = std::int16_t(std::clamp<std::int32_t>(sum[i], std::numeric_limits<std::int16_t>::min(),
                                                        std::numeric_limits<std::int16_t>::max()));
    // What has been mixed to its end is not needed again.
    std::erase_if(placed_, [to](const Placed& p) { return p.end <= to; });
}

void VideoMix::clear()
{
    placed_.clear();
    voiceEnds_.clear();
}

} // namespace sound
