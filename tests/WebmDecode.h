// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A WebM file read back by a real GStreamer decoder (uridecodebin into
// appsinks): every picture with its time, and the sound as mono at 48 kHz.
#include <QImage>
#include <QString>
#include <QUrl>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace webmread {

// Must equal the rate written out in the audio caps string in decode(), since times are turned
// into sample indexes with it.
inline constexpr int kRate = 48000;

struct DecodedFrame {
    GstClockTime pts;
    QImage image;
};

// What a decoder reads from a file: every picture and the sound as mono.
struct Decoded {
    std::vector<DecodedFrame> frames;
    GstClockTime videoEnd = 0; // the last picture's end
    std::vector<float> sound;  // mono, kRate a second, from 0
    QString error;

    // The last stored frame that starts at or before the given time, or null when there is none;
    // it relies on frames being stored in time order. The small margin absorbs rounding: a frame
    // at 66666667 ns would otherwise be missed when asked for at 2/30 s. The pointer is good only
    // while `frames` is unchanged.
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
        // From 0.5 to 1.0 this covers samples 24000 up to, but not including, 48000, cut short
        // where the sound ends.
        const size_t a = size_t(from * kRate), b = std::min(sound.size(), size_t(to * kRate));
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += double(sound[i]) * sound[i];
        // No root mean square is negative, so -1 marks a range without samples.
        return b > a ? std::sqrt(sum / double(b - a)) : -1;
    }

    // Upward zero crossings a second over [from, to): the tone's frequency.
    double frequency(double from, double to) const
    {
        const size_t a = size_t(from * kRate), b = std::min(sound.size(), size_t(to * kRate));
        int crossings = 0;
        for (size_t i = a + 1; i < b; ++i)
            crossings += sound[i - 1] < 0 && sound[i] >= 0;
        // 220 crossings over half a second give 440; the divisor is the length asked for, even if
        // the sound ends sooner.
        return crossings / (to - from);
    }
};

// Both appsinks call this from GStreamer's streaming threads, hence the mutex around the shared
// result. The caps tell a picture from sound.
inline GstFlowReturn onSample(GstElement* sink, gpointer data)
{
    auto* d = static_cast<std::pair<Decoded*, std::mutex*>*>(data);
    GstSample* sample = nullptr;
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
        // The image only borrows the mapped buffer, so a deep copy is stored before the unmap
        // below.
        QImage image(map.data, w, h, w * 4, QImage::Format_RGB32);
        d->first->frames.push_back({GST_BUFFER_PTS(buffer), image.copy()});
        d->first->videoEnd = std::max(d->first->videoEnd, GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
    } else {
        // The timestamp decides where the samples go: 500000000 ns lands at index 24000. A gap
        // before them stays filled with zeros by the resize, and an overlap is overwritten.
        const size_t start = size_t(gst_util_uint64_scale(GST_BUFFER_PTS(buffer), kRate, GST_SECOND));
        const auto* samples = reinterpret_cast<const float*>(map.data);
        const size_t n = map.size / sizeof(float);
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

// uridecodebin adds its pads only once it knows the file's streams, so the branches are linked
// here, while the pipeline is already starting.
inline void onPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* t = static_cast<PadTargets*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool video = gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
    gst_caps_unref(caps);
    GstPad* sinkPad = gst_element_get_static_pad(video ? t->video : t->audio, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

// Builds one chain that ends in an appsink feeding onSample, and returns its head for onPad to
// link. The pipeline owns the elements.
inline GstElement* branch(GstElement* pipeline, const char* convert, const char* caps,
                   std::pair<Decoded*, std::mutex*>* callback)
{
    GstElement* first = gst_element_factory_make(convert, nullptr);
    // Video needs no resampling; identity passes buffers through unchanged, so both branches keep
    // the same four-element shape.
    GstElement* resample = gst_element_factory_make(
        std::string_view(convert) == "videoconvert" ? "identity" : "audioresample", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* c = gst_caps_from_string(caps);
    g_object_set(filter, "caps", c, nullptr);
    gst_caps_unref(c);
    // Without "emit-signals" the appsink would never call onSample; with "sync" off, buffers come
    // as fast as they decode instead of at playing speed.
    g_object_set(sink, "emit-signals", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "new-sample", G_CALLBACK(onSample), callback);
    gst_bin_add_many(GST_BIN(pipeline), first, resample, filter, sink, nullptr);
    gst_element_link_many(first, resample, filter, sink, nullptr);
    return first;
}

// Runs the whole file through the pipeline and blocks until its end or an error. After an error,
// what was decoded before it is still returned, so check `error` first.
inline Decoded decode(const QString& path)
{
    Decoded out;
    std::mutex lock;
    std::pair<Decoded*, std::mutex*> callback{&out, &lock};
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("uridecodebin", nullptr);
    g_object_set(source, "uri", QUrl::fromLocalFile(path).toEncoded().constData(), nullptr);
    gst_bin_add(GST_BIN(pipeline), source);
    PadTargets targets{pipeline, branch(pipeline, "videoconvert", "video/x-raw,format=BGRx", &callback),
                       branch(pipeline, "audioconvert", "audio/x-raw,format=F32LE,channels=1,rate=48000", &callback)};
    g_signal_connect(source, "pad-added", G_CALLBACK(onPad), &targets);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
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
    // Stops the streaming threads before the result, mutex and targets they point to go out of
    // scope.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return out;
}

} // namespace webmread
