// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder of SoundDecode.h: the channel's own pipeline for the file's
// type (GstPlayback.h: a playbin for WAV and MP3, midiparse ! fluiddec for
// MIDI), or an appsrc of PCM, into audioconvert ! audioresample ! the mixing
// format ! appsink, not synced to the clock: it runs as fast as it decodes.
//
// The same file gives the same samples: audioconvert adds no dither noise
// (the samples stay the sound's own, however the decoder splits them), and
// FluidSynth's own output is floating point, undithered.
//
// appsink and appsrc are driven through their properties and action signals,
// so the module needs no more than the GStreamer core library.
#include "sound/GstPlayback.h"
#include "sound/SoundDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gst/gst.h>

#include <atomic>
#include <cstring>

namespace {

// The conversion every decoded sound goes through; its appsink is "mix".
constexpr const char kToMix[] =
    "audioconvert dithering=none noise-shaping=none ! audioresample ! "
    "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2 ! "
    "appsink name=mix sync=false emit-signals=true";
static_assert(sound::kMixRate == 48000 && sound::kMixChannels == 2, "kToMix spells the mixing format");

// A sound is kept to its first ten minutes: a corrupt MIDI file can report a
// length of days, which would fill the memory.
constexpr std::size_t kLongestSamples = std::size_t(10) * 60 * sound::kMixRate * sound::kMixChannels;
// A decoder that has handed over nothing for this long has stalled.
constexpr GstClockTime kStall = 10 * GST_SECOND;
constexpr GstClockTime kPoll = 100 * GST_MSECOND;

QString gstMessageText(GstMessage* m)
{
    GError* e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    const QString text = e ? QString::fromUtf8(e->message) : QStringLiteral("GStreamer");
    if (e)
        g_error_free(e);
    return text;
}

// One pipeline that ends in kToMix's appsink, run to its end.
class Decoding {
public:
    // Takes the (floating) pipeline over.
    explicit Decoding(GstElement* pipeline)
        : pipeline_(GST_ELEMENT(gst_object_ref_sink(pipeline)))
    {
        sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "mix");
        // A playbin takes its sink in only as it prerolls.
        if (!sink_ && g_object_class_find_property(G_OBJECT_GET_CLASS(pipeline_), "audio-sink")) {
            GstElement* audioSink = nullptr;
            g_object_get(pipeline_, "audio-sink", &audioSink, nullptr);
            if (audioSink && GST_IS_BIN(audioSink))
                sink_ = gst_bin_get_by_name(GST_BIN(audioSink), "mix");
            if (audioSink)
                gst_object_unref(audioSink);
        }
        if (sink_)
            g_signal_connect(sink_, "new-sample", G_CALLBACK(&Decoding::onSample), this);
    }
    ~Decoding()
    {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        if (sink_)
            gst_object_unref(sink_);
        gst_object_unref(pipeline_);
    }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

    GstElement* pipeline() const { return pipeline_; }

    // Prerolled within the channels' open time; false with GStreamer's
    // reason (or none) in *why.
    bool preroll(QString* why)
    {
        if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
            const GstStateChangeReturn r = gst_element_get_state(pipeline_, nullptr, nullptr, sound::kOpenTimeout);
            if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL)
                return true;
        }
        *why = sound::firstBusError(pipeline_);
        return false;
    }

    // Plays the pipeline to its end (or the longest sound kept); false with
    // the reason in *why on an error or a stall.
    bool run(QString* why)
    {
        if (!sink_) {
            *why = QStringLiteral("GStreamer");
            return false;
        }
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            *why = sound::firstBusError(pipeline_);
            return false;
        }
        GstBus* bus = gst_element_get_bus(pipeline_);
        std::size_t seen = 0;
        GstClockTime quiet = 0;
        bool ok = true;
        while (!full_) {
            GstMessage* m =
                gst_bus_timed_pop_filtered(bus, kPoll, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (m) {
                ok = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
                if (!ok)
                    *why = gstMessageText(m);
                gst_message_unref(m);
                break;
            }
            const std::size_t now = count_.load();
            quiet = now == seen ? quiet + kPoll : 0;
            seen = now;
            if (quiet >= kStall) {
                *why = QStringLiteral("デコードが止まりました");
                ok = false;
                break;
            }
        }
        gst_object_unref(bus);
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        return ok;
    }

    std::vector<std::int16_t> take() { return std::move(samples_); }

private:
    // On the streaming thread; the samples are read once the pipeline has stopped.
    static GstFlowReturn onSample(GstElement* sink, gpointer self)
    {
        auto* d = static_cast<Decoding*>(self);
        GstSample* sample = nullptr;
        g_signal_emit_by_name(sink, "pull-sample", &sample);
        if (!sample)
            return GST_FLOW_EOS;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && !d->full_ && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const std::size_t n = std::min(map.size / sizeof(std::int16_t), kLongestSamples - d->samples_.size());
            const std::size_t at = d->samples_.size();
            d->samples_.resize(at + n);
            std::memcpy(d->samples_.data() + at, map.data, n * sizeof(std::int16_t));
            gst_buffer_unmap(buffer, &map);
            d->count_ = d->samples_.size();
            if (d->samples_.size() >= kLongestSamples)
                d->full_ = true;
        }
        gst_sample_unref(sample);
        return d->full_ ? GST_FLOW_EOS : GST_FLOW_OK;
    }

    GstElement* pipeline_;
    GstElement* sink_ = nullptr;
    std::vector<std::int16_t> samples_;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> full_{false};
};

// The channel's pipeline for a file of `type`, ending in kToMix; null with
// the missing part in *why.
GstElement* channelPipeline(const QString& path, sound::DeviceType type, QString* why)
{
    GError* err = nullptr;
    if (type != sound::DeviceType::Sequencer) {
        GstElement* toMix = gst_parse_bin_from_description(kToMix, TRUE, &err);
        GstElement* playbin = toMix ? sound::makeSoundPlaybin(path, nullptr, toMix) : nullptr;
        if (!playbin)
            *why = err ? QString::fromUtf8(err->message) : QStringLiteral("GStreamer の要素 playbin がありません");
        if (playbin) // the playbin's own converters would dither: kToMix converts
            gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio+native-audio");
        g_clear_error(&err);
        return playbin;
    }
    const QByteArray description = QByteArrayLiteral("filesrc name=file ! midiparse ! fluiddec name=synth ! ") + kToMix;
    GstElement* pipeline = gst_parse_launch(description.constData(), &err);
    if (!pipeline || err) {
        *why = err ? QString::fromUtf8(err->message) : QStringLiteral("GStreamer");
        g_clear_error(&err);
        if (pipeline)
            gst_object_unref(gst_object_ref_sink(pipeline));
        return nullptr;
    }
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), nullptr);
    gst_object_unref(file);
    GstElement* synth = gst_bin_get_by_name(GST_BIN(pipeline), "synth");
    sound::holdSoundFont();
    sound::setUpSynthesizer(synth);
    gst_object_unref(synth);
    return pipeline;
}

QString notOfType(sound::DeviceType type)
{
    switch (type) {
    case sound::DeviceType::WaveAudio: return QStringLiteral("WAV の音ではありません");
    case sound::DeviceType::MpegVideo: return QStringLiteral("音の入ったファイルではありません");
    case sound::DeviceType::Sequencer: return QStringLiteral("MIDI ファイルではありません");
    }
    return {};
}

} // namespace

QString sound::firstBusError(GstElement* pipeline)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!m)
        return {};
    const QString text = gstMessageText(m);
    gst_message_unref(m);
    return text;
}

std::vector<std::int16_t> sound::decodeSound(const QString& path, DeviceType type, QString* error)
{
    QString why;
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("音を読めません: %1（%2）").arg(QDir::toNativeSeparators(path), reason);
        return std::vector<std::int16_t>{};
    };
    if (error)
        error->clear();
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("ファイルがありません"));
    initBackend();
    GstElement* pipeline = channelPipeline(path, type, &why);
    if (!pipeline)
        return fail(why);
    Decoding decoding(pipeline);
    // As the channel's open: a file that does not preroll, or not as its
    // type, is refused.
    if (!decoding.preroll(&why)
        || !holdsAudioOf(decoding.pipeline(), type, type == DeviceType::Sequencer))
        return fail(notOfType(type));
    if (!decoding.run(&why))
        return fail(why);
    return decoding.take();
}

std::vector<std::int16_t> sound::toMixFormat(const QByteArray& pcm, int rate, int channels)
{
    const qsizetype frameBytes = qsizetype(channels) * qsizetype(sizeof(std::int16_t));
    if (rate <= 0 || channels <= 0 || pcm.size() < frameBytes)
        return {};
    initBackend();
    GError* err = nullptr;
    GstElement* pipeline =
        gst_parse_launch((QByteArrayLiteral("appsrc name=pcm format=time ! ") + kToMix).constData(), &err);
    if (!pipeline || err) {
        g_clear_error(&err);
        if (pipeline)
            gst_object_unref(gst_object_ref_sink(pipeline));
        return {};
    }
    Decoding decoding(pipeline);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "pcm");
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                        "interleaved", "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channels,
                                        nullptr);
    g_object_set(source, "caps", caps, "max-bytes", guint64(0), nullptr);
    gst_caps_unref(caps);
    // Started (it takes buffers once it is), the source queues all the
    // frames, whole ones only, then a little silence that brings the
    // resampler's last samples out, then its end; the result is cut to the
    // length of the frames given.
    constexpr qsizetype kDrainFrames = 64;
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        gst_object_unref(source);
        return {};
    }
    const qsizetype frames = pcm.size() / frameBytes;
    const qsizetype bytes = frames * frameBytes;
    const gsize total = gsize(bytes + kDrainFrames * frameBytes);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, total, nullptr);
    gst_buffer_fill(buffer, 0, pcm.constData(), gsize(bytes));
    gst_buffer_memset(buffer, gsize(bytes), 0, total - gsize(bytes));
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(guint64(frames + kDrainFrames), GST_SECOND, guint64(rate));
    GstFlowReturn flow = GST_FLOW_OK;
    g_signal_emit_by_name(source, "push-buffer", buffer, &flow);
    gst_buffer_unref(buffer);
    g_signal_emit_by_name(source, "end-of-stream", &flow);
    gst_object_unref(source);
    QString why;
    if (!decoding.run(&why))
        return {};
    std::vector<std::int16_t> mixed = decoding.take();
    const std::size_t length =
        std::size_t(gst_util_uint64_scale_round(guint64(frames), sound::kMixRate, guint64(rate))) * kMixChannels;
    mixed.resize(length); // silence after a resampler that gave less
    return mixed;
}
