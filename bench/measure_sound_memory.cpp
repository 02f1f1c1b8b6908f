// SPDX-License-Identifier: GPL-3.0-or-later
// Memory over many sounds: plays the sample WAV and MIDI sounds of
// examples/sounds, in turn, 500 times through SoundChannels::play,
// asynchronously, round the four channels (each play closes the one before it
// on its channel), and prints how much the resident size (VmRSS) grew after a
// warm-up of 50 plays. The target is under 5 MB over the 500; exits 1 when it
// is missed. Headless (offscreen) the sound goes to the
// real-time sink without a sound card.
//
// usage: measure_sound_memory [plays]   (default 500)
#include "ProcessMemory.h"
#include "sound/SoundChannels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace {

void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    } while (t.elapsed() < ms);
}

// Plays `count` sounds from `files` in turn, each on the next channel, letting
// each one start to sound for a moment before the next.
void playMany(const QStringList& files, int count)
{
    for (int i = 0; i < count; ++i) {
        SoundChannels::play(files[i % files.size()], SoundChannels::kAllChannels[i % 4], false, 0);
        runEventsFor(5);
    }
}

// The resident size once every channel is closed and the event loop has been idle.
long settledKiB()
{
    SoundChannels::closeAll();
    runEventsFor(200);
    return benchmemory::statusKiB("VmRSS");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const int plays = argc > 1 ? std::atoi(argv[1]) : 500;
    constexpr long kTargetKiB = 5 * 1024;
    constexpr int kWarmUp = 50;

    // The source tree lies beside this file.
    const QDir sounds(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../examples/sounds")));
    QStringList wav, mid;
    for (const QString& name : sounds.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name))
        wav << sounds.absoluteFilePath(name);
    for (const QString& name : sounds.entryList({QStringLiteral("*.mid")}, QDir::Files, QDir::Name))
        mid << sounds.absoluteFilePath(name);
    if (plays <= 0 || wav.isEmpty() || mid.isEmpty()) {
        std::printf("measure_sound_memory: no sample sounds in %s (run scripts/make-sounds.py)\n",
                    qPrintable(sounds.absolutePath()));
        return 1;
    }

    // WAV and MIDI in turn, as stepping with chimes plays them.
    QStringList files;
    for (int i = 0; i < std::max(wav.size(), mid.size()); ++i)
        files << wav[i % wav.size()] << mid[i % mid.size()];

    SoundChannels::closeAll(); // as start-up does
    playMany(files, kWarmUp);
    const long before = settledKiB();
    QElapsedTimer clock;
    clock.start();
    playMany(files, plays);
    const double seconds = clock.elapsed() / 1000.0;
    const long after = settledKiB();
    const long growth = after - before;
    const bool ok = before > 0 && after > 0 && growth < kTargetKiB;

    std::printf("sound memory: resident size grew %.2f MB over %d plays, WAV and MIDI in turn (%.1f MB to %.1f MB; "
                "%s, %.1f s) (target < %.0f MB)\n",
                growth / 1024.0, plays, before / 1024.0, after / 1024.0,
                SoundChannels::isHeadless() ? "real-time fakesink" : "desktop output", seconds, kTargetKiB / 1024.0);
    return ok ? 0 : 1;
}
