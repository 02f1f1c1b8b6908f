// SPDX-License-Identifier: GPL-3.0-or-later
// The WebM writer, read back by a real GStreamer decoder (uridecodebin into
// appsinks): its length, its pictures and its sound, and the file it leaves
// behind when it fails or is abandoned.
#include "sound/VideoEncoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 120;
// The caps string in decode() spells out the same 48000. The two must agree, because onSample
// turns timestamps into sample positions with this constant.
constexpr int kRate = 48000;

struct DecodedFrame {
    GstClockTime pts;
    QImage image;
};

// What a decoder reads from a file: every picture and the sound as mono.
struct Decoded {
    // In order of arrival. frameAt relies on timestamps rising through the list.
    std::vector<DecodedFrame> frames;
    GstClockTime videoEnd = 0; // the last picture's end
    std::vector<float> sound;  // mono, kRate a second, from 0
    QString error;

    // The picture showing at a given moment: the last one whose timestamp is not after it, or null
    // when the moment lies before the first. The small margin absorbs timestamps that are rounded
    // to whole nanoseconds. The pointer reaches into frames, so it is good only as long as this
    // object is unchanged.
    const QImage* frameAt(double seconds) const
    {
        const QImage* found = nullptr;
        for (const DecodedFrame& f : frames)
            if (double(f.pts) / GST_SECOND <= seconds + 1e-6)
                found = &f.image;
        return found;
    }

    // The root mean square of the sound over [from, to) seconds.
    double rms(double from, double to) const
    {
        // The end is cut to the sound there is, so a span running past it averages only the
        // samples present. A span holding none gives -1 and avoids dividing by zero.
        const size_t a = size_t(from * kRate), b = std::min(sound.size(), size_t(to * kRate));
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += double(sound[i]) * sound[i];
        return b > a ? std::sqrt(sum / double(b - a)) : -1;
    }

    // Upward zero crossings a second over [from, to): the tone's frequency.
    double frequency(double from, double to) const
    {
        const size_t a = size_t(from * kRate), b = std::min(sound.size(), size_t(to * kRate));
        int crossings = 0;
        // Starts one sample in, because each step looks back at its predecessor. Zero counts as
        // not negative, so pure silence yields no crossings. A 440 Hz tone over 0.3 s gives about
        // 132, and one crossing more or less moves the result by about 3.3 Hz.
        for (size_t i = a + 1; i < b; ++i)
            crossings += sound[i - 1] < 0 && sound[i] >= 0;
        return crossings / (to - from);
    }
};

// Serves both branches and tells them apart by the caps of the sample. appsink emits the signal
// from a streaming thread, and pictures and sound can arrive on different ones, so the shared
// Decoded is changed only under the mutex.
GstFlowReturn onSample(GstElement* sink, gpointer data)
{
    auto* d = static_cast<std::pair<Decoded*, std::mutex*>*>(data);
    GstSample* sample = nullptr;
    // The caller owns the sample it gets here and must release it. Null means that the stream has
    // ended.
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (!sample)
        return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    std::lock_guard lock(*d->second);
    if (gst_structure_has_name(s, "video/x-raw")) {
        int w = 0, h = 0;
        gst_structure_get_int(s, "width", &w);
        gst_structure_get_int(s, "height", &h);
        // This QImage only wraps the mapped buffer, with rows of w * 4 bytes as BGRx has them. The
        // copy() on the next line is what lets the picture outlive the unmapping below.
        QImage image(map.data, w, h, w * 4, QImage::Format_RGB32);
        d->first->frames.push_back({GST_BUFFER_PTS(buffer), image.copy()});
        d->first->videoEnd = std::max(d->first->videoEnd, GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
    } else {
        // Sound is placed by its timestamp and not simply appended, so a shift in time shows up in
        // the tests: a buffer stamped 0.5 s starts at sample 24000. The scaling function keeps the
        // product from overflowing 64 bits.
        const size_t start = size_t(gst_util_uint64_scale(GST_BUFFER_PTS(buffer), kRate, GST_SECOND));
        const auto* samples = reinterpret_cast<const float*>(map.data);
        const size_t n = map.size / sizeof(float);
        // Only ever grows. A gap between buffers stays at zero, which reads as silence, and an
        // overlap is overwritten by the later buffer.
        if (d->first->sound.size() < start + n)
            d->first->sound.resize(start + n);
        std::copy(samples, samples + n, d->first->sound.begin() + std::ptrdiff_t(start));
    }
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

struct PadTargets {
    GstElement* pipeline;
    GstElement* video; // first element of each branch
    GstElement* audio;
};

// uridecodebin has no source pads until it has looked into the file, so the links to the branches
// are made here, as each decoded stream appears. Whatever is not raw video goes to the audio
// branch.
void onPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* t = static_cast<PadTargets*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool video = gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
    gst_caps_unref(caps);
    // Comes with a reference of its own, which is dropped after linking.
    GstPad* sinkPad = gst_element_get_static_pad(video ? t->video : t->audio, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

// Builds one chain from converter to appsink and returns its first element, for onPad to link to.
// The pipeline owns the elements once they are added, so the returned pointer must not be
// released.
GstElement* branch(GstElement* pipeline, const char* convert, const char* caps,
                   std::pair<Decoded*, std::mutex*>* callback)
{
    GstElement* first = gst_element_factory_make(convert, nullptr);
    // Video needs no resampling. identity passes buffers through unchanged and lets both kinds
    // share the same four-element chain.
    GstElement* resample = gst_element_factory_make(
        std::string_view(convert) == "videoconvert" ? "identity" : "audioresample", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* c = gst_caps_from_string(caps);
    g_object_set(filter, "caps", c, nullptr);
    gst_caps_unref(c);
    // Signals are off by default in appsink, and onSample would not be called without them. With
    // sync off, the file is read as fast as it decodes instead of in real time.
    g_object_set(sink, "emit-signals", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "new-sample", G_CALLBACK(onSample), callback);
    gst_bin_add_many(GST_BIN(pipeline), first, resample, filter, sink, nullptr);
    gst_element_link_many(first, resample, filter, sink, nullptr);
    return first;
}

// Plays the whole file through both branches and blocks until it ends or fails. On failure, error
// is set and whatever was decoded before it is kept.
Decoded decode(const QString& path)
{
    Decoded out;
    std::mutex lock;
    std::pair<Decoded*, std::mutex*> callback{&out, &lock};
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("uridecodebin", nullptr);
    g_object_set(source, "uri", QUrl::fromLocalFile(path).toEncoded().constData(), nullptr);
    gst_bin_add(GST_BIN(pipeline), source);
    // Both branches are in place before playback starts, so a new pad finds its target ready.
    PadTargets targets{pipeline, branch(pipeline, "videoconvert", "video/x-raw,format=BGRx", &callback),
                       branch(pipeline, "audioconvert", "audio/x-raw,format=F32LE,channels=1,rate=48000", &callback)};
    g_signal_connect(source, "pad-added", G_CALLBACK(onPad), &targets);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits without a time limit. The pipeline reports the end of the stream only after both sinks
    // have reached it, so pictures and sound are complete by then.
    GstMessage* m =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
        GError* e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        out.error = QString::fromUtf8(e->message);
        g_error_free(e);
    }
    gst_message_unref(m);
    gst_object_unref(bus);
    // Stops the streaming threads. This has to come before returning, because the callbacks hold
    // pointers to out, lock and targets on this stack frame.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return out;
}

// Two halves of two colours, so that swapped channels or a mirrored picture show.
QImage twoColours(QColor left, QColor right)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, kWidth / 2, kHeight, left);
    p.fillRect(kWidth / 2, 0, kWidth - kWidth / 2, kHeight, right);
    return image;
}

// The mean colour of a block well inside one half (away from the edge's blur).
QColor meanColour(const QImage& image, bool left)
{
    // For a width of 320 this takes columns 40 to 119 on the left or 200 to 279 on the right. With
    // rows 30 to 89, that averages 4800 pixels.
    const int x0 = left ? kWidth / 8 : kWidth * 5 / 8, x1 = x0 + kWidth / 4;
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = kHeight / 4; y < kHeight * 3 / 4; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb c = image.pixel(x, y);
            r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

// Lossy coding and the trip through the codec's colour format shift values a little, hence a
// margin of 12 out of 255 per channel.
void expectNear(QColor got, QColor want)
{
    EXPECT_NEAR(got.red(), want.red(), 12) << got.name().toStdString() << " for " << want.name().toStdString();
    EXPECT_NEAR(got.green(), want.green(), 12) << got.name().toStdString() << " for " << want.name().toStdString();
    EXPECT_NEAR(got.blue(), want.blue(), 12) << got.name().toStdString() << " for " << want.name().toStdString();
}

// The names in a folder, hidden ones too, joined by "|".
std::string folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u'|').toStdString();
}

} // namespace

// 1.5 s at `fps`: red | green until 0.5 s, then blue | white; a 440 Hz tone
// from 0.5 s to 1 s, silence around it.
TEST(VideoEncoder, WritesPicturesAndSoundADecoderReadsBackInTime)
{
    gst_init(nullptr, nullptr);
    struct Case {
        const char* name;
        bool vp8;
        int fps;
    } cases[] = {{"VP9 at 30 fps", false, 30}, {"VP8 at 25 fps", true, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A name outside ASCII also puts the path handling to the test, in the encoder and in the
        // URI that decode() builds.
        const QString out = dir.filePath(QStringLiteral("走行.webm"));
        auto encoder = sound::createVideoEncoder();
        ASSERT_TRUE(encoder);
        sound::VideoFormat format;
        format.width = kWidth;
        format.height = kHeight;
        format.fps = c.fps;
        format.vp8 = c.vp8;
        QString error;
        ASSERT_TRUE(encoder->start(out, format, &error)) << error.toStdString();

        // Whole frames only: 45 at 30 fps, but 37 at 25 fps, which is 1.48 s. The length checks
        // below therefore allow one frame's duration.
        const int frames = c.fps * 3 / 2;
        const QImage first = twoColours(Qt::red, Qt::green), second = twoColours(Qt::blue, Qt::white);
        size_t samplesWritten = 0;
        for (int i = 0; i < frames; ++i) {
            // At 25 fps the change comes at frame 12, or 0.48 s. The pictures are compared at 0.2
            // s and 1.2 s, far from it.
            ASSERT_TRUE(encoder->addFrame(i < c.fps / 2 ? first : second));
            // Counted from the start and not per frame, so rounding could not add up at a rate
            // that does not divide 48000. Here each frame brings 1600 samples at 30 fps and 1920
            // at 25 fps.
            const size_t until = size_t(i + 1) * kRate / size_t(c.fps);
            std::vector<std::int16_t> pcm;
            for (size_t s = samplesWritten; s < until; ++s) {
                // Time comes from the sample's position in the whole sound, which keeps the sine
                // unbroken from one addAudio call to the next.
                const double t = double(s) / kRate;
                const double v = t >= 0.5 && t < 1.0 ? 0.5 * std::sin(2 * M_PI * 440 * t) : 0;
                // Interleaved stereo with the same value on both sides. addAudio is given the
                // number of left and right pairs, not of single values.
                pcm.push_back(std::int16_t(v * 32767));
                pcm.push_back(std::int16_t(v * 32767));
            }
            ASSERT_TRUE(encoder->addAudio(pcm.data(), until - samplesWritten));
            samplesWritten = until;
        }
        ASSERT_TRUE(encoder->finish(&error)) << error.toStdString();
        // The file alone, under its name: no temporary file beside it.
        EXPECT_EQ(folderEntries(dir.path()), "走行.webm");

        const Decoded d = decode(out);
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        EXPECT_EQ(int(d.frames.size()), frames);
        EXPECT_NEAR(double(d.videoEnd) / GST_SECOND, 1.5, 1.0 / c.fps);
        EXPECT_NEAR(double(d.sound.size()) / kRate, 1.5, 1.0 / c.fps);

        struct Look {
            double at;
            QColor left, right;
        } looks[] = {{0.2, Qt::red, Qt::green}, {1.2, Qt::blue, Qt::white}};
        for (const Look& look : looks) {
            SCOPED_TRACE(look.at);
            const QImage* frame = d.frameAt(look.at);
            ASSERT_TRUE(frame);
            // meanColour picks its pixels from kWidth and kHeight, so a picture of another size
            // must stop the test here.
            ASSERT_EQ(frame->size(), QSize(kWidth, kHeight));
            expectNear(meanColour(*frame, true), look.left);
            expectNear(meanColour(*frame, false), look.right);
        }

        // The tone where it was written (0.5 × √½ ≈ 0.35), silence around it.
        EXPECT_NEAR(d.rms(0.6, 0.9), 0.35, 0.05);
        // The spans measured keep at least 0.05 s away from the tone's edges, where coding can
        // smear it into the silence.
        EXPECT_NEAR(d.frequency(0.6, 0.9), 440, 15);
        EXPECT_LT(d.rms(0.05, 0.45), 0.01);
        EXPECT_LT(d.rms(1.05, 1.45), 0.01);
    }
}

// A file already there stays as it was until a new one is complete, and an
// abandoned or failed encoding leaves nothing behind.
TEST(VideoEncoder, AnUnfinishedVideoLeavesNoFileAndKeepsTheOldOne)
{
    gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("old.webm"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the video of yesterday");
    }
    sound::VideoFormat format;
    format.width = kWidth;
    format.height = kHeight;
    // A thirtieth of a second of stereo silence: 1600 pairs, so 3200 values.
    const std::vector<std::int16_t> pcm(size_t(kRate / 30) * 2, 0);

    // Destroy calls nothing on the encoder, leaving the clean-up to its destructor alone.
    enum class End { Abandon, Destroy, FinishWithoutFrames };
    for (End end : {End::Abandon, End::Destroy, End::FinishWithoutFrames}) {
        SCOPED_TRACE(int(end));
        auto encoder = sound::createVideoEncoder();
        QString error;
        ASSERT_TRUE(encoder->start(out, format, &error)) << error.toStdString();
        // The temporary file lies beside the one asked for, so the rename stays in one file system.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        if (end != End::FinishWithoutFrames)
            for (int i = 0; i < 10; ++i) {
                ASSERT_TRUE(encoder->addFrame(twoColours(Qt::black, Qt::yellow)));
                ASSERT_TRUE(encoder->addAudio(pcm.data(), pcm.size() / 2));
            }
        if (end == End::Abandon)
            encoder->abandon();
        else if (end == End::FinishWithoutFrames) {
            // A video without a single picture has to be refused with a message, and must not
            // replace the old file.
            EXPECT_FALSE(encoder->finish(&error));
            EXPECT_FALSE(error.isEmpty());
        }
        // For Destroy this is the ending under test. In the other two cases it shows that
        // destruction after abandon() or a failed finish() does no harm to the old file.
        encoder.reset();
        EXPECT_EQ(folderEntries(dir.path()), "old.webm");
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the video of yesterday"));
    }
}

// Refused before anything is written: a folder that is not there (named), and
// transparency, which this GStreamer's muxer cannot keep.
TEST(VideoEncoder, RefusesWhatItCannotWriteSayingWhy)
{
    gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    // Only a path: the folder is never created, so start() has nowhere to write.
    const QString folder = dir.filePath(QStringLiteral("ない"));
    sound::VideoFormat format;
    format.width = kWidth;
    format.height = kHeight;
    auto encoder = sound::createVideoEncoder();
    QString error;
    EXPECT_FALSE(encoder->start(folder + QStringLiteral("/a.webm"), format, &error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    // A refused start leaves nothing running, so pictures are turned away too.
    EXPECT_FALSE(encoder->addFrame(twoColours(Qt::black, Qt::black)));

    // The same encoder is asked again after its refusal, this time with a folder that exists, so
    // that transparency is the only thing left to object to.
    format.alpha = true;
    error.clear();
    EXPECT_FALSE(encoder->start(dir.filePath(QStringLiteral("a.webm")), format, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("--alpha"))) << error.toStdString();
    // Folders are listed as well, so this also shows that the missing one was not created along
    // the way.
    EXPECT_EQ(folderEntries(dir.path()), "");
}
