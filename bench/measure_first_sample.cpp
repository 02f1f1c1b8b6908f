// SPDX-License-Identifier: GPL-3.0-or-later
// Press to first sound of an announcement: the time from SpeechEngine::speak to
// the first samples leaving the engine's source into its pipeline.
//
// First the first press after start, as a user meets it: 10 fresh processes of
// this program each start the sound system and the speech engine as start-up
// does, leave the event loop idle for half a second (the windows have just
// shown; nobody presses sooner), then press once, and once more. Printed: the
// medians and maxima of the first and the second press, and how long the first
// speak call kept the GUI thread.
//
// Then later presses in one process, for a short entry and one of about 2,600
// characters, 10 presses each (each press stops the one before, as the tape
// buttons do).
//
// The target is under 50 ms for every figure; exits 1 when a median misses it.
// Headless (QT_QPA_PLATFORM=offscreen) the sound goes to the real-time sink
// without a sound card.
//
// usage: measure_first_sample            (the whole measurement)
//        measure_first_sample --fresh    (one fresh process: its two presses)
#include "sound/SoundBackend.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTargetMs = 50.0;
constexpr int kFreshRuns = 10;
constexpr int kIdleAfterStartMs = 500;

QElapsedTimer g_clock;
std::atomic<qint64> g_firstSample{-1}; // g_clock's nanoseconds, -1 before

QString longEntry(int characters)
{
    const QString sentences[] = {
        QStringLiteral("ご乗車ありがとうございます。"),
        QStringLiteral("このバスは、市民病院前、中央駅経由、営業所行きです。"),
        QStringLiteral("次は、市役所前です。お降りの方は、お知らせください。"),
        QStringLiteral("バスが停まってから、席をお立ちください。"),
        QStringLiteral("整理券をお取りください。運賃は、降りる時にお支払いください。"),
    };
    QString text;
    for (int i = 0; text.size() < characters; ++i)
        text += sentences[i % std::size(sentences)];
    return text.left(characters);
}

const QString kShortEntry = QStringLiteral("次は、市役所前です。");

struct Press {
    double toSampleMs = -1; // -1: never reached the pipeline
    double callMs = 0;      // how long speak() kept the caller
};

// One press: speak, and wait for its first sample with the event loop running.
Press press(SpeechEngine& engine, const QString& text)
{
    engine.stop();
    g_firstSample = -1;
    Press p;
    const qint64 pressed = g_clock.nsecsElapsed();
    engine.speak(text);
    p.callMs = double(g_clock.nsecsElapsed() - pressed) / 1e6;
    while (g_firstSample.load() < 0 && g_clock.nsecsElapsed() - pressed < 10'000'000'000) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    if (g_firstSample.load() >= 0)
        p.toSampleMs = double(g_firstSample.load() - pressed) / 1e6;
    return p;
}

// What start-up does for sound and speech (Program::startDevices), with the
// probe that times the samples; nullptr when the engine does not start here.
std::unique_ptr<SpeechEngine> startLikeTheProgram(QTemporaryDir& dir)
{
    sound::setHeadlessOutput(qgetenv("QT_QPA_PLATFORM") == "offscreen");
    // The defaults, not whatever files lie beside this program.
    speech::setVoiceSettingsFile(dir.filePath(QStringLiteral("tabrino-speech.ini")));
    speech::setDictionaryFile(dir.filePath(QStringLiteral("tabrino-yomi.txt")));
    g_clock.start();
    speech::EngineProbe probe;
    probe.samplesPlayed = [](const char*, qsizetype) {
        qint64 none = -1;
        g_firstSample.compare_exchange_strong(none, g_clock.nsecsElapsed());
    };
    speech::setEngineProbe(probe);
    sound::initBackend();
    return speech::createEngine();
}

// A fresh process: start, idle, press twice; prints "<first> <first call> <second>".
int freshProcess()
{
    QTemporaryDir dir;
    std::unique_ptr<SpeechEngine> engine = startLikeTheProgram(dir);
    if (!engine)
        return 2;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < kIdleAfterStartMs) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    const Press first = press(*engine, kShortEntry);
    const Press second = press(*engine, kShortEntry);
    engine->stop();
    if (first.toSampleMs < 0 || second.toSampleMs < 0)
        return 1;
    std::printf("%.3f %.3f %.3f\n", first.toSampleMs, first.callMs, second.toSampleMs);
    speech::setEngineProbe({});
    return 0;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

double maxOf(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--fresh")))
        return freshProcess();

    bool ok = true;
    std::vector<double> first, firstCall, second;
    for (int i = 0; i < kFreshRuns; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fresh")});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("measure_first_sample: a fresh process failed (%s)\n",
                        child.exitCode() == 2 ? "the speech engine does not start here" : "no first sample");
            return 1;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3) {
            std::printf("measure_first_sample: a fresh process printed no figures\n");
            return 1;
        }
        first.push_back(f[0].toDouble());
        firstCall.push_back(f[1].toDouble());
        second.push_back(f[2].toDouble());
    }
    const char* output = qgetenv("QT_QPA_PLATFORM") == "offscreen" ? "real-time fakesink" : "desktop output";
    std::printf("press -> first sample, first press %d ms after start, short entry (%s): median %.2f ms, max %.2f ms "
                "over %d fresh processes; its speak call took median %.2f ms, max %.2f ms; the second press: median "
                "%.2f ms, max %.2f ms (target < %.0f ms)\n",
                kIdleAfterStartMs, output, medianOf(first), maxOf(first), kFreshRuns, medianOf(firstCall),
                maxOf(firstCall), medianOf(second), maxOf(second), kTargetMs);
    ok = ok && medianOf(first) < kTargetMs && medianOf(second) < kTargetMs;

    QTemporaryDir dir;
    std::unique_ptr<SpeechEngine> engine = startLikeTheProgram(dir);
    if (!engine) {
        std::printf("measure_first_sample: the speech engine does not start here\n");
        return 1;
    }
    constexpr int kRuns = 10;
    struct Entry {
        const char* name;
        QString text;
    };
    const Entry entries[] = {
        {"short", kShortEntry},
        {"long", longEntry(2600)},
    };
    press(*engine, entries[0].text); // the first press is measured above
    for (const Entry& e : entries) {
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            const Press p = press(*engine, e.text);
            if (p.toSampleMs < 0) {
                std::printf("measure_first_sample: the %s entry never reached the pipeline\n", e.name);
                return 1;
            }
            ms.push_back(p.toSampleMs);
        }
        engine->stop();
        std::printf("press -> first sample, later presses, %s entry (%lld characters, %s): median %.2f ms, max %.2f ms "
                    "over %d presses (target < %.0f ms)\n",
                    e.name, static_cast<long long>(e.text.size()), output, medianOf(ms), maxOf(ms), kRuns, kTargetMs);
        ok = ok && medianOf(ms) < kTargetMs;
    }
    speech::setEngineProbe({});
    engine.reset();
    return ok ? 0 : 1;
}
