// SPDX-License-Identifier: GPL-3.0-or-later
// Press to first sound of an announcement: the time from SpeechEngine::speak to
// the first samples leaving the engine's source into its pipeline, for a short
// entry and one of about 2,600 characters, 10 presses each (each press stops
// the one before, as the tape buttons do). Prints one line per entry with the
// median and the maximum; the target is under 50 ms for any length. Headless
// (QT_QPA_PLATFORM=offscreen) the sound goes to the real-time sink without a
// sound card.
//
// usage: measure_first_sample
#include "sound/SoundBackend.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    sound::setHeadlessOutput(qgetenv("QT_QPA_PLATFORM") == "offscreen");
    // The defaults, not whatever files lie beside this program.
    QTemporaryDir dir;
    speech::setVoiceSettingsFile(dir.filePath(QStringLiteral("tabrino-speech.ini")));
    speech::setDictionaryFile(dir.filePath(QStringLiteral("tabrino-yomi.txt")));

    std::unique_ptr<SpeechEngine> engine = speech::createEngine();
    if (!engine) {
        std::printf("measure_first_sample: the speech engine does not start here\n");
        return 1;
    }
    g_clock.start();
    speech::EngineProbe probe;
    probe.samplesPlayed = [](const char*, qsizetype) {
        qint64 none = -1;
        g_firstSample.compare_exchange_strong(none, g_clock.nsecsElapsed());
    };
    speech::setEngineProbe(probe);

    constexpr int kRuns = 10;
    constexpr double kTargetMs = 50.0;
    struct Entry {
        const char* name;
        QString text;
    };
    const Entry entries[] = {
        {"short", QStringLiteral("次は、市役所前です。")},
        {"long", longEntry(2600)},
    };
    engine->speak(entries[0].text); // MeCab's and espeak-ng's first use is start-up's
    for (const Entry& e : entries) {
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            engine->stop();
            g_firstSample = -1;
            const qint64 pressed = g_clock.nsecsElapsed();
            engine->speak(e.text);
            while (g_firstSample.load() < 0 && g_clock.nsecsElapsed() - pressed < 10'000'000'000) {
                QCoreApplication::processEvents();
                QThread::usleep(100);
            }
            if (g_firstSample.load() < 0) {
                std::printf("measure_first_sample: the %s entry never reached the pipeline\n", e.name);
                return 1;
            }
            ms.push_back(double(g_firstSample.load() - pressed) / 1e6);
        }
        engine->stop();
        std::sort(ms.begin(), ms.end());
        std::printf("press -> first sample, %s entry (%lld characters, %s): median %.2f ms, max %.2f ms over %d "
                    "presses (target < %.0f ms)\n",
                    e.name, static_cast<long long>(e.text.size()),
                    sound::headlessOutput() ? "real-time fakesink" : "desktop output",
                    (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2.0, ms.back(), kRuns, kTargetMs);
    }
    speech::setEngineProbe({});
    engine.reset();
    return 0;
}
