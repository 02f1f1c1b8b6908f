// SPDX-License-Identifier: GPL-3.0-or-later
// The sound channels through the real GStreamer pipelines, into the real-time
// sink without a sound card, with the sample sounds of examples/sounds.
// Times are only ever checked from below: a loaded machine makes them longer
// (a wait that must end has a guard of many times its bound instead).
#include "QuietOutput.h"
#include "platform/Platform.h"
#include "sound/AudioOutput.h"
#include "sound/SoundBackend.h"
#include "sound/SoundChannels.h"
#include "sound/SpeechEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <ostream>
#include <vector>

using SoundChannels::Channel;
using SoundChannels::ChannelState;

namespace {

QString sample(const QString& name)
{
    return QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/") + name;
}

// The length of a PCM WAV file in ms, from its header; the MP3 and MIDI forms
// of a sample are written with the same length.
double wavMs(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray b = f.readAll();
    auto u32 = [&](int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
            | quint32(quint8(b[at + 3])) << 24;
    };
    if (b.size() < 44 || !b.startsWith("RIFF"))
        return 0;
    quint32 byteRate = 0;
    for (int at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt ")
            byteRate = u32(at + 16);
        if (id == "data" && byteRate)
            return 1000.0 * size / byteRate;
        at += 8 + int(size) + int(size & 1);
    }
    return 0;
}

const char* stateName(ChannelState s)
{
    switch (s) {
    case ChannelState::Closed: return "closed";
    case ChannelState::Open: return "open";
    case ChannelState::Playing: return "playing";
    }
    return "?";
}

// Runs a GStreamer description whose "filesink location=%1" writes `path`,
// with gst-launch-1.0 in a process of its own (the encoders keep memory that a
// leak checker would blame on the test); false when the tool or one of the
// elements is missing, or it did not run to its end.
bool encode(const QString& description, const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")}
                                                      + QProcess::splitCommand(description.arg(path)));
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 && QFileInfo(path).size() > 0;
}

// The ways (pixel format, encoder, parser) a video of each kind can be made
// here: "h264" (4:2:0), "h265-444" (HEVC 4:4:4, which the HEVC decoder
// libde265 crashes on).
std::vector<const char*> videoEncoders(const char* kind)
{
    if (QByteArray(kind) == "h265-444")
        return {"Y444 ! x265enc ! h265parse"};
    return {"I420 ! x264enc ! h264parse", "I420 ! openh264enc ! h264parse"};
}

// A second of test video in MP4, with a second of a 440 Hz tone as MP3 beside
// it when `withSound`; false when no encoder for the kind is installed.
bool writeVideo(const QString& path, const char* kind, bool withSound)
{
    for (const char* encoder : videoEncoders(kind)) {
        QString d = QStringLiteral("mp4mux name=mux ! filesink location=%1 "
                                   "videotestsrc num-buffers=10 ! video/x-raw,width=160,height=120,framerate=10/1,format=")
            + QLatin1String(encoder) + QStringLiteral(" ! mux. ");
        if (withSound)
            d += QStringLiteral("audiotestsrc num-buffers=10 samplesperbuffer=2205 ! audio/x-raw,rate=22050,channels=1 "
                                "! audioconvert ! lamemp3enc ! mpegaudioparse ! mux. ");
        if (encode(d, path))
            return true;
    }
    return false;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundChannels::setHeadless(true);
        SoundChannels::setAliasBase(QString());
        SoundChannels::startBackend(); // as start-up does once the windows show
        SoundChannels::closeAll();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_GT(wavMs(sample(QStringLiteral("key.wav"))), 0) << "run scripts/make-sounds.py";
    }
    void TearDown() override
    {
        SoundChannels::closeAll();
        SoundChannels::setAliasBase(QString());
        SoundChannels::setPlayObserver(nullptr);
        platform::setSleeper(nullptr);
        sound::setWaitLimits({});
    }

    // A copy of a sample under another name, in a folder of the test's own.
    QString copyAs(const QString& sampleName, const QString& newName)
    {
        const QString to = tmp.filePath(newName);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(sample(sampleName), to)) << qPrintable(to);
        return to;
    }
    // A picture of the given format (as QImage writes it) under `name`.
    QString writePicture(const QString& name, const char* format)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(picture.save(path, format)) << format;
        return path;
    }
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    // Lets events run until the channel's sound has started (or a generous
    // guard runs out, so a fault fails the test instead of hanging it).
    static bool startedToSound(Channel channel)
    {
        QElapsedTimer guard;
        guard.start();
        while (SoundChannels::channelInfo(channel).msToPlaying < 0 && guard.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return SoundChannels::channelInfo(channel).msToPlaying >= 0;
    }
    // A sound that outlasts the checks that follow it however slowly they run
    // (a loaded machine, the sanitizers: pre.wav's 1.3 s did not):
    // a minute of a quiet 8 kHz tone, written as the tape tool writes speech.
    QString longSound()
    {
        const QString path = tmp.filePath(QStringLiteral("long.wav"));
        if (QFileInfo::exists(path))
            return path;
        const int rate = 8000;
        QByteArray pcm;
        for (int i = 0; i < 60 * rate; ++i) {
            const qint16 sample = (i / 20) % 2 ? 2000 : -2000;
            pcm.append(char(sample & 0xFF)).append(char((sample >> 8) & 0xFF));
        }
        EXPECT_TRUE(speech::writeWav(path, pcm, rate));
        return path;
    }
    // Starts longSound() on the channel.
    void startLongSound(Channel channel)
    {
        SoundChannels::play(longSound(), channel, false, 0);
        ASSERT_TRUE(startedToSound(channel));
        ASSERT_EQ(SoundChannels::channelInfo(channel).state, ChannelState::Playing);
    }
    // Lets events run until `n` channel pipelines exist (or a guard runs out).
    static int livePipelinesSoon(int n)
    {
        QElapsedTimer guard;
        guard.start();
        while (sound::livePipelines() != n && guard.elapsed() < 2000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return sound::livePipelines();
    }
    static void runEventsFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }

    QTemporaryDir tmp;
};

// --- Every device type plays, whatever the case of the extension ----------

struct PlayCase {
    const char* sample; // in examples/sounds
    const char* as;     // the name it is played under; empty: its own
};
void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.sample << (*c.as ? " as " : "") << c.as;
}

class SoundPlays : public SoundTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SoundPlays, AsynchronousPlayOpensTheFileAndStartsToSound)
{
    const PlayCase c = GetParam();
    const QString file = *c.as ? copyAs(QString::fromLatin1(c.sample), QString::fromLatin1(c.as))
                               : sample(QString::fromLatin1(c.sample));
    QElapsedTimer clock;
    clock.start();
    SoundChannels::play(file, Channel::S1, false, 0);
    ASSERT_TRUE(startedToSound(Channel::S1)) << qPrintable(file);
    const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S1);
    EXPECT_NE(info.state, ChannelState::Closed);
    EXPECT_EQ(info.fileName, file);
    EXPECT_EQ(info.pipelineName, SoundChannels::alias(Channel::S1));
}

INSTANTIATE_TEST_SUITE_P(Types, SoundPlays,
                         ::testing::Values(PlayCase{"key.wav", ""}, PlayCase{"key.mp3", ""},
                                           PlayCase{"key.mid", ""}, PlayCase{"key.wav", "KEY.WAV"},
                                           PlayCase{"key.mp3", "Key.Mp3"}, PlayCase{"key.mid", "key.MID"},
                                           // The MPEG device takes any sound it can decode.
                                           PlayCase{"key.wav", "wave-inside.mp3"}));

// --- A blocking play returns after the sound, then waits its delay ---------

class SoundBlocks : public SoundTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundBlocks, ReturnsOnlyAfterTheSoundAndLeavesTheChannelOpen)
{
    const QString file = sample(QString::fromLatin1(GetParam()));
    const double ms = wavMs(sample(QStringLiteral("key.wav")));
    QElapsedTimer clock;
    clock.start();
    SoundChannels::play(file, Channel::S2, true, 0);
    const qint64 took = clock.elapsed();
    EXPECT_GE(double(took), 0.9 * ms) << "returned before the sound could end";
    const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S2);
    EXPECT_GE(info.msToPlaying, 0) << "never started";
    EXPECT_GT(info.peak, 0.01) << "played silence";
    // The sound is over, the device stays open with its file.
    EXPECT_EQ(info.state, ChannelState::Open) << stateName(info.state);
    EXPECT_EQ(info.fileName, file);
}

INSTANTIATE_TEST_SUITE_P(Types, SoundBlocks, ::testing::Values("key.wav", "key.mp3", "key.mid"));

TEST_F(SoundTest, BlockingPlaySleepsItsDelayAfterTheSoundHasEnded)
{
    const QString file = sample(QStringLiteral("key.wav"));
    const double ms = wavMs(file);
    QElapsedTimer clock;
    clock.start();
    std::vector<int> slept;
    qint64 sleptAt = -1;
    ChannelState stateAtSleep = ChannelState::Closed;
    platform::setSleeper([&](int d) {
        slept.push_back(d);
        sleptAt = clock.elapsed();
        stateAtSleep = SoundChannels::channelInfo(Channel::S2).state;
    });
    SoundChannels::play(file, Channel::S2, true, 250);
    ASSERT_EQ(slept, std::vector<int>{250});
    EXPECT_GE(double(sleptAt), 0.9 * ms);
    EXPECT_EQ(stateAtSleep, ChannelState::Open) << stateName(stateAtSleep);

    // An asynchronous play sleeps nothing.
    slept.clear();
    SoundChannels::play(file, Channel::S2, false, 250);
    EXPECT_TRUE(slept.empty());
}

// --- Names that close the channel, and names that leave it alone -----------

struct ClosingCase {
    const char* what;
    const char* name;
    const char* sample;   // copied under `name`; null: `content` is written instead
    const char* content;
    const char* picture = nullptr; // instead: a picture of this format, saved under `name`
    const char* video = nullptr;   // instead: an MP4 without sound of this kind (see videoEncoders)
};
void PrintTo(const ClosingCase& c, std::ostream* os)
{
    *os << c.what << " (" << c.name << ")";
}

class SoundCloses : public SoundTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(SoundCloses, AnExistingFileThatCannotPlayLeavesTheChannelClosed)
{
    const ClosingCase c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    QString file;
    if (c.video) {
        file = tmp.filePath(name);
        if (!writeVideo(file, c.video, false))
            GTEST_SKIP() << "no " << c.video << " encoder installed";
    } else if (c.picture) {
        file = writePicture(name, c.picture);
    } else {
        file = c.sample ? copyAs(QString::fromLatin1(c.sample), name) : writeFile(name, QByteArray(c.content));
    }
    startLongSound(Channel::S3);
    std::vector<bool> asked;
    SoundChannels::setPlayObserver([&](const QString& f, Channel ch, bool w) {
        EXPECT_EQ(f, file);
        EXPECT_EQ(ch, Channel::S3);
        asked.push_back(w);
    });
    for (bool wait : {false, true}) {
        SoundChannels::play(file, Channel::S3, wait, 0);
        const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S3);
        EXPECT_EQ(info.state, ChannelState::Closed) << c.what << ", wait " << wait << ": " << stateName(info.state);
        EXPECT_TRUE(info.fileName.isEmpty()) << c.what;
        EXPECT_TRUE(info.pipelineName.isEmpty()) << c.what;
    }
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SoundCloses,
    ::testing::Values(ClosingCase{"a four-letter extension", "bell.wave", "key.wav", nullptr},
                      ClosingCase{"another sound type", "x.ogg", "key.wav", nullptr},
                      ClosingCase{"text named .wav", "notes.wav", nullptr, "this is not a sound\n"},
                      ClosingCase{"an empty .wav", "empty.wav", nullptr, ""},
                      ClosingCase{"garbage named .mid", "noise.mid", nullptr, "MThd garbage"},
                      ClosingCase{"MP3 content named .wav", "mpeg.wav", "key.mp3", nullptr},
                      ClosingCase{"WAV content named .mid", "wave.mid", "key.wav", nullptr},
                      // Pictures and videos: no sound, and nothing may try to show them.
                      ClosingCase{"a PNG picture named .wav", "picture.wav", nullptr, nullptr, "PNG"},
                      ClosingCase{"a PNG picture named .mp3", "picture.mp3", nullptr, nullptr, "PNG"},
                      ClosingCase{"a JPEG picture named .mid", "photo.mid", nullptr, nullptr, "JPEG"},
                      ClosingCase{"a JPEG picture named .mp3", "photo.mp3", nullptr, nullptr, "JPEG"},
                      ClosingCase{"an H.264 video named .mp3", "clip.mp3", nullptr, nullptr, nullptr, "h264"},
                      ClosingCase{"an H.264 video named .wav", "clip.wav", nullptr, nullptr, nullptr, "h264"},
                      ClosingCase{"an H.264 video named .mid", "clip.mid", nullptr, nullptr, nullptr, "h264"},
                      // A decoder that crashes on it (libde265): no video is decoded at all.
                      ClosingCase{"an HEVC 4:4:4 video named .mp3", "hevc.mp3", nullptr, nullptr, nullptr,
                                  "h265-444"}));

TEST_F(SoundTest, AVideoWithASoundTrackNamedMp3PlaysItsSound)
{
    int made = 0;
    for (const char* kind : {"h264", "h265-444"}) {
        SCOPED_TRACE(kind);
        const QString file = tmp.filePath(QStringLiteral("clip-%1.mp3").arg(QLatin1String(kind)));
        if (!writeVideo(file, kind, true))
            continue;
        ++made;
        SoundChannels::play(file, Channel::S2, true, 0);
        const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S2);
        EXPECT_EQ(info.fileName, file);
        EXPECT_EQ(info.state, ChannelState::Open) << stateName(info.state);
        EXPECT_GT(info.peak, 0.01) << "played silence";
    }
    if (made == 0)
        GTEST_SKIP() << "no video encoder installed";
}

class SoundIgnores : public SoundTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundIgnores, ANameThatIsNoFileLeavesAPlayingChannelPlaying)
{
    QDir(tmp.path()).mkdir(QStringLiteral("folder.wav"));
    QString name = QString::fromLatin1(GetParam());
    name.replace(QLatin1String("$TMP"), tmp.path());
    name.replace(QLatin1String("$SOUNDS"), QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds"));

    startLongSound(Channel::S2);
    const QString playing = SoundChannels::channelInfo(Channel::S2).fileName;
    int asked = 0; // an observer sees the call all the same
    SoundChannels::setPlayObserver([&](const QString& f, Channel, bool) {
        EXPECT_EQ(f, name);
        ++asked;
    });
    for (bool wait : {false, true}) {
        SoundChannels::play(name, Channel::S2, wait, 0);
        const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S2);
        EXPECT_EQ(info.state, ChannelState::Playing) << '"' << qPrintable(name) << "\", wait " << wait << ": "
                                                     << stateName(info.state);
        EXPECT_EQ(info.fileName, playing);
    }
    EXPECT_EQ(asked, 2);
}

INSTANTIATE_TEST_SUITE_P(Names, SoundIgnores,
                         ::testing::Values("", "$TMP/missing.wav", "$TMP/folder.wav",
                                           // Taken literally: no wildcard ever matches.
                                           "$SOUNDS/*.wav", "$SOUNDS/key.wa?"));

// --- Restarts, overlap and closing ------------------------------------------

TEST_F(SoundTest, AsynchronousPlayOnAPlayingChannelSwitchesToTheNewFile)
{
    startLongSound(Channel::S1);
    const QString next = sample(QStringLiteral("step1.mp3"));
    SoundChannels::play(next, Channel::S1, false, 0);
    ASSERT_TRUE(startedToSound(Channel::S1));
    const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S1);
    EXPECT_EQ(info.fileName, next);
    EXPECT_EQ(info.state, ChannelState::Playing) << stateName(info.state);
}

TEST_F(SoundTest, AsynchronousPlayOfTheSameFileStartsItAgainFromTheBeginning)
{
    const QString file = sample(QStringLiteral("step1.wav"));
    const double ms = wavMs(file);
    SoundChannels::play(file, Channel::S1, false, 0);
    ASSERT_TRUE(startedToSound(Channel::S1));
    runEventsFor(int(ms / 2));

    QElapsedTimer clock;
    clock.start();
    SoundChannels::play(file, Channel::S1, false, 0);
    ASSERT_TRUE(startedToSound(Channel::S1));
    QElapsedTimer guard;
    guard.start();
    while (SoundChannels::channelInfo(Channel::S1).state == ChannelState::Playing && guard.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // Continuing where it was would have ended after about half its length.
    EXPECT_GE(double(clock.elapsed()), 0.9 * ms);
}

// Plays `file` on S1 and lets it sound to its end; a blocking play returns there.
void playToTheEnd(const QString& file, bool wait)
{
    SoundChannels::play(file, Channel::S1, wait, 0);
    QElapsedTimer guard;
    guard.start();
    while (SoundChannels::channelInfo(Channel::S1).state == ChannelState::Playing && guard.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

// A key pressed again plays the file its channel already holds: the prerolled
// pipeline is rewound rather than built anew, and the sound still starts from
// its first sample, whether the last play ended or is halfway through.
TEST_F(SoundTest, PlayingTheFileAChannelHoldsRewindsItsPipelineToTheBeginning)
{
    for (const char* name : {"step1.wav", "step1.mid", "step1.mp3"}) {
        const QString file = sample(QString::fromLatin1(name));
        const double ms = wavMs(sample(QStringLiteral("step1.wav")));
        for (bool wait : {false, true}) {
            for (bool halfway : {false, true}) {
                SCOPED_TRACE(testing::Message() << name << ", wait " << wait << (halfway ? ", halfway" : ", ended"));
                SoundChannels::closeAll();
                SoundChannels::play(file, Channel::S1, false, 0);
                ASSERT_TRUE(startedToSound(Channel::S1));
                if (halfway)
                    runEventsFor(int(ms / 2));
                else
                    playToTheEnd(file, true);
                const int built = sound::pipelinesBuilt();

                QElapsedTimer clock;
                clock.start();
                playToTheEnd(file, wait);
                EXPECT_EQ(sound::pipelinesBuilt(), built) << "a new pipeline was built for the same file";
                const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S1);
                EXPECT_GE(info.msToPlaying, 0) << "the replay never started to sound";
                EXPECT_EQ(info.fileName, file);
                EXPECT_GT(info.peak, 0.01) << "played silence";
                // Going on from where it stood would have ended at once or after half its length.
                EXPECT_GE(double(clock.elapsed()), 0.9 * ms);
            }
        }
    }
}

// What the channel holds is no longer what the name names, or nothing is held:
// the play builds a pipeline of its own, which plays what the file holds now.
TEST_F(SoundTest, AnotherFileAChangedFileOrAClosedChannelBuildsANewPipeline)
{
    const QString mine = copyAs(QStringLiteral("key.wav"), QStringLiteral("mine.wav"));
    const double keyMs = wavMs(mine), stepMs = wavMs(sample(QStringLiteral("step1.wav")));
    ASSERT_GT(stepMs, 1.5 * keyMs) << "the two sounds must be told apart by length";
    auto overwrite = [&](const QString& from) {
        QFile src(from), dst(mine);
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        ASSERT_TRUE(dst.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, rewritten in place
        ASSERT_EQ(dst.write(src.readAll()), src.size());
    };
    struct Row {
        const char* what;
        std::function<void()> between; // after the first play has ended
        QString second;                // the file played next
        double secondMs;
    };
    const Row rows[] = {
        {"another file", [] {}, sample(QStringLiteral("step1.wav")), stepMs},
        {"the same name rewritten with another sound",
         [&] { overwrite(sample(QStringLiteral("step1.wav"))); }, mine, stepMs},
        {"the same bytes, modified later",
         [&] {
             QFile f(mine);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QFileInfo(mine).lastModified().addSecs(60), QFileDevice::FileModificationTime));
         },
         mine, keyMs},
        {"the channel closed in between", [] { SoundChannels::closeAll(); }, mine, keyMs},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SoundChannels::closeAll();
        overwrite(sample(QStringLiteral("key.wav")));
        playToTheEnd(mine, true);
        ASSERT_EQ(SoundChannels::channelInfo(Channel::S1).fileName, mine);
        r.between();
        const int built = sound::pipelinesBuilt();
        QElapsedTimer clock;
        clock.start();
        playToTheEnd(r.second, true);
        EXPECT_EQ(sound::pipelinesBuilt(), built + 1);
        EXPECT_EQ(SoundChannels::channelInfo(Channel::S1).fileName, r.second);
        EXPECT_GE(double(clock.elapsed()), 0.9 * r.secondMs) << "it played the old sound";
        EXPECT_EQ(livePipelinesSoon(1), 1) << "the old pipeline was not freed";
    }
}

// Counts the soundfont loads of the MIDI synthesizers (fluiddec) that sit in
// a channel's pipeline, as GStreamer's own debug log reports them: fluiddec
// logs every load it makes. The shared holder of the soundfont's samples sits
// in no pipeline and is not counted.
class SoundFontLoads {
public:
    SoundFontLoads()
    {
        wasActive_ = gst_debug_is_active();
        gst_debug_set_active(TRUE);
        hadDefault_ = gst_debug_remove_log_function(gst_debug_log_default) > 0; // no debug lines on stderr
        gst_debug_add_log_function(&SoundFontLoads::onLog, this, nullptr);
        gst_debug_set_threshold_for_name("fluiddec", GST_LEVEL_DEBUG);
    }
    ~SoundFontLoads()
    {
        gst_debug_unset_threshold_for_name("fluiddec");
        gst_debug_remove_log_function(&SoundFontLoads::onLog);
        if (hadDefault_)
            gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
        gst_debug_set_active(wasActive_);
    }
    int count() const { return loads_.load(); }

private:
    static void onLog(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint, GObject* object,
                      GstDebugMessage* message, gpointer self)
    {
        const gchar* text = gst_debug_message_get(message);
        if (!object || !text || !g_str_equal(gst_debug_category_get_name(category), "fluiddec")
            || !g_str_has_prefix(text, "loading soundfont file"))
            return;
        GstObject* parent = gst_object_get_parent(GST_OBJECT(object));
        if (!parent)
            return;
        gst_object_unref(parent);
        ++static_cast<SoundFontLoads*>(self)->loads_;
    }
    std::atomic<int> loads_{0};
    bool wasActive_ = false;
    bool hadDefault_ = false;
};

// The key click and the route-set sound share S1: a channel whose MIDI file
// changes plays the new file through the synthesizer it has, soundfont
// loaded, and loads it no more; each channel has its own, and closeAll frees them.
TEST_F(SoundTest, AChannelKeepsItsSoundfontLoadedWhenItsMidiFileChanges)
{
    SoundFontLoads loads;
    const Channel s1 = Channel::S1;
    auto playsToItsEnd = [&](const QString& name, Channel channel) {
        SCOPED_TRACE(qPrintable(name + QStringLiteral(" on ") + SoundChannels::channelName(channel)));
        const QString file = sample(name);
        // The MIDI samples last as long as their WAV forms.
        const double ms = wavMs(sample(QFileInfo(name).completeBaseName() + QStringLiteral(".wav")));
        QElapsedTimer clock;
        clock.start();
        SoundChannels::play(file, channel, true, 0);
        EXPECT_GE(double(clock.elapsed()), 0.9 * ms) << "it did not play this file's sound";
        const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(channel);
        EXPECT_EQ(info.fileName, file);
        EXPECT_GE(info.msToPlaying, 0) << "never started";
        EXPECT_GT(info.peak, 0.01) << "played silence";
    };

    playsToItsEnd(QStringLiteral("key.mid"), s1);
    ASSERT_EQ(loads.count(), 1) << "the channel's first MIDI file loads the soundfont (seen in GStreamer's log)";
    playsToItsEnd(QStringLiteral("reset.mid"), s1);
    playsToItsEnd(QStringLiteral("key.mid"), s1);
    playsToItsEnd(QStringLiteral("key.wav"), s1); // the synthesizer waits while the channel plays a WAV file
    playsToItsEnd(QStringLiteral("step1.mid"), s1);
    // One file cut short by the next, as keys pressed in a row do.
    SoundChannels::play(sample(QStringLiteral("reset.mid")), s1, false, 0);
    ASSERT_TRUE(startedToSound(s1));
    SoundChannels::play(sample(QStringLiteral("key.mid")), s1, false, 0);
    ASSERT_TRUE(startedToSound(s1));
    EXPECT_EQ(SoundChannels::channelInfo(s1).fileName, sample(QStringLiteral("key.mid")));
    EXPECT_EQ(loads.count(), 1) << "a new MIDI file on the channel loaded the soundfont again";

    playsToItsEnd(QStringLiteral("step2.mid"), Channel::S2);
    EXPECT_EQ(loads.count(), 2) << "S2 plays MIDI with a synthesizer of its own";
    SoundChannels::closeAll();
    playsToItsEnd(QStringLiteral("key.mid"), s1);
    EXPECT_EQ(loads.count(), 3) << "closeAll frees the synthesizers";
}

TEST_F(SoundTest, TwoChannelsSoundAtOnce)
{
    startLongSound(Channel::S2);
    SoundChannels::play(sample(QStringLiteral("step1.wav")), Channel::S1, false, 0);
    ASSERT_TRUE(startedToSound(Channel::S1));
    const auto s1 = SoundChannels::channelInfo(Channel::S1);
    const auto s2 = SoundChannels::channelInfo(Channel::S2);
    EXPECT_EQ(s1.state, ChannelState::Playing) << stateName(s1.state);
    EXPECT_EQ(s2.state, ChannelState::Playing) << stateName(s2.state);
    EXPECT_NE(s1.pipelineName, s2.pipelineName);
}

TEST_F(SoundTest, CloseAllClosesEveryChannel)
{
    for (const Channel ch : SoundChannels::kAllChannels)
        startLongSound(ch);
    SoundChannels::closeAll();
    for (const Channel ch : SoundChannels::kAllChannels) {
        const auto info = SoundChannels::channelInfo(ch);
        EXPECT_EQ(info.state, ChannelState::Closed) << qPrintable(SoundChannels::channelName(ch));
        EXPECT_TRUE(info.fileName.isEmpty()) << qPrintable(SoundChannels::channelName(ch));
    }
}

// There is no fifth channel to name (the channel is a Channel, S1 to S4); a
// play on the last one touches no other.
TEST_F(SoundTest, APlayOnTheLastChannelTouchesNoOther)
{
    startLongSound(Channel::S1);
    SoundChannels::play(sample(QStringLiteral("key.wav")), Channel::S4, false, 0);
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S4).fileName, sample(QStringLiteral("key.wav")));
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S1).fileName, longSound());
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S1).state, ChannelState::Playing);
}

// --- Device names -------------------------------------------------------------

TEST_F(SoundTest, DeviceIsNamedAfterTheExecutableAndTheChannel)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(SoundChannels::alias(Channel::S3), exe + QStringLiteral("S3"));
    SoundChannels::play(sample(QStringLiteral("key.wav")), Channel::S3, false, 0);
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S3).pipelineName, exe + QStringLiteral("S3"));

    // fare.exe uses fareS1 to fareS4.
    SoundChannels::setAliasBase(QStringLiteral("fare"));
    SoundChannels::play(sample(QStringLiteral("key.wav")), Channel::S2, false, 0);
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S2).pipelineName, QStringLiteral("fareS2"));
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S3).pipelineName, exe + QStringLiteral("S3"))
        << "renaming must not touch a device already open";
}

// --- A blocking play keeps the windows alive but holds the user's input back ---

class KeyCounter : public QWidget {
public:
    int keys = 0;
    int paints = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(SoundTest, BlockingPlayPaintsAndRunsTimersButHandlesInputAfterwards)
{
    KeyCounter w;
    w.resize(40, 40);
    w.show();
    QCoreApplication::processEvents();

    int ticks = 0;
    int paintsBefore = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            paintsBefore = w.paints;
            QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
        }
        w.update();
    });
    tick.start(10);

    SoundChannels::play(sample(QStringLiteral("step1.wav")), Channel::S2, true, 0);
    tick.stop();
    const int keysAtReturn = w.keys;
    const int paintsAtReturn = w.paints;

    EXPECT_GT(ticks, 1) << "timers stood still during the sound";
    ASSERT_GE(paintsBefore, 0);
    EXPECT_GT(paintsAtReturn, paintsBefore) << "the window did not paint during the sound";
    EXPECT_EQ(keysAtReturn, 0) << "a key was handled in the middle of the sound";
    QCoreApplication::processEvents();
    EXPECT_EQ(w.keys, 1) << "the key pressed during the sound was lost";
}

TEST_F(SoundTest, BlockingPlayEndsWhenItsChannelIsReusedFromInsideTheWait)
{
    // A timer that plays on the same channel while the sound is waited for
    // takes the channel over; the waiting play must notice and return.
    const QString click = sample(QStringLiteral("key.wav"));
    bool fired = false;
    QTimer::singleShot(50, [&] {
        fired = true;
        SoundChannels::play(click, Channel::S2, false, 0);
    });
    SoundChannels::play(sample(QStringLiteral("pre.wav")), Channel::S2, true, 0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S2).fileName, click);

    QTimer::singleShot(50, [] { SoundChannels::closeAll(); });
    SoundChannels::play(sample(QStringLiteral("pre.wav")), Channel::S2, true, 0);
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S2).state, ChannelState::Closed);
}

// --- Every pipeline is freed ------------------------------------------------------

TEST_F(SoundTest, EveryPlayFreesThePipelineBeforeItAndCloseAllFreesTheRest)
{
    ASSERT_EQ(sound::livePipelines(), 0) << "SetUp closed every channel";
    const QString text = writeFile(QStringLiteral("notes.wav"), "this is not a sound\n");
    // Only the channel's own pipeline lives, besides its MIDI pipeline from
    // the first MIDI file on; a file that could not open holds none.
    struct Row {
        QString file;
        int live;
    };
    const Row rows[] = {
        {sample(QStringLiteral("key.wav")), 1},   {sample(QStringLiteral("key.mp3")), 1},
        {sample(QStringLiteral("key.mid")), 1},   {sample(QStringLiteral("step1.mid")), 1},
        {text, 1},                                 // the MIDI pipeline, idle
        {sample(QStringLiteral("key.wav")), 2},   {sample(QStringLiteral("key.mp3")), 2},
        {sample(QStringLiteral("step1.mid")), 1}, {sample(QStringLiteral("key.mid")), 1},
        {text, 1},
    };
    for (bool wait : {true, false}) {
        SoundChannels::closeAll();
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << qPrintable(QFileInfo(r.file).fileName()) << ", wait " << wait);
            SoundChannels::play(r.file, Channel::S1, wait, 0);
            EXPECT_EQ(livePipelinesSoon(r.live), r.live);
        }
    }
    SoundChannels::play(sample(QStringLiteral("key.wav")), Channel::S1, false, 0);
    SoundChannels::play(sample(QStringLiteral("key.mid")), Channel::S2, false, 0);
    EXPECT_EQ(livePipelinesSoon(3), 3) << "S1's WAV and idle MIDI pipelines, S2's MIDI pipeline";
    SoundChannels::closeAll();
    EXPECT_EQ(livePipelinesSoon(0), 0);
}

// --- Where the sound goes ---------------------------------------------------------------

struct OutputCase {
    const char* what;
    sound::OutputFacts facts;
    sound::OutputSink expected;
};

TEST(SoundOutput, TheSinkFollowsWhatTheMachineHas)
{
    using sound::OutputSink;
    const OutputCase cases[] = {
        {"nothing at all", {}, OutputSink::Silent},
        {"every plugin, no server, no device",
         {.pulseSink = true, .pipeWireSink = true, .alsaSink = true}, OutputSink::Silent},
        {"a PulseAudio server", {.pulseServer = true, .pulseSink = true, .alsaSink = true}, OutputSink::PulseAudio},
        {"PipeWire with its PulseAudio server",
         {.pulseServer = true, .pipeWireServer = true, .alsaPlayback = true, .pulseSink = true, .pipeWireSink = true,
          .alsaSink = true},
         OutputSink::PulseAudio},
        {"PipeWire alone", {.pipeWireServer = true, .pulseSink = true, .pipeWireSink = true}, OutputSink::PipeWire},
        {"PipeWire alone without its plugin, a sound card",
         {.pipeWireServer = true, .alsaPlayback = true, .pulseSink = true, .alsaSink = true}, OutputSink::Alsa},
        {"a server without its plugin, a sound card",
         {.pulseServer = true, .alsaPlayback = true, .alsaSink = true}, OutputSink::Alsa},
        {"a sound card, no server", {.alsaPlayback = true, .pulseSink = true, .alsaSink = true}, OutputSink::Alsa},
        {"a sound card without the ALSA plugin", {.alsaPlayback = true, .pulseSink = true}, OutputSink::Silent},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(int(sound::chooseOutput(c.facts)), int(c.expected));
    }
}

TEST(SoundOutput, ServersAndDevicesAreFoundWithoutTalkingToThem)
{
    struct PlacesCase {
        const char* what;
        QStringList runtimeFiles; // made under the runtime folder
        const char* pulseServer;  // $PULSE_SERVER
        QStringList devSndFiles;  // made under the device folder
        const char* pcmList;      // the kernel's pcm list; null: none
        bool pulse, pipeWire, alsa;
    };
    const PlacesCase cases[] = {
        {"nothing", {}, "", {}, nullptr, false, false, false},
        {"a PulseAudio socket", {"pulse/native"}, "", {}, nullptr, true, false, false},
        {"a PulseAudio server named", {}, "tcp:localhost:4713", {}, nullptr, true, false, false},
        {"a PipeWire socket", {"pipewire-0"}, "", {}, nullptr, false, true, false},
        {"a folder of PulseAudio's without a socket", {"pulse/pid"}, "", {}, nullptr, false, false, false},
        {"a playback device", {}, "", {"controlC0", "pcmC0D0p"}, nullptr, false, false, true},
        {"a capture device only", {}, "", {"controlC0", "pcmC0D0c", "timer"}, nullptr, false, false, false},
        {"a pcm list with playback", {}, "", {}, "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n",
         false, false, true},
        {"a pcm list of capture only", {}, "", {}, "00-02: Mic : Mic : capture 1\n", false, false, false},
    };
    for (const PlacesCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("runtime"));
        root.mkpath(QStringLiteral("snd"));
        auto touch = [](const QString& path) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            return f.open(QIODevice::WriteOnly);
        };
        for (const QString& f : c.runtimeFiles)
            ASSERT_TRUE(touch(root.filePath(QStringLiteral("runtime/") + f)));
        for (const QString& f : c.devSndFiles)
            ASSERT_TRUE(touch(root.filePath(QStringLiteral("snd/") + f)));
        sound::OutputPlaces places;
        places.runtimeDir = root.filePath(QStringLiteral("runtime"));
        places.pulseServer = QString::fromLatin1(c.pulseServer);
        places.devSnd = root.filePath(QStringLiteral("snd"));
        places.asoundPcm = root.filePath(QStringLiteral("pcm"));
        if (c.pcmList) {
            QFile pcm(places.asoundPcm);
            ASSERT_TRUE(pcm.open(QIODevice::WriteOnly));
            pcm.write(c.pcmList);
        }
        const sound::OutputFacts f = sound::observeOutput(places);
        EXPECT_EQ(f.pulseServer, c.pulse);
        EXPECT_EQ(f.pipeWireServer, c.pipeWire);
        EXPECT_EQ(f.alsaPlayback, c.alsa);
    }
}

TEST_F(SoundTest, WithoutASoundServerOrCardPlaysWriteNothingAndLeaveNothingBehind)
{
    QuietRun run;
    ASSERT_TRUE(run.valid());
    if (QuietRun::soundCard())
        GTEST_SKIP() << "this machine has a sound card; the case is one without";
    SoundChannels::setHeadless(false); // the desktop's output, as the console plays
    const double ms = wavMs(sample(QStringLiteral("key.wav")));
    for (const char* name : {"key.wav", "key.mp3", "key.mid"}) {
        const QString file = sample(QLatin1String(name));
        QElapsedTimer clock;
        clock.start();
        SoundChannels::play(file, Channel::S1, true, 0);
        EXPECT_GE(double(clock.elapsed()), 0.9 * ms) << name << ": the silent output keeps real time";
        EXPECT_EQ(SoundChannels::channelInfo(Channel::S1).fileName, file) << name;
    }
    SoundChannels::play(sample(QStringLiteral("pre.wav")), Channel::S2, false, 0);
    EXPECT_TRUE(startedToSound(Channel::S2));
    SoundChannels::closeAll();
    SoundChannels::setHeadless(true);
    run.expectNothingWrittenOrLeft();
}

// --- Every blocking play ends ----------------------------------------------------

// A standard MIDI file of one track: one note, and `ticks` later its end.
QByteArray midiFile(quint16 division, quint32 ticks)
{
    auto be = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray delta; // variable-length quantity
    for (quint32 v = ticks, more = 0;; more = 0x80) {
        delta.prepend(char((v & 0x7F) | more));
        v >>= 7;
        if (!v)
            break;
    }
    QByteArray track = QByteArray::fromHex("00903c64") + delta + QByteArray::fromHex("803c0000ff2f00");
    QByteArray b("MThd");
    be(b, 6, 4);
    be(b, 0, 2); // format 0
    be(b, 1, 2); // one track
    be(b, division, 2);
    b.append("MTrk");
    be(b, quint32(track.size()), 4);
    return b + track;
}

// A blocking play on "S2" with a timer ticking beside it, and a watchdog that
// closes every channel after 20 s so a play that never ends fails the test
// instead of hanging it: how long it took, how often the timer ticked meanwhile,
// and whether the watchdog had to end it.
struct BlockingRun {
    qint64 tookMs = 0;
    int ticks = 0;
    bool rescued = false;
};
BlockingRun playBlocking(const QString& file)
{
    BlockingRun run;
    QTimer tick, watchdog;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++run.ticks; });
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        run.rescued = true;
        SoundChannels::closeAll();
    });
    tick.start(20);
    watchdog.setSingleShot(true);
    watchdog.start(20000);
    QElapsedTimer clock;
    clock.start();
    SoundChannels::play(file, Channel::S2, true, 0);
    run.tookMs = clock.elapsed();
    return run;
}

struct EndlessCase {
    const char* what;
    quint16 division;
    quint32 ticks;
};
void PrintTo(const EndlessCase& c, std::ostream* os)
{
    *os << c.what;
}

class SoundEnds : public SoundTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(SoundEnds, ABlockingPlayOfACorruptMidiFileReturnsAtTheLongestWait)
{
    const EndlessCase c = GetParam();
    const QString file = writeFile(QStringLiteral("broken.mid"), midiFile(c.division, c.ticks));
    sound::setWaitLimits({.overrunMs = 300, .longestMs = 800});
    const BlockingRun run = playBlocking(file);
    EXPECT_FALSE(run.rescued) << "the play did not return by itself";
    EXPECT_GE(run.tookMs, 700) << "returned before the limit: the file did not play";
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S2).fileName, file);
    EXPECT_GT(run.ticks, 10) << "timers stood still during the wait";
}

INSTANTIATE_TEST_SUITE_P(Midi, SoundEnds,
                         ::testing::Values(
                             // The sequencer keeps time without end and reports no length.
                             EndlessCase{"division 0", 0, 480},
                             // A length of 77 hours that the sequencer plays out in silence.
                             EndlessCase{"a delta time of 2^28 ticks", 480, 0x0FFFFFFF}));

TEST_F(SoundTest, ABlockingPlayEndsByItsKnownLengthAndTheOverrunWhenTheSoundGoesOn)
{
    // 40 s of sound in Matroska whose header claims 0.3 s; the MPEG device
    // takes any sound it can decode.
    const QString file = tmp.filePath(QStringLiteral("claims-short.mp3"));
    if (!encode(QStringLiteral("audiotestsrc num-buffers=400 samplesperbuffer=800 "
                               "! audio/x-raw,format=S16LE,rate=8000,channels=1 ! matroskamux ! filesink location=%1"),
                file))
        GTEST_SKIP() << "no Matroska muxer installed";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(QByteArray::fromHex("448988")); // the Duration element, a double
    ASSERT_GE(at, 0);
    const QByteArray claimed = QByteArray::fromHex("4072c00000000000"); // 300.0 (ms)
    bytes.replace(at + 3, 8, claimed);
    f.seek(0);
    f.write(bytes);
    f.close();

    sound::setWaitLimits({.overrunMs = 300, .longestMs = 60000});
    const BlockingRun run = playBlocking(file);
    EXPECT_FALSE(run.rescued) << "the play did not return by itself";
    EXPECT_GE(run.tookMs, 300) << "returned before the sound's own length";
    EXPECT_EQ(SoundChannels::channelInfo(Channel::S2).fileName, file);
}

} // namespace
