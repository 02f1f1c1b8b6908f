// Key click to the start of its sound: the time from an asynchronous SoundChannels::play of
// the sample key click (WAV, channel "S1", as every key of the console plays
// it) to its device reaching the playing state, over 20 clicks in a row, each
// one closing the click before it. Prints one line with the median and the
// maximum; the target is under 30 ms. Headless (QT_QPA_PLATFORM=offscreen) the
// sound goes to the real-time sink without a sound card.
//
// usage: measure_keyclick [sound file]   (default: examples/sounds/key.wav)
#include "sound/SoundChannels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SoundChannels::setHeadless(qgetenv("QT_QPA_PLATFORM") == "offscreen");

    // The source tree lies beside this file.
    QString file = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../examples/sounds/key.wav"));
    if (argc > 1)
        file = QString::fromLocal8Bit(argv[1]);
    file = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        std::printf("measure_keyclick: no sound file %s\n", qPrintable(file));
        return 1;
    }

    constexpr int kRuns = 20;
    constexpr double kTargetMs = 30.0;
    const QString channel = QStringLiteral("S1");

    SoundChannels::closeAll(); // as start-up does
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        SoundChannels::play(file, channel, 0, 0);
        QElapsedTimer guard;
        guard.start();
        double t = -1;
        while ((t = SoundChannels::channelInfo(channel).msToPlaying) < 0 && guard.elapsed() < 2000)
            QThread::usleep(100);
        if (t < 0) {
            std::printf("measure_keyclick: click %d never started to sound (%s)\n", i + 1, qPrintable(file));
            return 1;
        }
        ms.push_back(t);
    }
    SoundChannels::closeAll();

    const double first = ms.front();
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[kRuns / 2 - 1] + sorted[kRuns / 2]) / 2.0;
    const double worst = sorted.back();
    std::printf("key click play -> PLAYING over %d clicks (%s, %s): median %.2f ms, max %.2f ms, first %.2f ms "
                "(target < %.0f ms)\n",
                kRuns, qPrintable(QFileInfo(file).fileName()),
                SoundChannels::isHeadless() ? "real-time fakesink" : "desktop output", median, worst, first, kTargetMs);
    return 0;
}
