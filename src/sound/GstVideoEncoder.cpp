// SPDX-License-Identifier: GPL-3.0-or-later
// The WebM writer of VideoEncoder.h: two appsrc elements (pictures, sound)
// into vp9enc/vp8enc and opusenc, webmmux, and a filesink on a temporary
// file beside the one asked for, renamed once the muxer has written its end.
//
// appsrc is driven through its properties and action signals, so the module
// needs no more than the GStreamer core library.
#include "sound/SoundBackend.h"
#include "sound/VideoEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>
#include <gst/gst.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The pictures waiting before the encoder: a few frames, so that a slow
// encoder holds the caller back instead of piling the drive up in memory.
constexpr int kQueuedFrames = 4;

// Returns a floating element, or null when the factory is absent. Only the first absent factory is
// named in *missing, so start() can create its whole list and test once.
GstElement* make(const char* factory, const char* name, QString* missing)
{
    GstElement* e = gst_element_factory_make(factory, name);
    if (!e && missing->isEmpty())
        *missing = QString::fromLatin1(factory);
    return e;
}

// One film at a time: start() builds the pipeline on a temporary file, addFrame() and addAudio()
// push buffers whose times come from running counters, and finish() drains the pipeline and
// renames the file. The failure paths stop the pipeline and delete the temporary file. Encoding
// runs on GStreamer's threads, so an error shows up later, on the bus, where failed() polls for
// it.
class GstVideoEncoder final : public sound::VideoEncoder {
public:
    // A writer destroyed before finish() leaves no temporary file; after a successful finish()
    // there is nothing left to stop or delete.
    ~GstVideoEncoder() override { abandon(); }

    bool start(const QString& path, const sound::VideoFormat& format, QString* error) override
    {
        // Dropping an unfinished film comes before the checks, so a refused start leaves no
        // pipeline and addFrame() then returns false.
        abandon();
        format_ = format;
        if (format.alpha) {
            // webmmux of this GStreamer writes no alpha channel (BlockAdditions).
            *error = QStringLiteral("透過付きの動画（--alpha）はこの GStreamer では書けません");
            return false;
        }
        // fps and sampleRate later divide in the timestamps, so neither may be zero.
        if (format.width < 16 || format.height < 16 || format.fps < 1 || format.sampleRate < 8000 ||
            format.channels < 1 || format.channels > 2) {
            *error = QStringLiteral("動画の大きさか速さが正しくありません");
            return false;
        }
        sound::initBackend();

        // Made absolute now, as finish() uses it much later and the working directory may have
        // changed by then.
        final_ = QFileInfo(path).absoluteFilePath();
        // In the target's own directory, so that the rename stays within one file system. For
        // film.webm the name is .film.webm. and six characters filled in by Qt.
        QTemporaryFile temp(QFileInfo(final_).absolutePath() + QStringLiteral("/.") + QFileInfo(final_).fileName() +
                            QStringLiteral(".XXXXXX"));
        // The QTemporaryFile object ends with this function, while filesink opens the file again
        // by its name; deleting it is left to discard().
        temp.setAutoRemove(false);
        if (!temp.open()) {
            *error = QStringLiteral("%1 に書き込めません（%2）")
                         .arg(QDir::toNativeSeparators(QFileInfo(final_).absolutePath()), temp.errorString());
            return false;
        }
        temp_ = temp.fileName();
        temp.close();

        QString missing;
        pipeline_ = gst_pipeline_new("video-writer");
        video_ = make("appsrc", "pictures", &missing);
        GstElement* vconvert = make("videoconvert", nullptr, &missing);
        GstElement* venc = make(format.vp8 ? "vp8enc" : "vp9enc", nullptr, &missing);
        GstElement* vqueue = make("queue", nullptr, &missing);
        audio_ = make("appsrc", "sound", &missing);
        GstElement* aconvert = make("audioconvert", nullptr, &missing);
        GstElement* aresample = make("audioresample", nullptr, &missing);
        GstElement* aenc = make("opusenc", nullptr, &missing);
        GstElement* aqueue = make("queue", nullptr, &missing);
        GstElement* mux = make("webmmux", nullptr, &missing);
        GstElement* sink = make("filesink", nullptr, &missing);
        GstElement* all[] = {video_, vconvert, venc, vqueue, audio_, aconvert, aresample, aenc, aqueue, mux, sink};
        if (!missing.isEmpty()) {
            // The elements are not in the pipeline yet, so releasing it would not free them: each
            // floating reference is taken over and then dropped.
            for (GstElement* e : all)
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            // Both may point at elements just freed.
            video_ = audio_ = nullptr;
            gst_object_unref(pipeline_);
            pipeline_ = nullptr;
            discard();
            *error = QStringLiteral("GStreamer の要素 %1 がありません（動画の書き出しに要ります）").arg(missing);
            return false;
        }
        // The bin takes over the floating references; video_ and audio_ stay as borrowed pointers,
        // valid only as long as pipeline_.
        for (GstElement* e : all)
            gst_bin_add(GST_BIN(pipeline_), e);

        GstCaps* vcaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                             format.width, "height", G_TYPE_INT, format.height, "framerate",
                                             GST_TYPE_FRACTION, format.fps, 1, "pixel-aspect-ratio",
                                             GST_TYPE_FRACTION, 1, 1, nullptr);
        const guint64 frameBytes = guint64(format.width) * guint64(format.height) * 4;
        // With "block" set, a push waits while the queue is full. At 640 x 480 a picture is
        // 1,228,800 bytes, so the limit is 4,915,200.
        g_object_set(video_, "caps", vcaps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes",
                     frameBytes * kQueuedFrames, nullptr);
        gst_caps_unref(vcaps);
        GstCaps* acaps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                             G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, format.sampleRate,
                                             "channels", G_TYPE_INT, format.channels, nullptr);
        // The sound never holds the caller back: it is small, and the muxer
        // waits for it while the pictures' queue is full.
        g_object_set(audio_, "caps", acaps, "format", GST_FORMAT_TIME, "block", FALSE, "max-bytes", guint64(0),
                     nullptr);
        gst_caps_unref(acaps);

        // Constant quality: the panel's few flat colours and sharp dots stay
        // clean; realtime speed, on every core.
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        gst_util_set_object_arg(G_OBJECT(venc), "end-usage", "cq");
        // g_object_set reads each value by its property's type, so the 64-bit deadline needs the
        // gint64; a plain int would be misread.
        g_object_set(venc, "cq-level", 10, "target-bitrate", 8000000, "deadline", gint64(1), "cpu-used", 8,
                     "threads", std::min(cores, 16), nullptr);
        // Only vp9enc has this property.
        if (!format.vp8)
            g_object_set(venc, "row-mt", TRUE, nullptr);
        g_object_set(aenc, "bitrate", 128000, nullptr);
        // The queues only part the two branches' threads before the muxer.
        for (GstElement* q : {vqueue, aqueue})
            g_object_set(q, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
        g_object_set(sink, "location", QFile::encodeName(temp_).constData(), nullptr);

        if (!gst_element_link_many(video_, vconvert, venc, vqueue, mux, nullptr) ||
            !gst_element_link_many(audio_, aconvert, aresample, aenc, aqueue, mux, nullptr) ||
            !gst_element_link(mux, sink)) {
            *error = QStringLiteral("動画の書き出しの GStreamer の要素をつなげません");
            abandon();
            return false;
        }
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            *error = busError();
            if (error->isEmpty())
                *error = QStringLiteral("動画の書き出しを始められません");
            abandon();
            return false;
        }
        // Times start from zero for each film, and an error kept from an earlier one would make
        // failed() refuse the first picture.
        frames_ = 0;
        samples_ = 0;
        error_.clear();
        return true;
    }

    bool addFrame(const QImage& frame) override
    {
        if (!pipeline_ || failed())
            return false;
        // The caps fixed the size at start(), so a picture of another size is stretched to it,
        // without smoothing.
        QImage picture = frame.size() == QSize(format_.width, format_.height)
                             ? frame
                             : frame.scaled(format_.width, format_.height, Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
        // RGB32 in memory is B, G, R, x on this machine's byte order: BGRx.
        picture = std::move(picture).convertToFormat(QImage::Format_RGB32);
        const gsize rowBytes = gsize(format_.width) * 4;
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, rowBytes * gsize(format_.height), nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int y = 0; y < format_.height; ++y)
            std::memcpy(map.data + rowBytes * gsize(y), picture.constScanLine(y), rowBytes);
        gst_buffer_unmap(buffer, &map);
        // Worked out from the picture's number, not added up, so rounding never accumulates. At 30
        // fps the pictures start at 0, 33,333,333, 66,666,666 and 100,000,000 ns; each duration is
        // the gap to the next start, so the third lasts 33,333,334.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(frames_, GST_SECOND, guint64(format_.fps));
        GST_BUFFER_DURATION(buffer) =
            gst_util_uint64_scale(frames_ + 1, GST_SECOND, guint64(format_.fps)) - GST_BUFFER_PTS(buffer);
        ++frames_;
        return push(video_, buffer);
    }

    bool addAudio(const std::int16_t* samples, std::size_t frames) override
    {
        if (!pipeline_ || failed())
            return false;
        if (frames == 0)
            return true;
        // A frame here is one sample for each channel: 480 stereo frames are 1,920 bytes.
        const gsize bytes = gsize(frames) * gsize(format_.channels) * sizeof(std::int16_t);
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
        gst_buffer_fill(buffer, 0, samples, bytes);
        // The position follows from the frames already given: at 48,000 Hz, a block after the
        // first 480 starts at 10 ms.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(samples_, GST_SECOND, guint64(format_.sampleRate));
        samples_ += frames;
        GST_BUFFER_DURATION(buffer) =
            gst_util_uint64_scale(samples_, GST_SECOND, guint64(format_.sampleRate)) - GST_BUFFER_PTS(buffer);
        return push(audio_, buffer);
    }

    bool finish(QString* error) override
    {
        if (!pipeline_) {
            *error = QStringLiteral("動画の書き出しが始まっていません");
            return false;
        }
        if (frames_ == 0) {
            *error = QStringLiteral("動画に絵が一つもありません");
            abandon();
            return false;
        }
        GstFlowReturn flow;
        // Both sources must end, since the muxer completes the file only when its two inputs have.
        g_signal_emit_by_name(video_, "end-of-stream", &flow);
        g_signal_emit_by_name(audio_, "end-of-stream", &flow);
        GstBus* bus = gst_element_get_bus(pipeline_);
        // Waits without a limit, as the encoder may still have queued pictures to work through.
        GstMessage* m = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gst_object_unref(bus);
        // An error failed() has already taken off the bus survives only in error_, and goes before
        // a later one.
        QString why = error_;
        if (why.isEmpty() && m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR)
            why = errorText(m);
        if (m)
            gst_message_unref(m);
        // Stopping closes filesink's file, so this comes before the rename or the removal.
        stopPipeline();
        // On POSIX the rename replaces an existing file in one step; until then the old one stays
        // whole.
        if (why.isEmpty() && std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(final_).constData()) != 0)
            why = QStringLiteral("%1 を作れません（%2）")
                      .arg(QDir::toNativeSeparators(final_), QString::fromLocal8Bit(std::strerror(errno)));
        if (!why.isEmpty()) {
            *error = why;
            discard();
            return false;
        }
        // The file now has its final name, so discard() must have nothing to delete.
        temp_.clear();
        return true;
    }

    void abandon() override
    {
        // In this order, so that filesink has let go of the file before it is removed.
        stopPipeline();
        discard();
    }

private:
    bool push(GstElement* source, GstBuffer* buffer)
    {
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(source, "push-buffer", buffer, &flow);
        // The action signal leaves the caller's reference alone; appsrc holds its own.
        gst_buffer_unref(buffer);
        return flow == GST_FLOW_OK && !failed();
    }

    // Whether an element has posted an error; its text is kept for finish().
    bool failed()
    {
        // Reading the bus removes the message, so the first text is kept and the writer stays
        // failed until the next start().
        if (error_.isEmpty())
            error_ = busError();
        return !error_.isEmpty();
    }

    static QString errorText(GstMessage* m)
    {
        GError* e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        const QString text = QStringLiteral("動画を書き出せません（%1）")
                                 .arg(e ? QString::fromUtf8(e->message) : QStringLiteral("GStreamer"));
        if (e)
            g_error_free(e);
        return text;
    }

    // The first error on the bus; the messages before it are of no use here.
    QString busError()
    {
        // Needs a pipeline: addFrame() and addAudio() test pipeline_ before they get here. The pop
        // does not wait.
        GstBus* bus = gst_element_get_bus(pipeline_);
        GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (!m)
            return {};
        const QString text = errorText(m);
        gst_message_unref(m);
        return text;
    }

    void stopPipeline()
    {
        if (!pipeline_)
            return;
        // Going to NULL ends the streaming threads, which must happen before the last reference is
        // dropped.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = video_ = audio_ = nullptr;
    }

    void discard()
    {
        if (!temp_.isEmpty())
            QFile::remove(temp_);
        temp_.clear();
    }

    sound::VideoFormat format_;
    QString final_;
    // Empty when there is no temporary file to delete.
    QString temp_;
    GstElement* pipeline_ = nullptr;
    GstElement* video_ = nullptr;
    GstElement* audio_ = nullptr;
    guint64 frames_ = 0;
    // Counts sound frames, not the single samples of each channel.
    guint64 samples_ = 0;
    QString error_;
};

} // namespace

// The new writer is idle: addFrame() and addAudio() return false until start() succeeds.
std::unique_ptr<sound::VideoEncoder> sound::createVideoEncoder()
{
    return std::make_unique<GstVideoEncoder>();
}
