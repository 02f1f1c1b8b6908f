// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DriveVideo.h"

#include "app/DrivePlayer.h"
#include "app/Program.h"
#include "controls/StopNameStrip.h"
#include "platform/Platform.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundChannels.h"
#include "sound/SoundDecode.h"
#include "sound/VideoDevices.h"
#include "sound/VideoEncoder.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "formats/RouteData.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace drive {

namespace {

// A signal handler may do little more than set a flag of this type; stopped() and run() look at it
// between frames and steps.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl+C (and a polite kill) end the run at the next frame instead of the
// process, so the half-written file is removed.
class InterruptGuard {
public:
    InterruptGuard()
    {
        g_interrupted = 0;
        struct sigaction on {};
        on.sa_handler = onInterrupt;
        sigemptyset(&on.sa_mask);
        sigaction(SIGINT, &on, &oldInt_);
        sigaction(SIGTERM, &on, &oldTerm_);
    }
    ~InterruptGuard()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

constexpr qint64 kTailUs = 1'000'000; // after the last sound, without 終了
// The channels use their own number as their voice; the speech takes the number that equals their
// count.
constexpr int kSpeechVoice = int(std::size(SoundChannels::kAllChannels));
constexpr qint64 kAudioChunkFrames = sound::kMixRate / 10;

void tell(const QString& text)
{
    const QByteArray line = (QCoreApplication::applicationName() + QStringLiteral(": ") + text + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// The whole run: the clock, the devices on it, the frames and the encoder.
class VideoRun {
public:
    // `drive` and `request` are kept as references and must outlive the run. Through the callback
    // the stage learns which sound frame the video's present falls on.
    VideoRun(Program& prog, const Drive& drive, const VideoRequest& request)
        : prog_(prog), drive_(drive), request_(request), stage_([this] { return mixFrameAt(nowUs_); })
    {
    }

    ~VideoRun()
    {
        // The program's devices and clocks are the real ones again.
        platform::setSleeper({});
        SoundChannels::setDeviceFactory({});
        AnnouncementTape::setEngineFactory({});
        // A run may end before the panel exists, and then there is no strip clock to put back.
        if (prog_.panelLoaded())
            prog_.panel().stopNameStrip->setClock({});
    }

    // Gives an exit code: 0 when the file is written, 1 on a failure, 130 when interrupted. In
    // order, it puts the program on the video's clock, starts it, sets the route, opens the
    // encoder, plays the steps and runs on to the end.
    int run()
    {
        InterruptGuard interrupts;
        // Before anything of the program runs, its time is the video's.
        platform::setSleeper([this](int ms) { passTo(nowUs_ + qint64(ms) * 1000); });
        SoundChannels::setDeviceFactory(
            [this](SoundChannels::Channel channel) { return stage_.makeChannel(int(channel)); });
        AnnouncementTape::setEngineFactory([this] { return stage_.makeSpeechEngine(kSpeechVoice); });
        prog_.build();
        prog_.panel().stopNameStrip->setClock([this] { return nowUs_ * 1000; });
        prog_.start();
        waitForStart();
        if (g_interrupted)
            return 130;

        // The route set of the header, outside the video.
        std::deque<Control> prelude = prepareReplay(prog_, drive_);
        for (; !prelude.empty(); prelude.pop_front())
            press(prelude.front());
        while (const std::optional<Control> step = towardStop(prog_.route(), drive_)) {
            const int at = prog_.route().stopIndex;
            press(*step);
            // A step that moves nothing ends the search; without this a route with fewer stops
            // would keep the loop going for ever.
            if (prog_.route().stopIndex == at)
                break;
        }

        encoder_ = sound::createVideoEncoder();
        if (!encoder_)
            return fail(QStringLiteral("動画を書き出せません: 音声ライブラリを読み込めません"));
        const QImage first = prog_.panel().panelImage(request_.zoom);
        sound::VideoFormat format;
        format.width = first.width();
        format.height = first.height();
        format.fps = request_.fps;
        format.alpha = request_.alpha;
        format.vp8 = request_.vp8;
        format.sampleRate = sound::kMixRate;
        format.channels = sound::kMixChannels;
        QString error;
        if (!encoder_->start(request_.output, format, &error))
            return fail(error);

        // From here on the video runs.
        startUs_ = nowUs_;
        stage_.mix.clear();
        recording_ = true;
        if (drive_.endMs)
            endUs_ = startUs_ + *drive_.endMs * 1000;
        // Used only for the progress bar. Without 終了, a last step at 20 s gives 20 + 1 = 21 s, 630
        // frames at 30 fps. The count is at least 1, as showProgress divides by it.
        const qint64 expectedUs =
            endUs_ >= 0 ? endUs_ - startUs_ : (drive_.steps.empty() ? 0 : drive_.steps.back().ms * 1000) + kTailUs;
        expectedFrames_ = std::max<qint64>(1, frameIndexAt(startUs_ + expectedUs));
        for (const Step& step : drive_.steps) {
            // Time does not go back: after a press at 1 s that waited 3 s, a step of 2 s is
            // pressed at 4 s.
            passTo(std::max(nowUs_, startUs_ + step.ms * 1000));
            if (stopped())
                break;
            press(step.action);
        }
        // Without 終了 the end is known only now: a second after the present or the end of the last
        // sound, whichever is later.
        if (endUs_ < 0)
            endUs_ = std::max(nowUs_, startUs_ + framesToUs(stage_.mix.endOfAll())) + kTailUs;
        passTo(std::max(nowUs_, endUs_));
        if (request_.progress)
            std::fputs("\n", stderr);
        if (g_interrupted) {
            encoder_->abandon();
            tell(QStringLiteral("中断しました。%1 は書き出していません").arg(QDir::toNativeSeparators(request_.output)));
            return 130;
        }
        // After a failed frame or sound finish() is not called, so `error` is still empty and the
        // general text is shown.
        if (failed_ || !encoder_->finish(&error)) {
            encoder_->abandon();
            return fail(error.isEmpty() ? QStringLiteral("動画を書き出せませんでした: %1")
                                              .arg(QDir::toNativeSeparators(request_.output))
                                        : error);
        }
        if (request_.progress)
            tell(QStringLiteral("書き出しました: %1（%2 秒、%3 コマ）")
                     .arg(QDir::toNativeSeparators(request_.output))
                     .arg(double(nextFrame_) / request_.fps, 0, 'f', 1)
                     .arg(nextFrame_));
        return 0;
    }

private:
    int fail(const QString& why)
    {
        tell(why);
        return 1;
    }

    bool stopped() const { return failed_ || g_interrupted; }

    // The program brings its devices up once its windows have shown (here:
    // painted offscreen); the drive starts after, as a live replay does.
    void waitForStart()
    {
        // This loop turns in real time, as nothing of the video is due yet. The interrupt flag
        // ends it too, or Ctrl+C would have to wait for the devices.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if ((prog_.startedUp() && prog_.devicesStarted()) || g_interrupted)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }

    // run() turns no event loop once waitForStart is over, so without the call below posted events
    // would not be delivered between steps.
    void press(Control action)
    {
        pressAction(prog_, action);
        // What the press posted runs now, at the same moment of the video.
        QCoreApplication::sendPostedEvents();
    }

    // Reckoned from the index each time, so that rounding does not add up: at 30 fps frame 1 is at
    // 33333 µs and frame 3 at 100000 µs.
    qint64 frameUs(qint64 index) const { return startUs_ + index * 1'000'000 / request_.fps; }
    // The first frame at or after `us`.
    qint64 frameIndexAt(qint64 us) const
    {
        // Rounds up: 50000 µs at 30 fps is 1.5 frames and gives 2.
        const qint64 since = us - startUs_;
        return since <= 0 ? 0 : (since * request_.fps + 999'999) / 1'000'000;
    }
    qint64 mixFrameAt(qint64 us) const
    {
        return recording_ ? std::max<qint64>(0, (us - startUs_) * sound::kMixRate / 1'000'000) : 0;
    }
    static qint64 framesToUs(qint64 frames) { return frames * 1'000'000 / sound::kMixRate; }

    // Lets the video's time run to `us`: every frame due before it is drawn
    // and written, with the sound up to it. Before the video starts, time
    // only passes.
    void passTo(qint64 us)
    {
        if (!recording_) {
            nowUs_ = us;
            return;
        }
        while (!stopped()) {
            const qint64 at = frameUs(nextFrame_);
            // A frame due exactly at `us` is left for the next call, so a press made at `us` comes
            // before it is drawn. In the same way no frame is drawn at the end itself.
            if (at >= us || (endUs_ >= 0 && at >= endUs_))
                break;
            writeAudioTo(at);
            // Set before the frame is drawn, as the strip's clock reads it.
            nowUs_ = at;
            writeFrame();
        }
        nowUs_ = us;
        // The sound goes right up to `us`, also between two frames, but not past the end.
        if (!stopped())
            writeAudioTo(endUs_ >= 0 ? std::min(us, endUs_) : us);
    }

    void writeFrame()
    {
        StopNameStrip& strip = *prog_.panel().stopNameStrip;
        strip.advance();
        const QImage frame = prog_.panel().panelImage(request_.zoom);
        if (request_.frameSeen)
            request_.frameSeen(int(nextFrame_), frame);
        if (!encoder_->addFrame(frame))
            failed_ = true;
        ++nextFrame_;
        showProgress();
    }

    void writeAudioTo(qint64 us)
    {
        const qint64 to = mixFrameAt(us);
        std::vector<std::int16_t> samples;
        // Goes on from where the written sound ends, so a time already covered writes nothing.
        // Long stretches are cut into chunks of a tenth of a second, which bounds the buffer.
        while (audioFrames_ < to && !failed_) {
            const qint64 n = std::min(kAudioChunkFrames, to - audioFrames_);
            samples.resize(size_t(n) * sound::kMixChannels);
            stage_.mix.mix(audioFrames_, size_t(n), samples.data());
            if (!encoder_->addAudio(samples.data(), size_t(n)))
                failed_ = true;
            audioFrames_ += n;
        }
    }

    void showProgress()
    {
        if (!request_.progress)
            return;
        // The expected count is an estimate, as presses and sounds may run longer, hence the cap
        // at 100.
        const int percent = int(std::min<qint64>(100, nextFrame_ * 100 / expectedFrames_));
        if (percent == shownPercent_)
            return;
        shownPercent_ = percent;
        constexpr int kWidth = 30;
        // 45 % gives 45 * 30 / 100 = 13 full cells and 17 light ones.
        const int filled = percent * kWidth / 100;
        const QString bar = QString(filled, u'█') + QString(kWidth - filled, u'░');
        const QByteArray line = QStringLiteral("\r動画を書き出しています %1 %2% (%3 秒)")
                                    .arg(bar)
                                    .arg(percent, 3)
                                    .arg(double(nextFrame_) / request_.fps, 0, 'f', 1)
                                    .toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }

    Program& prog_;
    const Drive& drive_;
    const VideoRequest& request_;
    sound::VideoStage stage_;
    std::unique_ptr<sound::VideoEncoder> encoder_;
    qint64 nowUs_ = 0;    // the program's present, since the run began
    qint64 startUs_ = 0;  // where the video starts
    qint64 endUs_ = -1;   // where it ends, once known
    bool recording_ = false;
    bool failed_ = false;
    qint64 nextFrame_ = 0;
    qint64 audioFrames_ = 0; // the sound written so far
    qint64 expectedFrames_ = 1;
    // Starts at -1 so that 0 % is drawn too.
    int shownPercent_ = -1;
};

} // namespace

// Gives the error text, or the empty text when both numbers are good. An empty argument leaves the
// request's value as it is; a good zoom is stored even if the fps is then refused.
QString checkVideoNumbers(const QString& zoom, const QString& fps, VideoRequest* request)
{
    bool ok = true;
    if (!zoom.isEmpty()) {
        const int z = zoom.toInt(&ok);
        if (!ok || z < 1 || z > 4)
            return QStringLiteral("--zoom の倍率は 1 から 4 までの数で指定してください: %1").arg(zoom);
        request->zoom = z;
    }
    if (!fps.isEmpty()) {
        const int f = fps.toInt(&ok);
        if (!ok || f < 1 || f > 60)
            return QStringLiteral("--fps のコマ数は 1 から 60 までの数で指定してください: %1").arg(fps);
        request->fps = f;
    }
    return QString();
}

int writeVideo(Program& prog, const Drive& drive, const VideoRequest& request)
{
    VideoRun run(prog, drive, request);
    return run.run();
}

} // namespace drive
