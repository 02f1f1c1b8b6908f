// SPDX-License-Identifier: GPL-3.0-or-later
// Key click to the start of its sound: the time from an asynchronous
// SoundChannels::play of the sample key click (channel "S1", as every key of the
// console plays it) to its device reaching the playing state, over 20 clicks in
// a row, each one cutting the click before it short. The WAV click and the MIDI
// click are measured in the same run, in turns of one click each so that a
// busy moment of the machine falls on both, and printed with their medians and
// the ratio of MIDI to WAV. Exits 1 when the WAV median is 30 ms or more, or
// the MIDI median more than 2.5 times the WAV one. Headless
// (QT_QPA_PLATFORM=offscreen) the sound goes to the real-time sink without a
// sound card.
//
// usage: measure_keyclick [wav file] [mid file]   (default: examples/sounds/key.wav, key.mid)
#include "sound/SoundChannels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 20;

struct Figures {
    double median = 0, worst = 0, first = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    Figures f;
    f.first = ms.front();
    std::sort(ms.begin(), ms.end());
    f.median = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2.0;
    f.worst = ms.back();
    return f;
}

// One click; the time to PLAYING in ms, or -1 when it never sounded.
double click(const QString& file, SoundChannels::Channel channel)
{
    SoundChannels::play(file, channel, false, 0);
    QElapsedTimer guard;
    guard.start();
    double t = -1;
    while ((t = SoundChannels::channelInfo(channel).msToPlaying) < 0 && guard.elapsed() < 2000)
        QThread::usleep(100);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SoundChannels::setHeadless(qgetenv("QT_QPA_PLATFORM") == "offscreen");

    // The source tree lies beside this file.
    const QDir sounds(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../examples/sounds")));
    QString files[2] = {sounds.filePath(QStringLiteral("key.wav")), sounds.filePath(QStringLiteral("key.mid"))};
    for (int i = 0; i < 2; ++i) {
        if (argc > 1 + i)
            files[i] = QString::fromLocal8Bit(argv[1 + i]);
        files[i] = QFileInfo(files[i]).absoluteFilePath();
        if (!QFileInfo(files[i]).isFile()) {
            std::printf("measure_keyclick: no sound file %s\n", qPrintable(files[i]));
            return 1;
        }
    }

    constexpr double kTargetMs = 30.0;
    constexpr double kTargetRatio = 2.5;
    // Each kind on a channel of its own, as one key sound is played over and over.
    const SoundChannels::Channel channels[2] = {SoundChannels::Channel::S1, SoundChannels::Channel::S2};

    SoundChannels::closeAll(); // as start-up does
    std::vector<double> ms[2];
    for (int i = 0; i < kRuns; ++i) {
        for (int k = 0; k < 2; ++k) {
            const double t = click(files[k], channels[k]);
            if (t < 0) {
                std::printf("measure_keyclick: click %d never started to sound (%s)\n", i + 1, qPrintable(files[k]));
                return 1;
            }
            ms[k].push_back(t);
        }
    }
    SoundChannels::closeAll();

    const Figures wav = figuresOf(ms[0]), mid = figuresOf(ms[1]);
    const double ratio = mid.median / wav.median;
    const char* output = SoundChannels::isHeadless() ? "real-time fakesink" : "desktop output";
    for (int k = 0; k < 2; ++k) {
        const Figures& f = k == 0 ? wav : mid;
        std::printf("key click play -> PLAYING over %d clicks (%s, %s): median %.2f ms, max %.2f ms, first %.2f ms\n",
                    kRuns, qPrintable(QFileInfo(files[k]).fileName()), output, f.median, f.worst, f.first);
    }
    std::printf("key click MIDI / WAV: %.2f (target WAV < %.0f ms, MIDI <= %.1f x WAV)\n", ratio, kTargetMs,
                kTargetRatio);
    return wav.median < kTargetMs && ratio <= kTargetRatio ? 0 : 1;
}
