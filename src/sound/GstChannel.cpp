// SPDX-License-Identifier: GPL-3.0-or-later
// One sound channel: a GStreamer playbin for WAV and MP3, and for MIDI a
// pipeline of the channel's own (filesrc ! midiparse ! fluiddec ! ... ! sink),
// kept from one MIDI file to the next. fluiddec loads its soundfont when it
// goes from NULL to READY and unloads it on the way back (some tens of ms of
// the GUI thread each time); a playbin makes a new decoder for every file. The
// kept pipeline goes back only to READY between files, where filesrc takes the
// new location, so its synthesizer keeps the soundfont loaded for the run.
//
// The pipeline's bus is read by a synchronous handler that only records the
// few facts the channel needs (end of stream, error, reaching PLAYING) in
// atomics; every message is dropped (and freed: it holds its source, and so
// the whole pipeline, alive), so no message piles up on a bus that nobody pops
// and no GLib main loop is needed.
//
// Sound only: the playbin gets a fake video sink and decodes no pictures or
// video at all, so a picture or a film under a sound's name never reaches a
// video output (some crash while probing) or a video decoder.
#include "platform/Platform.h"
#include "sound/AudioOutput.h"
#include "sound/GstPlayback.h"
#include "sound/SoundBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <gst/gst.h>
#include <malloc.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The General MIDI soundfont install-deps brings (Debian timgm6mb-soundfont).
// Without it fluiddec falls back to whatever soundfont it finds on its own.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A blocking play ends when the position has not moved for this long (a sink
// that never consumes, a decoder that hangs), besides the limits of WaitLimits.
constexpr qint64 kStallMs = 3000;
// How often a blocking play looks at its pipeline.
constexpr int kPollMs = 5;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

enum class OutputChoice { Automatic, Desktop, Headless };
OutputChoice g_output = OutputChoice::Automatic;

std::atomic<int> g_livePipelines{0};
std::atomic<int> g_pipelinesBuilt{0};
sound::WaitLimits g_waitLimits;

// FluidSynth loads a soundfont with an OpenMP team as wide as the machine, and
// libgomp keeps a team for as long as the thread that started it lives: every
// GStreamer streaming thread that set up a synthesizer kept a dozen idle
// threads (over a hundred after a few hundred MIDI plays). With the samples in
// FluidSynth's cache (below) one thread loads as fast, so the threads that load
// a soundfont ask for no team. The setting is the calling thread's own; without
// libgomp in the process there is nothing to set.
void loadSoundFontsOnThisThreadOnly()
{
    using SetNumThreads = void (*)(int);
    static const auto setNumThreads = reinterpret_cast<SetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setNumThreads)
        setNumThreads(1);
}

// fluiddec reads its soundfont (some MB of samples) at every start and frees
// it at every end. One decoder that holds it for the whole run keeps
// FluidSynth's sample cache filled, so every MIDI pipeline shares that one copy
// instead of reading the file again (and the freed copies, spread over the
// allocator's per-thread arenas, left the resident size grown by MBs).
GstElement* g_soundFontHolder = nullptr;

// A synthesizer parses the soundfont's instruments into tens of thousands of
// small blocks (a MIDI file named .mp3 gets one of playbin's, on GStreamer's
// streaming threads), and midiparse every file into more, on streaming
// threads, which come and go, each with an allocator arena of its own; freed,
// the blocks stay with those arenas and the resident size grows by MBs over a
// few hundred plays. Handing the free memory back once the event loop is idle
// keeps it flat (a few ms, off the path of the next play's start).
void returnFreedMemory()
{
    static bool pending = false;
    if (pending)
        return;
    if (!QCoreApplication::instance()) {
        malloc_trim(0);
        return;
    }
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
    });
}

} // namespace

void sound::setUpSynthesizer(GstElement* fluiddec)
{
    if (g_file_test(kSoundFont, G_FILE_TEST_IS_REGULAR))
        g_object_set(fluiddec, "soundfont", kSoundFont, nullptr);
    loadSoundFontsOnThisThreadOnly();
}

void sound::holdSoundFont()
{
    if (g_soundFontHolder || !g_file_test(kSoundFont, G_FILE_TEST_IS_REGULAR))
        return;
    GstElement* dec = gst_element_factory_make("fluiddec", nullptr);
    if (!dec)
        return;
    gst_object_ref_sink(dec);
    setUpSynthesizer(dec);
    if (gst_element_set_state(dec, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(dec, GST_STATE_NULL);
        gst_object_unref(dec);
        return;
    }
    g_soundFontHolder = dec;
}

namespace {

bool automaticHeadless()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Holds back the user's input that reaches the program while a blocking play
// waits. Input from the window system is already kept queued by the wait's
// ExcludeUserInputEvents; this also catches input that arrives as posted or
// sent events, and hands it on, in order, once the outermost wait is over.
class InputFilter : public QObject {
public:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (!platform::isUserInput(e->type()))
            return false;
        held.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(e->clone()));
        return true;
    }
};

class InputHold {
public:
    InputHold()
    {
        if (depth_++ == 0 && QCoreApplication::instance()) {
            filter_ = new InputFilter;
            QCoreApplication::instance()->installEventFilter(filter_);
        }
    }
    ~InputHold()
    {
        if (--depth_ != 0 || !filter_)
            return;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(filter_);
        auto held = std::move(filter_->held);
        delete filter_;
        filter_ = nullptr;
        for (auto& [receiver, event] : held)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

private:
    static inline int depth_ = 0;
    static inline InputFilter* filter_ = nullptr;
};

class GstChannel final : public sound::ChannelBackend {
public:
    ~GstChannel() override { release(); }

    bool open(const QString& path, sound::DeviceType type, const QString& alias) override
    {
        close();
        sound::initBackend();
        eos_ = false;
        error_ = false;
        playingAt_ = -1;
        peak_ = 0;
        const bool midi = type == sound::DeviceType::Sequencer;
        if (midi)
            sound::holdSoundFont();
        if (!(midi ? useSynthesizer(path, alias) : buildPlaybin(path, alias))) {
            close();
            return false;
        }
        if (gst_element_set_state(GST_ELEMENT(pipe_), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
            || !waitPrerolled() || !sound::holdsAudioOf(GST_ELEMENT(pipe_), type, pipe_ == synth_.pipeline)) {
            // A synthesizer that failed on a file is not trusted with the next one.
            if (midi)
                freeSynthesizer();
            close();
            return false;
        }
        gint64 d = -1;
        durationNs_ = gst_element_query_duration(GST_ELEMENT(pipe_), GST_FORMAT_TIME, &d) ? d : -1;
        file_ = path;
        alias_ = alias;
        type_ = type;
        started_ = false;
        return true;
    }

    void play(bool fromStart, bool blocking) override
    {
        if (!pipe_)
            return;
        ++generation_; // a blocking play still waiting on this pipeline ends
        if (fromStart && (started_ || eos_) && !rewind())
            return;
        eos_ = false;
        playingAt_ = -1;
        started_ = true;
        gst_element_set_state(GST_ELEMENT(pipe_), GST_STATE_PLAYING);
        if (blocking)
            waitForEnd();
    }

    void stop() override
    {
        if (pipe_ && started_)
            gst_element_set_state(GST_ELEMENT(pipe_), GST_STATE_PAUSED);
    }

    void close() override
    {
        if (!pipe_)
            return;
        ++generation_; // ends a blocking play that is waiting on this pipeline
        if (pipe_ == synth_.pipeline) {
            // Silent and without a file, its soundfont still loaded.
            synthActive_ = false;
            gst_element_set_state(GST_ELEMENT(pipe_), GST_STATE_READY);
            returnFreedMemory();
        } else {
            gst_element_set_state(GST_ELEMENT(pipe_), GST_STATE_NULL);
            GstBus* bus = gst_pipeline_get_bus(pipe_);
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            gst_object_unref(pipe_);
        }
        pipe_ = nullptr;
        file_.clear();
        alias_.clear();
        durationNs_ = -1;
        playingAt_ = -1;
    }

    void release() override
    {
        close();
        freeSynthesizer();
    }

    bool canReplay() const override { return pipe_ && !error_; }

    sound::ChannelState state() override
    {
        if (!pipe_)
            return sound::ChannelState::Closed;
        GstState cur = GST_STATE_NULL;
        gst_element_get_state(GST_ELEMENT(pipe_), &cur, nullptr, 0);
        if (cur == GST_STATE_PLAYING && !eos_ && !error_)
            return sound::ChannelState::Playing;
        return sound::ChannelState::Open;
    }

    QString fileName() const override { return file_; }
    QString deviceName() const override
    {
        if (!pipe_)
            return {};
        gchar* n = gst_object_get_name(GST_OBJECT(pipe_));
        QString s = QString::fromUtf8(n);
        g_free(n);
        return s;
    }
    qint64 playingSinceNs() const override { return playingAt_; }
    double peakLevel() const override { return pipe_ ? peak_.load() / 32768.0 : 0.0; }

private:
    // The pipeline taken over and counted, its bus read by `handler`.
    GstPipeline* newPipeline(GstElement* pipeline, GstBusSyncHandler handler)
    {
        auto* pipe = GST_PIPELINE(gst_object_ref_sink(pipeline));
        ++g_pipelinesBuilt;
        ++g_livePipelines;
        g_object_weak_ref(G_OBJECT(pipe), [](gpointer, GObject*) { --g_livePipelines; }, nullptr);
        GstBus* bus = gst_pipeline_get_bus(pipe);
        gst_bus_set_sync_handler(bus, handler, this, nullptr);
        gst_object_unref(bus);
        return pipe;
    }

    bool buildPlaybin(const QString& path, const QString& alias)
    {
        const QByteArray name = alias.toUtf8();
        GstElement* playbin = sound::makeSoundPlaybin(path, name.constData(), makeSink());
        if (!playbin)
            return false; // no playback plugin: nothing can sound
        pipe_ = newPipeline(playbin, &GstChannel::onBusMessage);
        return true;
    }

    // The channel's MIDI pipeline, made on its first MIDI file, given `path`:
    // the current pipeline from now on.
    bool useSynthesizer(const QString& path, const QString& alias)
    {
        // Made for the other output: made again.
        if (synth_.pipeline && synth_.headless != sound::headlessOutput())
            freeSynthesizer();
        if (!synth_.pipeline && !buildSynthesizer())
            return false;
        const QByteArray name = alias.toUtf8();
        gst_object_set_name(GST_OBJECT(synth_.pipeline), name.constData());
        // filesrc takes a new location in READY, where the synthesizer waits.
        g_object_set(synth_.source, "location", QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                     nullptr);
        pipe_ = synth_.pipeline;
        synthActive_ = true;
        return true;
    }

    bool buildSynthesizer()
    {
        GstElement* source = gst_element_factory_make("filesrc", nullptr);
        GstElement* parse = gst_element_factory_make("midiparse", nullptr);
        GstElement* synth = gst_element_factory_make("fluiddec", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        GstElement* sink = makeSink();
        GstElement* const parts[] = {source, parse, synth, convert, resample, sink};
        if (std::any_of(std::begin(parts), std::end(parts), [](GstElement* e) { return !e; })) {
            for (GstElement* e : parts)
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            return false; // a MIDI plugin is not installed: no MIDI sounds
        }
        // The soundfont loads on this thread, once for the channel, at READY below.
        sound::setUpSynthesizer(synth);
        GstPipeline* pipe = newPipeline(gst_pipeline_new(nullptr), &GstChannel::onSynthesizerMessage);
        gst_bin_add_many(GST_BIN(pipe), source, parse, synth, convert, resample, sink, nullptr);
        synth_.pipeline = pipe;
        synth_.source = source;
        synth_.headless = sound::headlessOutput();
        if (!gst_element_link_many(source, parse, synth, convert, resample, sink, nullptr)
            || gst_element_set_state(GST_ELEMENT(pipe), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            freeSynthesizer();
            return false;
        }
        return true;
    }

    void freeSynthesizer()
    {
        if (!synth_.pipeline)
            return;
        if (pipe_ == synth_.pipeline)
            close();
        synthActive_ = false;
        gst_element_set_state(GST_ELEMENT(synth_.pipeline), GST_STATE_NULL);
        GstBus* bus = gst_pipeline_get_bus(synth_.pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(synth_.pipeline);
        synth_ = {};
        returnFreedMemory();
    }

    GstElement* makeSink()
    {
        if (!sound::headlessOutput())
            return sound::makeOutputSink();
        // Real time without a sound card, and a look at every sample that comes
        // out, so a run without speakers can still tell sound from silence.
        GError* err = nullptr;
        GstElement* bin = gst_parse_bin_from_description(
            "audioconvert ! audio/x-raw,format=S16LE ! fakesink name=out sync=true", TRUE, &err);
        if (!bin) {
            g_clear_error(&err);
            GstElement* sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, nullptr);
            return sink;
        }
        GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
        GstPad* pad = gst_element_get_static_pad(out, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstChannel::onSamples, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(out);
        return bin;
    }

    static GstPadProbeReturn onSamples(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        GstBuffer* buf = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (buf && gst_buffer_map(buf, &map, GST_MAP_READ)) {
            int peak = 0;
            const auto* p = reinterpret_cast<const gint16*>(map.data);
            for (gsize i = 0, n = map.size / 2; i < n; ++i)
                peak = std::max(peak, std::abs(int(GINT16_FROM_LE(p[i]))));
            gst_buffer_unmap(buf, &map);
            auto& best = static_cast<GstChannel*>(self)->peak_;
            int seen = best.load();
            while (peak > seen && !best.compare_exchange_weak(seen, peak)) {
            }
        }
        return GST_PAD_PROBE_OK;
    }

    // Runs on whichever thread posts; touches only the atomics. The kept MIDI
    // pipeline, idle while the channel plays another kind of file, says nothing
    // about that file (onSynthesizerMessage).
    static GstBusSyncReply onSynthesizerMessage(GstBus* bus, GstMessage* msg, gpointer self)
    {
        if (static_cast<GstChannel*>(self)->synthActive_)
            return onBusMessage(bus, msg, self);
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* msg, gpointer self)
    {
        auto* ch = static_cast<GstChannel*>(self);
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_EOS:
            ch->eos_ = true;
            break;
        case GST_MESSAGE_ERROR:
            ch->error_ = true;
            break;
        case GST_MESSAGE_STATE_CHANGED:
            // The pipeline's own state: its source has no parent.
            if (GST_MESSAGE_SRC(msg) && !GST_OBJECT_PARENT(GST_MESSAGE_SRC(msg))) {
                GstState oldState, newState;
                gst_message_parse_state_changed(msg, &oldState, &newState, nullptr);
                qint64 unset = -1;
                if (newState == GST_STATE_PLAYING)
                    ch->playingAt_.compare_exchange_strong(unset, steadyNs());
            }
            break;
        default:
            break;
        }
        gst_message_unref(msg); // a dropped message is ours to free
        return GST_BUS_DROP;
    }

    bool waitPrerolled()
    {
        GstState cur = GST_STATE_NULL;
        const GstStateChangeReturn r = gst_element_get_state(GST_ELEMENT(pipe_), &cur, nullptr, sound::kOpenTimeout);
        return (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL) && !error_;
    }

    // Back to the first sample of a sound that has already played; a stream
    // that cannot seek is opened afresh.
    bool rewind()
    {
        gst_element_set_state(GST_ELEMENT(pipe_), GST_STATE_PAUSED);
        if (gst_element_seek_simple(GST_ELEMENT(pipe_), GST_FORMAT_TIME,
                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0)
            && waitPrerolled()) {
            eos_ = false;
            started_ = false;
            return true;
        }
        const QString file = file_, alias = alias_;
        return open(file, type_, alias);
    }

    void waitForEnd()
    {
        const quint64 gen = generation_;
        const sound::WaitLimits limits = sound::waitLimits();
        // A length the sequencer reports for a corrupt file can be days.
        const qint64 limitMs = durationNs_ >= 0
            ? std::min(limits.longestMs, durationNs_ / 1000000 + limits.overrunMs)
            : limits.longestMs;
        QElapsedTimer clock, sinceProgress;
        clock.start();
        sinceProgress.start();
        gint64 lastPos = -1;

        InputHold hold;
        QEventLoop loop;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (generation_ != gen || !pipe_ || eos_ || error_) {
                loop.quit();
                return;
            }
            gint64 pos = -1;
            if (gst_element_query_position(GST_ELEMENT(pipe_), GST_FORMAT_TIME, &pos) && pos != lastPos) {
                lastPos = pos;
                sinceProgress.restart();
            }
            if (sinceProgress.elapsed() > kStallMs || clock.elapsed() > limitMs)
                loop.quit();
        });
        poll.start(kPollMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    GstPipeline* pipe_ = nullptr; // the pipeline that holds the file: a playbin or synth_.pipeline
    // The channel's MIDI pipeline, kept from its first MIDI file until release().
    struct Synthesizer {
        GstPipeline* pipeline = nullptr;
        GstElement* source = nullptr; // its filesrc
        bool headless = false;        // the output it was made for
    } synth_;
    std::atomic<bool> synthActive_{false}; // synth_ holds the channel's file
    QString file_;
    QString alias_;
    sound::DeviceType type_ = sound::DeviceType::WaveAudio;
    gint64 durationNs_ = -1;
    bool started_ = false; // played since the last preroll
    quint64 generation_ = 0;
    std::atomic<bool> eos_{false};
    std::atomic<bool> error_{false};
    std::atomic<qint64> playingAt_{-1};
    std::atomic<int> peak_{0};
};

} // namespace

std::unique_ptr<sound::ChannelBackend> sound::makeChannelBackend()
{
    return std::make_unique<GstChannel>();
}

void sound::initBackend()
{
    if (gst_is_initialized())
        return;
    gst_init(nullptr, nullptr);
    // Loading the plugins a play needs now, at start-up, keeps their loading
    // out of the first key click (a plugin that is not installed is skipped).
    static const char* const plugins[] = {
        "coreelements", "playback", "typefindfunctions", "audioconvert", "audioresample", "volume",
        "pulseaudio", "alsa", "wavparse", "audioparsers", "id3demux", "mpg123",
        "midi", "fluidsynthmidi",
    };
    for (const char* name : plugins)
        if (GstPlugin* p = gst_plugin_load_by_name(name))
            gst_object_unref(p);
}

void sound::setHeadlessOutput(bool on)
{
    g_output = on ? OutputChoice::Headless : OutputChoice::Desktop;
}

void sound::setAutomaticOutput()
{
    g_output = OutputChoice::Automatic;
}

bool sound::headlessOutput()
{
    switch (g_output) {
    case OutputChoice::Headless: return true;
    case OutputChoice::Desktop: return false;
    case OutputChoice::Automatic: break;
    }
    return automaticHeadless();
}

int sound::livePipelines()
{
    return g_livePipelines.load();
}

int sound::pipelinesBuilt()
{
    return g_pipelinesBuilt.load();
}

void sound::setWaitLimits(const WaitLimits& limits)
{
    g_waitLimits = limits;
}

sound::WaitLimits sound::waitLimits()
{
    return g_waitLimits;
}

void sound::releaseBackend()
{
    if (!g_soundFontHolder)
        return;
    gst_element_set_state(g_soundFontHolder, GST_STATE_NULL);
    gst_object_unref(g_soundFontHolder);
    g_soundFontHolder = nullptr;
}

namespace {

// 0 and 2 are GstAutoplugSelectResult's TRY and SKIP (its header is private to decodebin).
gint onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    constexpr gint kTry = 0, kSkip = 2;
    const bool picture = gst_element_factory_list_is_type(
        factory, GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO
                     | GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE);
    return picture ? kSkip : kTry;
}

void onElementSetup(GstElement*, GstElement* element, gpointer)
{
    GstElementFactory* f = gst_element_get_factory(element);
    if (!f)
        return;
    const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f));
    if (g_str_equal(name, "fluiddec")) {
        // Set up, and started, on the streaming thread that runs this.
        sound::setUpSynthesizer(element);
    }
    // playbin's own handler comes first and lets every decoder be tried;
    // this one then turns the picture and video decoders down.
    if (g_str_equal(name, "uridecodebin")
        && !g_signal_handler_find(element, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                  reinterpret_cast<gpointer>(&onAutoplugSelect), nullptr))
        g_signal_connect(element, "autoplug-select", G_CALLBACK(&onAutoplugSelect), nullptr);
}

} // namespace

GstElement* sound::makeSoundPlaybin(const QString& path, const char* name, GstElement* audioSink)
{
    GstElement* playbin = gst_element_factory_make("playbin", name);
    gchar* uri = gst_filename_to_uri(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), nullptr);
    if (!playbin || !uri) {
        g_free(uri);
        if (playbin)
            gst_object_unref(gst_object_ref_sink(playbin));
        if (audioSink)
            gst_object_unref(gst_object_ref_sink(audioSink));
        return nullptr;
    }
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
    // Sound only: no video, subtitles or visualisation; an MP3's cover
    // picture must not open a video window.
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio");
    g_object_set(playbin, "audio-sink", audioSink, "video-sink", gst_element_factory_make("fakesink", nullptr),
                 nullptr);
    g_signal_connect(playbin, "element-setup", G_CALLBACK(&onElementSetup), nullptr);
    return playbin;
}

bool sound::holdsAudioOf(GstElement* pipeline, DeviceType type, bool isSynthesizer)
{
    // midiparse prerolls on nothing but a standard MIDI file (or one in RIFF).
    if (isSynthesizer)
        return true;
    gint audioStreams = 0;
    g_object_get(pipeline, "n-audio", &audioStreams, nullptr);
    if (audioStreams <= 0)
        return false;
    if (type == DeviceType::MpegVideo)
        return true; // the MPEG device takes any decodable audio
    static const char* const wave[] = {"audio/x-wav", nullptr};
    static const char* const midi[] = {"audio/midi", "audio/riff-midi", nullptr};
    const char* const* wanted = type == DeviceType::WaveAudio ? wave : midi;

    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more && !found) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* f = gst_element_get_factory(e);
            if (f && g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), "typefind")) {
                GstCaps* caps = nullptr;
                g_object_get(e, "caps", &caps, nullptr);
                if (caps && gst_caps_get_size(caps) > 0) {
                    const gchar* media = gst_structure_get_name(gst_caps_get_structure(caps, 0));
                    for (const char* const* w = wanted; *w; ++w)
                        found = found || g_str_equal(media, *w);
                }
                if (caps)
                    gst_caps_unref(caps);
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            more = false;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}
