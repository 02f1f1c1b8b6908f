// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of a very long announcement: one entry of 100,000 characters
// (announcement sentences one after another) spoken by the real engine,
// headless into the real-time sink, for some seconds of its sound, then ■;
// twice, as two presses of 送り would. Prints, from the resident size after a
// short first announcement: the peak while it plays (VmHWM), the most sound
// synthesized ahead of the playback, the size after ■, and the size after
// glibc's malloc_trim as well (what freed memory glibc still kept). The
// target: a peak under 16 MB above the start and under 4 MB kept after ■;
// exits 1 when missed.
//
// usage: measure_speech_memory [seconds]   (of each entry heard; default 20)
#include "ProcessMemory.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

// Lets events run until `done` (the engine's ends come as queued calls).
template <typename Done>
void runUntil(Done done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

double mb(long kib)
{
    return double(kib) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double heardSeconds = argc > 1 ? std::atof(argv[1]) : 20.0;

    // The user's own voice settings and dictionary stay out of it.
    QTemporaryDir dir;
    speech::setDictionaryFile(dir.filePath(QStringLiteral("tabrino-yomi.txt")));
    speech::setVoiceSettingsFile(dir.filePath(QStringLiteral("tabrino-speech.ini")));

    std::atomic<qint64> queued{0}, played{0};
    speech::EngineProbe probe;
    probe.samplesQueued = [&queued](const char*, qsizetype bytes) { queued += bytes; };
    probe.samplesPlayed = [&played](const char*, qsizetype bytes) { played += bytes; };
    speech::setEngineProbe(probe);
    std::unique_ptr<SpeechEngine> engine = speech::createEngine();
    if (!engine) {
        std::fprintf(stderr, "the speech engine does not start here (espeak-ng, MeCab)\n");
        return 2;
    }
    const int rate = speech::voiceRate();
    auto toEnd = [&](const QString& text) {
        engine->speak(text);
        runUntil([&] { return engine->status() != 1; });
    };

    const QString sentences[] = {
        QStringLiteral("ご乗車ありがとうございます。"),
        QStringLiteral("このバスは、市民病院前、中央駅経由、営業所行きです。"),
        QStringLiteral("次は、市役所前です。"),
        QStringLiteral("お降りの方は、お知らせください。"),
        QStringLiteral("運賃は、整理券の番号の運賃表示器でお確かめください。"),
        QStringLiteral("バスが停まってから、席をお立ちください。"),
    };
    QString entry;
    for (size_t i = 0; entry.size() < 100000; ++i)
        entry += sentences[i % std::size(sentences)];
    QString all;
    for (const QString& s : sentences)
        all += s;
    speech::reading(all);
    toEnd(QStringLiteral("駅前"));
    const long startKiB = benchmemory::statusKiB("VmRSS");
    std::printf("entry: %lld characters, %.0f s of it heard each time; start %.1f MB\n",
                static_cast<long long>(entry.size()), heardSeconds, mb(startKiB));

    bool ok = true;
    for (int round = 1; round <= 2; ++round) {
        benchmemory::resetPeak();
        queued = 0;
        played = 0;
        engine->speak(entry);
        QElapsedTimer t;
        t.start();
        double mostAhead = 0;
        runUntil([&] {
            mostAhead = std::max(mostAhead, double(queued - played) / 2 / rate);
            return played >= qint64(heardSeconds * rate * 2);
        });
        const long peakKiB = benchmemory::statusKiB("VmHWM");
        engine->stop(); // ■
        toEnd(QStringLiteral("駅前")); // the worker has let the entry go
        const long afterKiB = benchmemory::statusKiB("VmRSS");
        malloc_trim(0);
        const long trimmedKiB = benchmemory::statusKiB("VmRSS");
        std::printf("entry %d: peak %+.2f MB, at most %.1f s of sound ahead, after ■ %+.2f MB, after malloc_trim "
                    "%+.2f MB (%.1f s)\n",
                    round, mb(peakKiB - startKiB), mostAhead, mb(afterKiB - startKiB), mb(trimmedKiB - startKiB),
                    double(t.elapsed()) / 1000);
        ok = ok && peakKiB - startKiB < 16 * 1024 && afterKiB - startKiB < 4 * 1024;
    }
    engine.reset();
    speech::setEngineProbe({});
    std::printf("%s: peak under 16 MB above the start, under 4 MB kept after ■\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
