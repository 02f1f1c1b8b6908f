// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound of a video: each sound laid on a timeline at the moment it starts,
// and the timeline mixed into samples piece by piece as the video is written.
// A voice (a sound channel, the speech) sounds one thing at a time, as the
// channel's device does: a new sound on it cuts the one before, a stop cuts
// it where it stands. Times are sample frames of the mixing format
// (SoundDecode.h: stereo, 48 kHz).
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

class VideoMix {
public:
    using Sound = std::shared_ptr<const std::vector<std::int16_t>>; // interleaved stereo

    // `sound` on `voice` from frame `at` (cutting what the voice had there).
    void start(int voice, Sound sound, qint64 at);
    // The voice silent from frame `at`.
    void stop(int voice, qint64 at);
    // The frame where the voice's last sound ends (or was cut); -1 when it never sounded.
    qint64 endOf(int voice) const;
    // The frame by which every sound has ended; 0 when none ever sounded.
    qint64 endOfAll() const;

    // Frames [from, from + frames) mixed into `out` (frames × 2 samples):
    // the sum of what sounds there, held within 16 bits. A sound started
    // afterwards at a frame before `from + frames` is not in it: the caller
    // mixes only what is past, in order, and what has been mixed is let go.
    void mix(qint64 from, std::size_t frames, std::int16_t* out);
    // Forgets every sound, as if none had sounded.
    void clear();

private:
    struct Placed {
        int voice = 0;
        Sound sound;
        qint64 start = 0;
        qint64 end = 0; // exclusive; a cut moves it earlier
    };
    std::vector<Placed> placed_;
    std::vector<qint64> voiceEnds_;
};

} // namespace sound
