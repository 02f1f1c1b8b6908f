// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds decoded whole into the mixing format (SoundDecode.h) from the
// samples' real files, checked against GStreamer's own length of each file;
// files the channels refuse; PCM converted to the mixing format; and the same
// through the real audio module from a program linked the program's way.
#include "sound/SoundBackend.h"
#include "sound/SoundDecode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// The trailing slash matters, because file names are appended to this prefix directly.
const QString kSounds = QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/");

// The file's length as a playbin of its own reports it once prerolled, in ms.
double gstreamerLengthMs(const QString& path)
{
    // Has to come before the first GStreamer call below, since elements can't be made until the
    // library is initialised.
    sound::initBackend();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    // Fake sinks let the pipeline preroll without a sound device or a window. playbin takes over
    // the sinks, and the property keeps its own copy of the URI, so only `uri` is freed here.
    g_object_set(playbin, "uri", uri, "audio-sink", gst_element_factory_make("fakesink", nullptr), "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    // The change to PAUSED may still be going on when set_state returns. This waits without a time
    // limit until it is done or has failed; asked earlier, the duration could still be unknown.
    gst_element_get_state(playbin, nullptr, nullptr, GST_CLOCK_TIME_NONE);
    gint64 d = -1;
    const bool known = gst_element_query_duration(playbin, GST_FORMAT_TIME, &d);
    // An element must be back in NULL before its last reference goes, or its threads and resources
    // are still in use.
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    // GStreamer counts in nanoseconds, so 1,500,000,000 becomes 1500. An unknown length gives -1,
    // which the caller's check for more than 0 turns into a failure.
    return known ? double(d) / GST_MSECOND : -1;
}

// Each sample is widened to int before abs, because -32768 has no positive counterpart in 16 bits.
// No samples give 0.
int peak(const std::vector<std::int16_t>& samples)
{
    int p = 0;
    for (std::int16_t s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

struct SoundFile {
    const char* name;
    sound::DeviceType type;
    // How far the decoded length may lie from the length GStreamer reports:
    // a WAV's samples are counted exactly; mpg123 leaves out up to one MPEG
    // frame (1152 samples, 26 ms at 44.1 kHz) of its delay that the Xing
    // header counts; fluiddec renders in blocks of its own of some ms.
    double toleranceMs;
};
const SoundFile kRealSounds[] = {
    {"key.wav", sound::DeviceType::WaveAudio, 1},
    {"pre.mp3", sound::DeviceType::MpegVideo, 27},
    {"key.mp3", sound::DeviceType::MpegVideo, 27},
    {"key.mid", sound::DeviceType::Sequencer, 12},
    {"reset.mid", sound::DeviceType::Sequencer, 12},
};

} // namespace

TEST(SoundDecode, RealSoundsDecodeWholeAsTheChannelsPlayThemTheSameEveryTime)
{
    for (const SoundFile& f : kRealSounds) {
        SCOPED_TRACE(f.name);
        const QString path = kSounds + QLatin1String(f.name);
        // Starts non-empty so that the check below shows a successful decode clears the message,
        // rather than just leaving it alone.
        QString error = QStringLiteral("unset");
        const std::vector<std::int16_t> samples = sound::decodeSound(path, f.type, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_FALSE(samples.empty());
        ASSERT_EQ(samples.size() % sound::kMixChannels, 0u);
        // Samples are interleaved, so the count is divided by the channels to get frames; kMixRate
        // frames make 1000 ms.
        const double lengthMs = 1000.0 * double(samples.size() / sound::kMixChannels) / sound::kMixRate;
        const double expectedMs = gstreamerLengthMs(path);
        ASSERT_GT(expectedMs, 0);
        EXPECT_NEAR(lengthMs, expectedMs, f.toleranceMs);
        // Makes the tolerance one-sided: pre.mp3 may come out up to 27 ms short, but no more than
        // 1 ms long.
        EXPECT_LE(lengthMs, expectedMs + 1) << "longer than the file";
        EXPECT_GT(peak(samples), 1000) << "silence";
        EXPECT_EQ(sound::decodeSound(path, f.type), samples) << "not the same samples the second time";
    }
}

TEST(SoundDecode, FilesTheChannelsRefuseGiveNoSamplesAndSayWhy)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.wav"));
    {
        // The inner scope closes the file, and so flushes the text to disk, before decodeSound
        // opens it by path.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("これは音ではありません。\n");
    }
    const QString waveAsMidi = dir.filePath(QStringLiteral("key.mid"));
    ASSERT_TRUE(QFile::copy(kSounds + QStringLiteral("key.wav"), waveAsMidi));
    const QString empty = dir.filePath(QStringLiteral("empty.mp3"));
    {
        // Opening for writing is enough to create the file with zero bytes.
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        QString path;
        sound::DeviceType type;
    } cases[] = {
        {"a text file named .wav", text, sound::DeviceType::WaveAudio},
        {"a WAV named .mid", waveAsMidi, sound::DeviceType::Sequencer},
        {"an MP3 opened as WAV", kSounds + QStringLiteral("key.mp3"), sound::DeviceType::WaveAudio},
        {"an empty file", empty, sound::DeviceType::MpegVideo},
        {"a missing file", dir.filePath(QStringLiteral("gone.wav")), sound::DeviceType::WaveAudio},
        {"a folder", dir.path(), sound::DeviceType::MpegVideo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a message left by the previous one can't satisfy the checks.
        QString error;
        EXPECT_TRUE(sound::decodeSound(c.path, c.type, &error).empty());
        EXPECT_TRUE(error.startsWith(QStringLiteral("音を読めません: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(c.path))) << error.toStdString();
    }
}

TEST(SoundDecode, SpeechRateMonoBecomesMixingStereoOfTheSameLengthAndPitch)
{
    constexpr int kRate = 22050;
    constexpr double kTone = 440;
    // One second of 16-bit mono: 22050 samples in 44100 bytes. The loop below fills every sample,
    // so the uninitialised memory is never read.
    QByteArray pcm(kRate * 2, Qt::Uninitialized);
    auto* p = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < kRate; ++i)
        p[i] = std::int16_t(std::lround(12000 * std::sin(2 * M_PI * kTone * i / kRate)));

    const std::vector<std::int16_t> mixed = sound::toMixFormat(pcm, kRate, 1);
    ASSERT_EQ(mixed.size() % 2, 0u);
    const long frames = long(mixed.size() / 2);
    EXPECT_NEAR(frames, sound::kMixRate, 1);
    int crossings = 0;
    bool sameChannels = true;
    for (long i = 0; i + 1 < frames; ++i) {
        // Counts upward zero crossings in the left channel, whose next sample is two places on. A
        // tone has one per cycle, so one second at 440 Hz gives about 440; a wrong rate would
        // shift the count. The loop ends a frame early to keep 2 * i + 2 in range.
        crossings += mixed[2 * i] < 0 && mixed[2 * i + 2] >= 0;
        sameChannels = sameChannels && mixed[2 * i] == mixed[2 * i + 1];
    }
    EXPECT_NEAR(crossings, kTone, 2);
    EXPECT_TRUE(sameChannels);
    // The input peaks at 12000, so resampling may cost about 8 % of the level.
    EXPECT_GT(peak(mixed), 11000);
    EXPECT_EQ(sound::toMixFormat(pcm, kRate, 1), mixed);

    SCOPED_TRACE("no sound to convert");
    EXPECT_TRUE(sound::toMixFormat(pcm, 0, 1).empty());
    EXPECT_TRUE(sound::toMixFormat({}, kRate, 1).empty());
}

namespace {

// What the probe prints, run on `module`.
QString probe(const QString& module, const QStringList& args)
{
    QProcess p;
    // Starts from the inherited environment, so the child keeps what else it needs; the two
    // entries added here don't touch the test's own process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TABRINO_AUDIO_MODULE"), module);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MODULE_DECODE_PROBE_PATH), args);
    // Also covers a probe that never started, for which waitForFinished returns false. The
    // "failed: " text matches no expected output, so the comparison in the caller shows the
    // probe's stderr.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(SoundDecode, TheProgramDecodesThroughItsModuleAndWithoutOneSaysSo)
{
    const QString module = QStringLiteral(AUDIO_MODULE_PATH);
    for (const auto& [name, kind] : {std::pair{"key.wav", "wav"}, std::pair{"pre.mp3", "mp3"},
                                     std::pair{"reset.mid", "mid"}}) {
        SCOPED_TRACE(name);
        const QString path = kSounds + QLatin1String(name);
        // The reference is decoded in the test's own process. `kind` is a plain C string, so it is
        // compared through string_view to compare the text and not the pointers.
        const std::vector<std::int16_t> here = sound::decodeSound(
            path, kind == std::string_view("wav")   ? sound::DeviceType::WaveAudio
                  : kind == std::string_view("mid") ? sound::DeviceType::Sequencer
                                                    : sound::DeviceType::MpegVideo);
        ASSERT_FALSE(here.empty());
        // Count and sum stand in for the samples themselves. The sum needs 64 bits: some 65,500
        // samples near full scale would already overflow 32.
        qint64 sum = 0;
        for (std::int16_t s : here)
            sum += s;
        EXPECT_EQ(probe(module, {path, QLatin1String(kind)}), QStringLiteral("%1 %2").arg(here.size()).arg(sum));
    }

    // Stays empty, so the module path below names a file that doesn't exist. The probe must still
    // exit with 0 here, or its output would begin with "failed: ".
    const QTemporaryDir none;
    const QString missing = none.filePath(QStringLiteral("libtabrino-audio.so"));
    const QString path = kSounds + QStringLiteral("key.wav");
    EXPECT_EQ(probe(missing, {path, QStringLiteral("wav")}),
              QStringLiteral("0 0 音声ライブラリを読み込めないため、音を読めません: ") + path);
    EXPECT_EQ(probe(missing, {QStringLiteral("--speech"), QStringLiteral("発車します")}), QStringLiteral("0 0"));
}

TEST(SoundDecode, TheProgramSpeaksIntoTheMixingFormatThroughItsModule)
{
    const QStringList words = probe(QStringLiteral(AUDIO_MODULE_PATH),
                                    {QStringLiteral("--speech"), QStringLiteral("次は、駅前です。")})
                                  .split(u' ');
    // The probe prints the sample count, then the rate.
    ASSERT_EQ(words.size(), 2) << words.join(u' ').toStdString();
    // toInt gives 0 for text that is no number, so stray output fails the next check too, as does
    // the "0 0" printed without a module.
    const int rate = words[1].toInt();
    ASSERT_GT(rate, 0) << "no speech through the module";
    // At least half a second of speech, in stereo at the mixing rate.
    EXPECT_GT(words[0].toLong(), long(sound::kMixRate));
}
