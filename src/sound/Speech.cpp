// SPDX-License-Identifier: GPL-3.0-or-later
// The speech engine: reading (MeCab) and synthesis (espeak-ng) run on a worker
// thread, the samples play through a GStreamer pipeline of the engine's own
// (appsrc → audioconvert → audioresample → sink), into the output the sound
// channels use (AudioOutput.h), or headless a silent real-time sink.
//
// A text is read and spoken sentence by sentence, and the samples go to the
// pipeline as espeak-ng makes them, so a long entry starts sounding as soon as
// its first words are synthesized instead of after the whole of it. The
// synthesis keeps only a little ahead of the playback: before each clause it
// waits until less than kAheadMs of sound is queued, so an entry of any length
// plays in the same memory, and ■ (teardown) drops what is queued.
//
// Every speak gets a new generation number and a pipeline of its own; the
// worker stops at its next chunk once the generation has moved on, and never
// pushes into a later speak's pipeline, so a text replaced or stopped while it
// was still being synthesized never goes on sounding.
#include "sound/SpeechEngine.h"

#include "formats/FileWrite.h"
#include "platform/Modal.h"
#include "platform/MessageBox.h"
#include "sound/AudioOutput.h"
#include "sound/PlaceNameLexicon.h"
#include "sound/SoundBackend.h"
#include "sound/SpeechAdjust.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QThreadPool>
#include <QtEndian>
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// How much sound the synthesis may have queued before it waits, in ms. espeak-ng
// makes a clause of a few seconds in tens of ms, so two seconds ride out a
// worker that wakes late on a loaded machine (or reads its next sentence)
// without a gap, for 88 KB at espeak-ng's 22,050 samples a second. What is
// queued at most is this and the clause being made: a clause is a few seconds
// in an announcement, and at most the reading of one piece (SpeechText.h).
constexpr int kAheadMs = 2000;

// The samples of one speak between the worker and the pipeline: what has gone
// into the source and not yet out of it.
class Flow {
public:
    void pushed(guint64 bytes)
    {
        std::lock_guard lock(lock_);
        queued_ += bytes;
    }
    // On a streaming thread: a buffer left the source.
    void left(guint64 bytes)
    {
        std::lock_guard lock(lock_);
        queued_ -= std::min(queued_, bytes);
        changed_.notify_all();
    }
    // The pipeline is gone: nothing waits for it any more.
    void close()
    {
        std::lock_guard lock(lock_);
        closed_ = true;
        changed_.notify_all();
    }
    // Waits until at most `bytes` are queued; false once the pipeline is gone.
    bool waitUntilAtMost(guint64 bytes)
    {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return closed_ || queued_ <= bytes; });
        return !closed_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    guint64 queued_ = 0;
    bool closed_ = false;
};

bool startGst()
{
    if (gst_is_initialized())
        return true;
    return gst_init_check(nullptr, nullptr, nullptr);
}

std::mutex g_probeLock;
std::shared_ptr<const speech::EngineProbe> g_probe;

std::shared_ptr<const speech::EngineProbe> currentProbe()
{
    std::lock_guard lock(g_probeLock);
    return g_probe;
}

// What watches the buffers leaving a speak's source: its flow, always, and
// the test probe's samplesPlayed when one is set.
struct SourceWatch {
    std::shared_ptr<Flow> flow;
    std::shared_ptr<const speech::EngineProbe> probe;
};

// On a streaming thread: each buffer that leaves the source.
GstPadProbeReturn onLeaving(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    const SourceWatch& watch = *static_cast<const SourceWatch*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    watch.flow->left(gst_buffer_get_size(buffer));
    GstMapInfo map;
    if (watch.probe && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        watch.probe->samplesPlayed(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void watchSource(GstElement* src, const std::shared_ptr<Flow>& flow)
{
    std::shared_ptr<const speech::EngineProbe> probe = currentProbe();
    if (probe && !probe->samplesPlayed)
        probe.reset();
    GstPad* pad = gst_element_get_static_pad(src, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onLeaving, new SourceWatch{flow, std::move(probe)},
                      [](gpointer p) { delete static_cast<SourceWatch*>(p); });
    gst_object_unref(pad);
}

enum class Outcome { Spoken, NothingToSay, Failed };

// Reads the text sentence by sentence (each is MeCab's to read on its own, so
// the first is ready without reading the rest, and a long one in pieces) and
// speaks it into `sink` clause by clause, asking `room` before each (outside
// the voice's lock, which the adjustment dialog also takes); `room` false
// ends the speak.
Outcome speakText(const QString& text, const speech::VoiceSettings& settings, const speech::SampleSink& sink,
                  const std::function<bool()>& cancelled, const speech::EngineProbe* probe = nullptr,
                  const std::function<bool()>& room = {})
{
    speech::PacedVoice voice(settings, sink, cancelled);
    const std::vector<speech::Clause> sentences = speech::splitClauses(text, speech::Pause::Period);
    for (size_t i = 0; i < sentences.size(); ++i) {
        if (probe && probe->sentenceStarts)
            probe->sentenceStarts(int(i), int(sentences.size()));
        for (const QString& piece : speech::readingPieces(sentences[i].text)) {
            const QString kana = speech::reading(piece);
            if (kana.isNull())
                return Outcome::Failed; // MeCab did not start
            // The voice pauses between clauses as it would in one call.
            for (const speech::Clause& clause : speech::splitClauses(speech::speakableKana(kana))) {
                if ((room && !room()) || !voice.speak(clause.text))
                    return Outcome::Failed;
            }
        }
        voice.pauseAtLeast(sentences[i].after);
    }
    return voice.spokeSomething() ? Outcome::Spoken : Outcome::NothingToSay;
}

// What the first speak would otherwise wait for, done as the engine starts:
// the voice settings and espeak-ng's voice list (voiceSettings), the place
// names (read whole from their files), MeCab's first words and the reading
// dictionary (reading), the speech pipeline's plugin.
void warmUp()
{
    speech::voiceSettings();
    placenames::size();
    speech::reading(QStringLiteral("次は、市役所前です。"));
    for (const char* name : {"appsrc", "audioconvert", "audioresample"})
        if (GstElement* e = gst_element_factory_make(name, nullptr))
            gst_object_unref(gst_object_ref_sink(e));
    // The postal list, for the region of a route's stops: a second's reading,
    // on another thread, so that a speak queued behind the warm-up does not
    // wait for it and the first reading after a route set seldom does.
    QThreadPool::globalInstance()->start([] { placenames::readAddressesAhead(); });
}

// The engine uses MeCab and espeak-ng on its one worker thread only: the
// warm-up first, then each speak's reading and synthesis, in order. A speak on
// the GUI thread only starts its pipeline and hands the text over (the output
// rate is taken once, as the engine starts), so it never waits for the worker.
// Other callers (the adjustment dialog's voice list, tapetool) reach the same
// libraries only through the functions of SpeechVoice and SpeechText, each of
// which holds its library's lock.
class GstSpeechEngine final : public QObject, public SpeechEngine, public speech::Speaker {
public:
    explicit GstSpeechEngine(int rate) : generation_(std::make_shared<std::atomic<quint64>>(0)), rate_(rate)
    {
        pool_.setMaxThreadCount(1);
        pool_.start(&warmUp);
    }

    ~GstSpeechEngine() override
    {
        ++*generation_; // a synthesis still running gives up at its next chunk
        teardown();     // or, waiting for room, at once
        pool_.waitForDone();
    }

    // With the adjustments in use, read on the worker.
    void speak(const QString& text) override { speakAs(text, std::nullopt); }

    void speakWith(const QString& text, const speech::VoiceSettings& settings) override { speakAs(text, settings); }

    void stop() override
    {
        ++*generation_;
        pending_ = false;
        failed_ = false;
        teardown();
    }

    int status() const override
    {
        if (failed_)
            return -1;
        if (pending_)
            return 1;
        if (playback_) {
            if (playback_->failed.load())
                return -1;
            if (!playback_->ended.load())
                return 1;
        }
        return 0;
    }

    void adjust(QWidget* owner, const QString& title) override
    {
        speech::SpeechAdjustDialog dialog(speech::voiceSettings(), this, owner);
        dialog.setWindowTitle(title);
        const bool ok = modal::exec(&dialog) == QDialog::Accepted;
        if (dialog.tried())
            stop(); // the sample does not go on speaking behind the panel
        if (ok && !speech::setVoiceSettings(dialog.settings()))
            msgbox::show(QStringLiteral("音声の調節を保存できませんでした。\r\n") + speech::voiceSettingsFile(),
                       msgbox::OkOnly | msgbox::Exclamation, QString(), owner);
    }

private:
    // A new speak: `settings`, or when none the adjustments in use.
    void speakAs(const QString& text, std::optional<speech::VoiceSettings> settings)
    {
        stop();
        if (text.trimmed().isEmpty())
            return;
        const quint64 gen = ++*generation_;
        const int rate = rate_;
        GstElement* src = startPipeline(rate);
        if (!src) {
            failed_ = true;
            return;
        }
        pending_ = true;
        std::shared_ptr<std::atomic<quint64>> current = generation_;
        std::shared_ptr<const speech::EngineProbe> probe = currentProbe();
        std::shared_ptr<Flow> flow = playback_->flow;
        // The worker keeps its own reference to the source: a stop tears the
        // pipeline down meanwhile, and a push into it then only comes back flushing.
        pool_.start([this, text, settings, gen, current, src, probe, rate, flow] {
            auto cancelled = [current, gen] { return current->load() != gen; };
            const guint64 ahead = guint64(rate) * 2 * kAheadMs / 1000;
            auto room = [&] { return flow->waitUntilAtMost(ahead) && !cancelled(); };
            guint64 pushed = 0; // samples so far
            auto push = [&](const qint16* samples, qsizetype count) {
                if (cancelled() || count <= 0)
                    return;
                if (probe && probe->samplesQueued)
                    probe->samplesQueued(reinterpret_cast<const char*>(samples), count * 2);
                flow->pushed(guint64(count) * 2);
                GstBuffer* buffer = gst_buffer_new_memdup(samples, gsize(count) * 2);
                GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(pushed, GST_SECOND, guint64(rate));
                pushed += guint64(count);
                GST_BUFFER_DURATION(buffer) =
                    gst_util_uint64_scale(pushed, GST_SECOND, guint64(rate)) - GST_BUFFER_PTS(buffer);
                GstFlowReturn flow = GST_FLOW_OK;
                g_signal_emit_by_name(src, "push-buffer", buffer, &flow);
                gst_buffer_unref(buffer);
            };
            const Outcome outcome = cancelled()
                ? Outcome::Failed
                : speakText(text, settings ? *settings : speech::voiceSettings(), push, cancelled, probe.get(),
                            room);
            if (!cancelled()) {
                GstFlowReturn flow = GST_FLOW_OK;
                g_signal_emit_by_name(src, "end-of-stream", &flow);
                QMetaObject::invokeMethod(
                    this, [this, gen, outcome] { synthesized(gen, outcome); }, Qt::QueuedConnection);
            }
            gst_object_unref(src);
        });
    }

    struct Playback {
        GstElement* pipeline = nullptr;
        std::shared_ptr<Flow> flow = std::make_shared<Flow>();
        GstSpeechEngine* engine = nullptr;
        quint64 id = 0;
        std::atomic<bool> ended{false};
        std::atomic<bool> failed{false};
    };

    // On a streaming thread: notes the end and lets the engine's thread tidy up.
    static GstBusSyncReply onBus(GstBus*, GstMessage* msg, gpointer data)
    {
        auto* p = static_cast<Playback*>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(msg);
        if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
            if (type == GST_MESSAGE_ERROR)
                p->failed = true;
            p->ended = true;
            GstSpeechEngine* engine = p->engine;
            const quint64 id = p->id;
            QMetaObject::invokeMethod(
                engine, [engine, id] { engine->playbackEnded(id); }, Qt::QueuedConnection);
        }
        gst_message_unref(msg);
        return GST_BUS_DROP; // nobody pops this bus; keep nothing on it
    }

    void synthesized(quint64 gen, Outcome outcome)
    {
        if (gen != generation_->load())
            return; // replaced or stopped meanwhile
        pending_ = false;
        if (outcome == Outcome::Failed)
            failed_ = true;
        if (outcome != Outcome::Spoken)
            teardown(); // what was spoken before a failure stops with it
    }

    void playbackEnded(quint64 id)
    {
        if (!playback_ || playback_->id != id)
            return;
        if (playback_->failed.load())
            failed_ = true;
        teardown();
    }

    // A pipeline for a new speak, playing as soon as samples come; its source
    // (a reference of the caller's own), or nullptr.
    GstElement* startPipeline(int rate)
    {
        if (rate <= 0 || !startGst())
            return nullptr;
        GstElement* pipeline = gst_pipeline_new("speech");
        GstElement* src = gst_element_factory_make("appsrc", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        GstElement* sink = sound::makeOutputSink(sound::headlessOutput() ? sound::OutputSink::Silent
                                                                         : sound::chooseOutput(sound::observeOutput()));
        if (!pipeline || !src || !convert || !resample || !sink) {
            for (GstElement* e : {pipeline, src, convert, resample, sink})
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            return nullptr;
        }
        gst_bin_add_many(GST_BIN(pipeline), src, convert, resample, sink, nullptr);
        if (!gst_element_link_many(src, convert, resample, sink, nullptr)) {
            gst_object_unref(pipeline);
            return nullptr;
        }
        GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING,
                                            Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "S16LE" : "S16BE", "rate",
                                            G_TYPE_INT, rate, "channels", G_TYPE_INT, 1, "layout",
                                            G_TYPE_STRING, "interleaved", nullptr);
        // The source itself never blocks (max-bytes 0): the worker pushes while it
        // holds the voice's lock, and waits for room between clauses instead (Flow).
        g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes", guint64(0), nullptr);
        gst_caps_unref(caps);

        auto playback = std::make_unique<Playback>();
        watchSource(src, playback->flow);
        playback->pipeline = pipeline;
        playback->engine = this;
        playback->id = ++playbackIds_;
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, &GstSpeechEngine::onBus, playback.get(), nullptr);
        gst_object_unref(bus);
        playback_ = std::move(playback);

        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            teardown();
            return nullptr;
        }
        return GST_ELEMENT(gst_object_ref(src));
    }

    void teardown()
    {
        if (!playback_)
            return;
        GstElement* pipeline = playback_->pipeline;
        gst_element_set_state(pipeline, GST_STATE_NULL); // joins the streaming threads
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline); // and with it every buffer it held
        playback_->flow->close();
        playback_.reset();
    }

    std::shared_ptr<std::atomic<quint64>> generation_;
    const int rate_; // espeak-ng's output rate, fixed once it has started
    bool pending_ = false; // a synthesis for the current generation is running
    bool failed_ = false;
    std::unique_ptr<Playback> playback_;
    quint64 playbackIds_ = 0;
    QThreadPool pool_;
};

} // namespace

std::unique_ptr<SpeechEngine> speech::createEngine()
{
    if (!voiceAvailable() || !readerAvailable() || !startGst())
        return nullptr;
    // fakesink stands in for any output that is missing.
    for (const char* e : {"appsrc", "audioconvert", "audioresample", "fakesink"})
        if (!sound::hasElement(e))
            return nullptr;
    return std::make_unique<GstSpeechEngine>(voiceRate());
}

void speech::setEngineProbe(const EngineProbe& probe)
{
    std::lock_guard lock(g_probeLock);
    g_probe = probe.samplesPlayed || probe.samplesQueued || probe.sentenceStarts
        ? std::make_shared<const EngineProbe>(probe)
        : nullptr;
}

QByteArray speech::synthesize(const QString& text, int* rate)
{
    if (rate)
        *rate = 0;
    QByteArray pcm;
    const Outcome outcome = speakText(
        text, voiceSettings(),
        [&pcm](const qint16* samples, qsizetype count) {
            pcm.append(reinterpret_cast<const char*>(samples), count * qsizetype(sizeof(qint16)));
        },
        {});
    if (outcome != Outcome::Spoken || pcm.isEmpty())
        return {};
    if (rate)
        *rate = voiceRate();
    return pcm;
}

bool speech::writeWav(const QString& path, const QByteArray& pcm, int rate, QString* why, fileio::WriteResult* result)
{
    if (rate <= 0 || pcm.size() % 2 != 0 || quint64(pcm.size()) > 0xFFFFFFFFull - 36) {
        if (why)
            *why = QStringLiteral("WAVにできない音声です");
        return false;
    }
    auto le32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    };
    auto le16 = [](QByteArray& b, quint16 v) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    };
    const quint32 dataSize = quint32(pcm.size());
    QByteArray wav;
    wav.reserve(44 + pcm.size());
    wav.append("RIFF", 4);
    le32(wav, 36 + dataSize);
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    le32(wav, 16);            // size of the format chunk
    le16(wav, 1);             // PCM
    le16(wav, 1);             // mono
    le32(wav, quint32(rate)); // samples a second
    le32(wav, quint32(rate) * 2);
    le16(wav, 2);  // bytes a sample frame
    le16(wav, 16); // bits a sample
    wav.append("data", 4);
    le32(wav, dataSize);
    const qsizetype samples = wav.size();
    wav.append(pcm);
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        for (qsizetype i = samples; i + 1 < wav.size(); i += 2)
            std::swap(wav[i], wav[i + 1]);
    }

    const fileio::WriteResult written = fileio::writeFile(path, wav);
    if (!written.ok() && why)
        *why = written.error;
    if (result)
        *result = written;
    return written.ok();
}
