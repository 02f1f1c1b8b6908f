// SPDX-License-Identifier: GPL-3.0-or-later
// --video: a drive of the samples replayed on the video's clock through the
// real console and panel, written by the real encoder and read back by a real
// GStreamer decoder; and the timeline its sounds are mixed on.
#include "TestSupport.h"
#include "WebmDecode.h"

#include "app/DriveFile.h"
#include "app/DriveVideo.h"
#include "app/PanelRender.h"
#include "sound/SoundDecode.h"
#include "sound/SpeechEngine.h"
#include "sound/VideoMix.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <random>

namespace {

using sound::VideoMix;

// Makes a sound of the given number of stereo frames with one value throughout. Left and right are
// interleaved, so 3 frames hold 6 samples.
VideoMix::Sound constant(std::int16_t value, size_t frames)
{
    return std::make_shared<const std::vector<std::int16_t>>(frames * 2, value);
}

// Takes the mix by value, so mixing does not advance or alter the caller's. The buffer starts
// filled with 1234 rather than 0, so a mixer that left silent frames untouched or added to what
// was there would be noticed.
std::vector<std::int16_t> mixed(VideoMix mix, qint64 from, size_t frames)
{
    std::vector<std::int16_t> out(frames * 2, 1234);
    mix.mix(from, frames, out.data());
    return out;
}

} // namespace

TEST(VideoMix, VoicesAddUpAndEachSoundsOneThingAtATime)
{
    struct Row {
        const char* what;
        std::function<void(VideoMix&)> lay;
        // The right channel is checked against the same numbers, as constant() gives both channels
        // one value.
        std::vector<std::int16_t> left; // frames 0..7, left channel
    };
    // start() takes the voice, the sound and the frame it begins on. With two voices, 100 covers
    // frames 1 to 4 and -30 covers 3 to 6, so frames 3 and 4 hold 70.
    const Row rows[] = {
        {"nothing laid is silence", [](VideoMix&) {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a sound where it was laid", [](VideoMix& m) { m.start(0, constant(100, 3), 2); }, {0, 0, 100, 100, 100, 0, 0, 0}},
        {"two voices add up",
         [](VideoMix& m) {
             m.start(0, constant(100, 4), 1);
             m.start(1, constant(-30, 4), 3);
         },
         {0, 100, 100, 70, 70, -30, -30, 0}},
        {"a new sound on a voice cuts the old one",
         [](VideoMix& m) {
             // The old sound would last to frame 5, but the new one takes over at frame 3 and ends
             // after frame 4. Frame 5 must be silent: a cut sound does not come back.
             m.start(0, constant(100, 6), 0);
             m.start(0, constant(7, 2), 3);
         },
         {100, 100, 100, 7, 7, 0, 0, 0}},
        {"a stop cuts where it stands",
         [](VideoMix& m) {
             m.start(2, constant(100, 6), 0);
             m.stop(2, 2);
             m.stop(2, 5); // stopping a silent voice changes nothing
         },
         {100, 100, 0, 0, 0, 0, 0, 0}},
        {"the sum is held within 16 bits",
         [](VideoMix& m) {
             // The sums are 60000 and -60000. They must stop at 32767 and -32768, where a plain
             // 16-bit sum would wrap round to the other sign.
             m.start(0, constant(30000, 2), 0);
             m.start(1, constant(30000, 2), 0);
             m.start(2, constant(-30000, 2), 4);
             m.start(3, constant(-30000, 2), 4);
         },
         {32767, 32767, 0, 0, -32768, -32768, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        VideoMix mix;
        r.lay(mix);
        const std::vector<std::int16_t> out = mixed(mix, 0, 8);
        for (size_t f = 0; f < 8; ++f) {
            EXPECT_EQ(out[f * 2], r.left[f]) << "frame " << f;
            EXPECT_EQ(out[f * 2 + 1], r.left[f]) << "frame " << f;
        }
    }
}

TEST(VideoMix, MixingInPiecesGivesWhatMixingAtOnceGives)
{
    // The seed is fixed, so the pieces have the same lengths in every run and a failure can be
    // repeated.
    std::mt19937 random(7);
    // 2000 samples are 1000 stereo frames. Neighbouring samples differ, so a piece that resumed a
    // sound at the wrong place would give other numbers, which a constant sound would hide.
    std::vector<std::int16_t> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::int16_t(i * 13 % 20000 - 10000);
    const auto sound = std::make_shared<const std::vector<std::int16_t>>(ramp);
    VideoMix whole, pieces;
    for (VideoMix* m : {&whole, &pieces}) {
        // On voice 0 the second start cuts the first sound at frame 700, before its end at 1010.
        // Voice 1 would run from 500 to 1500 but is stopped at 1100. The pieces must get past each
        // of these edges.
        m->start(0, sound, 10);
        m->start(1, sound, 500);
        m->start(0, sound, 700);
        m->stop(1, 1100);
    }
    const std::vector<std::int16_t> expected = mixed(whole, 0, 3000);
    std::vector<std::int16_t> got;
    for (qint64 at = 0; at < 3000;) {
        // A piece has between 1 and 400 frames, and the last is shortened so that the total is
        // exactly 3000.
        const size_t n = std::min<size_t>(3000 - size_t(at), 1 + random() % 400);
        std::vector<std::int16_t> piece(n * 2);
        pieces.mix(at, n, piece.data());
        got.insert(got.end(), piece.begin(), piece.end());
        at += qint64(n);
    }
    EXPECT_EQ(got, expected);
    // `whole` itself was never mixed, only a copy of it, so these ends follow from what was laid
    // alone. A voice that was never used gives -1, and endOfAll() is the latest of the ends.
    EXPECT_EQ(whole.endOf(0), 700 + 1000);
    EXPECT_EQ(whole.endOf(1), 1100);
    EXPECT_EQ(whole.endOf(5), -1);
    EXPECT_EQ(whole.endOfAll(), 1700);
}

namespace {

const QString kSamples = QStringLiteral(TABRINO_SOURCE_DIR "/examples");

// What a test can look at after a video is written: the frames as handed to the encoder and the
// file as decoded again. The status stays -1 if the drive does not parse, and `decoded` is filled
// only when writing returned 0.
struct Written {
    int status = -1;
    std::map<int, QImage> frames; // the ones asked for
    std::vector<std::string> hashes; // of every frame, in hex
    webmread::Decoded decoded;
};

// Writes drives as videos in this process and compares three views of them: the frames given to
// the encoder, the decoded file, and pictures drawn separately for a stop. Unlike fixtures that
// start the program in SetUp, this one only sets the folder of samples and leaves the rest to
// writeVideo(). Times are in seconds of the video.
class DriveVideoTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(out.isValid());
        prog->seedSamples = kSamples;
    }

    // The drive written as a video at ×1, VP8 (the quicker encoder), keeping
    // the frames asked for, and read back.
    Written write(Program& program, const QString& text, int fps, const std::vector<int>& keep = {})
    {
        Written w;
        const drive::Parsed parsed = drive::parse(text.toUtf8());
        EXPECT_TRUE(parsed.drive) << parsed.error.toStdString();
        if (!parsed.drive)
            return w;
        drive::VideoRequest request;
        // Each call in a test writes to the same name, so the result is decoded before write()
        // returns and does not depend on the file afterwards.
        request.output = out.filePath(QStringLiteral("drive.webm"));
        request.zoom = 1;
        request.fps = fps;
        request.vp8 = true;
        request.frameSeen = [&](int index, const QImage& frame) {
            // One fixed format makes frames comparable with rendered pictures. At four bytes a
            // pixel the rows have no padding, so the hash covers pixels alone.
            const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
            w.hashes.push_back(
                QCryptographicHash::hash(QByteArrayView(rgb.constBits(), rgb.sizeInBytes()), QCryptographicHash::Md5)
                    .toHex()
                    .toStdString());
            // Every frame is hashed, but only the chosen ones are kept as images, which saves
            // holding a whole video in memory.
            if (std::find(keep.begin(), keep.end(), index) != keep.end())
                w.frames[index] = rgb;
        };
        w.status = drive::writeVideo(program, *parsed.drive, request);
        if (w.status == 0)
            w.decoded = webmread::decode(request.output);
        return w;
    }

    // --render's picture of route 1 set from `section`, at `stop`.
    QImage rendered(int section, int stop)
    {
        panelrender::Renderer r(*prog, kSamples + QStringLiteral("/1.hy3"));
        r.setRoute(section);
        return r.stopPicture(stop).convertToFormat(QImage::Format_RGB32);
    }

    // The first sample after `from` s louder than `level`, in s; -1 when none.
    static double onset(const webmread::Decoded& d, double from, double level = 0.01)
    {
        // The time is turned into a sample index, and the absolute value is tested, so a sound
        // that begins with a negative swing counts too.
        for (size_t i = size_t(from * webmread::kRate); i < d.sound.size(); ++i)
            if (std::abs(d.sound[i]) > level)
                return double(i) / webmread::kRate;
        return -1;
    }

    static double lengthOf(const QString& wav)
    {
        // The decoded samples are interleaved stereo, so half their number is the number of
        // frames, and that over the mixing rate gives seconds.
        return double(sound::decodeSound(wav, sound::DeviceType::WaveAudio).size() / 2) / sound::kMixRate;
    }

    QTemporaryDir out;
};

// Mean absolute difference per channel, 0..255.
double difference(const QImage& a, const QImage& b)
{
    // Pictures of different size count as the largest possible difference, so a wrongly sized
    // frame fails the limits below instead of being read out of range.
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Averages over three channels: if only red differed, by 255 in every pixel, the result would
    // be 85.
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

TEST_F(DriveVideoTest, ATwentySecondDriveShowsEachStopAndSoundsEachStepAtItsTime)
{
    constexpr int kFps = 10;
    // At 10 frames a second the kept frames 10, 30, 90 and 150 stand for 1, 3, 9 and 15 s, the
    // first before any step and the others one second after a step.
    const Written w = write(*prog,
                            QStringLiteral("系統: 1\n区間: 1\n停留所: 1\n"
                                           "00:02.000 データ送り\n00:08.000 データ送り\n00:14.000 データ送り\n"
                                           "00:20.000 終了\n"),
                            kFps, {10, 30, 90, 150});
    ASSERT_EQ(w.status, 0);
    ASSERT_TRUE(w.decoded.error.isEmpty()) << w.decoded.error.toStdString();
    EXPECT_EQ(w.hashes.size(), size_t(20 * kFps));
    // The lengths of picture and sound may each be off by one frame, here 0.1 s.
    EXPECT_NEAR(double(w.decoded.videoEnd) / GST_SECOND, 20.0, 1.0 / kFps);
    EXPECT_NEAR(double(w.decoded.sound.size()) / webmread::kRate, 20.0, 1.0 / kFps);

    // A second after each action the panel is what --render draws of that stop.
    const std::pair<int, int> stopAtFrame[] = {{10, 1}, {30, 2}, {90, 3}, {150, 4}};
    for (const auto& [frame, stop] : stopAtFrame) {
        SCOPED_TRACE(stop);
        const QImage expected = rendered(1, stop);
        ASSERT_TRUE(w.frames.count(frame));
        // Before encoding, the match must be exact; after decoding, only closeness can be asked
        // for.
        EXPECT_TRUE(w.frames.at(frame) == expected) << "the frame handed to the encoder";
        // And the decoder sees that stop, not its neighbours, through the lossy encoding.
        const QImage* seen = w.decoded.frameAt(double(frame) / kFps);
        ASSERT_TRUE(seen);
        const double here = difference(seen->convertToFormat(QImage::Format_RGB32), expected);
        EXPECT_LT(here, 3.0);
        // A small difference alone might also fit a neighbouring stop, so the frame must be nearer
        // to its own. Stop 4 is compared with 3 and the others with the stop after them.
        EXPECT_LT(here, difference(seen->convertToFormat(QImage::Format_RGB32), rendered(1, stop == 4 ? 3 : stop + 1)));
    }

    // Heard and seen together: each step's sound starts on the frame where the
    // stop changes, and nothing sounds between the steps.
    const double step = lengthOf(kSamples + QStringLiteral("/sounds/step1.wav"));
    ASSERT_GT(step, 0.05);
    // The steps are 6 s apart, so a sound under 5 s leaves a silent stretch to measure before the
    // next one.
    ASSERT_LT(step, 5.0);
    double from = 0.2;
    for (const double at : {2.0, 8.0, 14.0}) {
        SCOPED_TRACE(at);
        EXPECT_LT(w.decoded.rms(from, at - 0.05), 0.002) << "silence before the step";
        // The search begins half a second early, so a sound that came too soon is found as well
        // and fails the tolerance.
        EXPECT_NEAR(onset(w.decoded, at - 0.5), at, 1.0 / kFps);
        EXPECT_GT(w.decoded.rms(at, at + std::min(step, 0.2)), 0.01);
        // For the step at 2 s this is frame 20: it must differ from frame 19 and equal frame 25,
        // so the picture changes at once and then holds still.
        const int changed = int(at * kFps);
        EXPECT_NE(w.hashes[size_t(changed - 1)], w.hashes[size_t(changed)]) << "the stop changes on the step's frame";
        EXPECT_EQ(w.hashes[size_t(changed)], w.hashes[size_t(changed + 5)]);
        // The next silent stretch begins once this step's sound is over, with 0.05 s to spare.
        from = at + step + 0.05;
    }
    EXPECT_LT(w.decoded.rms(from, 19.9), 0.002);
}

TEST_F(DriveVideoTest, AnAnnouncementsChimeAndVoiceSoundWhereTheTapeIsPressed)
{
    constexpr int kFps = 5;
    // There is no route in the header, so the drive keys route 1 itself and resets at 1.2 s. The
    // announcement follows at 6 s, and the end at 16 s leaves room for the speech.
    const Written w = write(*prog, QStringLiteral("00:01.000 系統\n00:01.100 1\n00:01.200 リセット\n"
                                                 "00:06.000 放送送り\n00:16.000 終了\n"),
                            kFps);
    ASSERT_EQ(w.status, 0);
    ASSERT_TRUE(w.decoded.error.isEmpty()) << w.decoded.error.toStdString();
    // The route set's key clicks, then the reset's sound, then three quiet seconds.
    EXPECT_NEAR(onset(w.decoded, 0), 1.0, 1.0 / kFps);
    const double resetSound = lengthOf(kSamples + QStringLiteral("/sounds/reset.wav"));
    // Checks the sample itself: a longer reset sound would run into the stretch that is expected
    // to be quiet before 6 s.
    ASSERT_LT(1.2 + resetSound + 0.1, 5.9);
    EXPECT_LT(w.decoded.rms(1.2 + resetSound + 0.05, 5.95), 0.002);

    // The chime, played to its end, then the first announcement spoken.
    const double chime = lengthOf(kSamples + QStringLiteral("/sounds/pre.wav"));
    ASSERT_GT(chime, 0.1);
    // Searched from 5.5 s, inside the quiet stretch, so the first loud sample found is the
    // chime's.
    EXPECT_NEAR(onset(w.decoded, 5.5), 6.0, 1.0 / kFps);
    EXPECT_GT(w.decoded.rms(6.0, 6.0 + chime), 0.01);
    ASSERT_GE(prog->tape().entryCount(), 1);
    int rate = 0;
    // The same text is synthesized again just to learn how long it lasts. The voice is 16-bit with
    // one channel, so half the bytes over the rate is its length in seconds.
    const QByteArray voice = speech::synthesize(prog->tape().entryText(1), &rate);
    ASSERT_GT(rate, 0);
    const double spoken = double(voice.size() / 2) / rate;
    ASSERT_LT(6.0 + chime + spoken + 0.3, 15.5) << "the test's drive is too short for the sample's first announcement";
    // The voice follows the chime and does not overlap it, so its expected start is the press at 6
    // s plus the chime's length.
    const double voiceStart = 6.0 + chime;
    EXPECT_GT(w.decoded.rms(voiceStart, voiceStart + spoken), 0.005) << "the announcement is heard";
    EXPECT_LT(w.decoded.rms(voiceStart + spoken + 0.2, 15.9), 0.002) << "and then nothing";
}

TEST_F(DriveVideoTest, TheSameDriveGivesTheSameFramesTwice)
{
    const QString text = QStringLiteral("系統: 1\n区間: 2\n停留所: 2\n00:00.500 データ送り\n00:01.000 リセット\n"
                                        "00:04.500 深夜料金\n00:05.000 データ送り\n00:06.000 終了\n");
    const Written first = write(*prog, text, 15);
    ASSERT_EQ(first.status, 0);
    // The first program is destroyed before the second is made, so the two never exist side by
    // side. From here on `prog` is null, and the second run uses `again`.
    prog.reset();
    auto again = std::make_unique<Program>();
    again->exeName = QStringLiteral("tabrino");
    // The second program is given the first one's config and exe folders, so both runs work from
    // the same places.
    again->configDir = configDir.path();
    again->exeDir = exeDir.path();
    again->installedSamples.clear();
    again->endProgram = [](int) {};
    const Written second = write(*again, text, 15);
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(first.hashes.size(), size_t(6 * 15));
    // Compares the hash of every frame in order, so one differing pixel anywhere in the video
    // fails it.
    EXPECT_EQ(first.hashes, second.hashes);
    // The reset's three seconds are in the video: lit segments from 1 s, fares again at 4 s.
    EXPECT_NE(first.hashes[15 + 1], first.hashes[15 - 1]);
    // At 15 frames a second the reset at 1 s is frame 15 and its end at 4 s is frame 60. Frames 14
    // and 16 differ, 16 and 59 are equal, and 59 and 61 differ; the two border frames are left
    // out.
    EXPECT_EQ(first.hashes[15 + 1], first.hashes[15 * 4 - 1]);
    EXPECT_NE(first.hashes[15 * 4 - 1], first.hashes[15 * 4 + 1]);
}

namespace {
struct Ran {
    int status;
    QString err;
};

// Runs the built program as a process of its own with the samples as seed, and returns its exit
// code and error output. The offscreen platform lets it run without a display. A crash gives -1,
// which matches no expected status.
Ran runTabrino(const QStringList& args, const QString& config)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TABRINO_PATH),
            QStringList{QStringLiteral("--config"), config, QStringLiteral("--seed-config"), kSamples} + args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(DriveVideoCommand, RefusesABadDriveOrRequestBeforeWritingAnything)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bad(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("00:01.000 データ送り\n00:02.000 データ飛ばし\n00:03.000 終了\n");
    bad.close();
    const QString out = dir.filePath(QStringLiteral("out.webm"));
    struct Row {
        QStringList args;
        int status;
        const char* says;
    };
    // Status 1 stands for a drive or a video format that cannot be handled, and 2 for a command
    // line that is wrong in itself: a number out of range, or an output that is not .webm.
    const Row rows[] = {
        {{QStringLiteral("--video"), bad.fileName(), out}, 1, "2行目: 「データ飛ばし」という操作はありません"},
        {{QStringLiteral("--video"), kSamples + QStringLiteral("/drive1.txt"), out, QStringLiteral("--zoom"),
          QStringLiteral("5")},
         2, "--zoom の倍率は 1 から 4 までの数で指定してください: 5"},
        {{QStringLiteral("--video"), kSamples + QStringLiteral("/drive1.txt"), out, QStringLiteral("--fps"),
          QStringLiteral("0")},
         2, "--fps のコマ数は 1 から 60 までの数で指定してください: 0"},
        {{QStringLiteral("--video"), kSamples + QStringLiteral("/drive1.txt"), dir.filePath(QStringLiteral("out.mp4"))},
         2, "出力の .webm ファイル"},
        {{QStringLiteral("--video"), kSamples + QStringLiteral("/drive1.txt"), out, QStringLiteral("--alpha")},
         1, "透過付きの動画（--alpha）はこの GStreamer では書けません"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        // The config folder lies inside `dir` but is a folder, so it does not count in the listing
        // of files below.
        const Ran run = runTabrino(r.args, dir.filePath(QStringLiteral("config")));
        EXPECT_EQ(run.status, r.status);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.says))) << run.err.toStdString();
        // The trailing star also finds names that go on after .webm, so an unfinished output with
        // such a name would be noticed too.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.webm*"), QStringLiteral("*.mp4")}, QDir::Files),
                  QStringList());
    }
}

TEST(DriveVideoCommand, AnInterruptedVideoLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("drive1.webm"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TABRINO_PATH),
            {QStringLiteral("--config"), dir.filePath(QStringLiteral("config")), QStringLiteral("--seed-config"),
             kSamples, QStringLiteral("--video"), kSamples + QStringLiteral("/drive1.txt"), out});
    ASSERT_TRUE(p.waitForStarted());
    // Interrupted once it writes: its temporary file is there.
    bool writing = false;
    while (!writing && p.state() == QProcess::Running) {
        // Hidden files are listed as well, with a pattern for names that begin with a dot, so the
        // temporary file is found under either form.
        writing = !QDir(dir.path()).entryList({QStringLiteral("*.webm*"), QStringLiteral(".*webm*")},
                                              QDir::Files | QDir::Hidden).isEmpty();
        // Serves as a pause of up to 20 ms between looks. It also lets QProcess notice that the
        // process has ended, as no event loop runs here, so the loop cannot go on after an early
        // exit.
        p.waitForFinished(20);
    }
    // Reached without a file only if the process ended by itself first; its error output is then
    // the best clue.
    ASSERT_TRUE(writing) << "the video never started: " << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(-1));
    // 130 is 128 plus 2, the number of SIGINT, as shells report it. The program has to return it
    // as an ordinary exit code.
    EXPECT_EQ(p.exitCode(), 130) << p.readAllStandardError().toStdString();
    // Lists every file, hidden or not, and not just videos, so any temporary file would show. The
    // config folder is a directory and is not listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing left behind";
}
