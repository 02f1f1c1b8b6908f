// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a WebM video: pictures at a fixed frame rate and the sound beside
// them, VP9 (or VP8) and Opus through GStreamer's encoders. The file appears
// under its name only once it is complete: until then it is written under a
// temporary name in the same folder, removed if the encoding fails or is
// abandoned.
#include <QString>

#include <cstdint>
#include <memory>

class QImage;

namespace sound {

struct VideoFormat {
    int width = 0;
    int height = 0;
    int fps = 30;
    // Keeps the pictures' transparency (VP8/VP9 alpha). Refused by start()
    // for now: webmmux of GStreamer 1.22 writes no alpha channel.
    bool alpha = false;
    bool vp8 = false; // VP8 instead of VP9
    // The sound: signed 16-bit samples, interleaved.
    int sampleRate = 48000;
    int channels = 2;
};

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default; // abandons an encoding not finished

    // Starts writing `path`. False with the reason in *error (Japanese, for
    // the user) when the encoders are missing or the folder cannot be written.
    virtual bool start(const QString& path, const VideoFormat& format, QString* error) = 0;
    // The next frame, shown for 1/fps s; of the format's size (another size
    // is scaled). Waits while the encoder is behind. False once the encoding
    // has failed.
    virtual bool addFrame(const QImage& frame) = 0;
    // The next `frames` sample frames of the sound (frames × channels
    // samples). The caller keeps the sound about level with the pictures: the
    // muxer takes both in time order.
    virtual bool addAudio(const std::int16_t* samples, std::size_t frames) = 0;
    // Ends both streams, waits for the file to be complete and gives it its
    // name. False with the reason in *error; the temporary file is removed.
    virtual bool finish(QString* error) = 0;
    // Stops at once and removes the temporary file (Ctrl+C).
    virtual void abandon() = 0;
};

// An encoder on the process's audio library; null in the program when its
// audio module could not be opened (ModuleLoader.cpp).
std::unique_ptr<VideoEncoder> createVideoEncoder();

} // namespace sound
