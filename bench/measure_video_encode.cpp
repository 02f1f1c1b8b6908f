// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the WebM writer encodes the panel at ×2 and 30 fps, against the
// length of the video it writes: a minute of route 1 of the samples, a stop
// every 4 s (each stop drawn as `tabrino --render` draws it), and silence.
// The pictures are drawn before the clock starts, so this measures the
// encoder alone. Prints the speed against real time; exits 1 under twice
// real time or when no video was written.
#include "app/PanelRender.h"
#include "app/Program.h"
#include "app/QuietOffscreen.h"
#include "sound/VideoEncoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    platform::quietOffscreenNotices();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);

    constexpr int kFps = 30, kZoom = 2, kSeconds = 60, kRate = 48000;
    constexpr double kTargetSpeed = 2.0;

    QTemporaryDir dir;
    std::vector<QImage> stops;
    {
        Program prog;
        prog.configDir = dir.filePath(QStringLiteral("config")); // no settings file: the defaults
        panelrender::Renderer r(prog, QStringLiteral(TABRINO_SOURCE_DIR "/examples/1.hy3"));
        r.setRoute(1);
        for (int stop = 1; stop <= r.stopCount(); ++stop)
            stops.push_back(panelrender::zoomed(r.stopPicture(stop), kZoom));
    }
    const QString out = dir.filePath(QStringLiteral("bench.webm"));
    auto encoder = sound::createVideoEncoder();
    sound::VideoFormat format;
    format.width = stops.front().width();
    format.height = stops.front().height();
    format.fps = kFps;
    QString error;
    const std::vector<std::int16_t> silence(size_t(kRate / kFps) * 2, 0);

    QElapsedTimer wall;
    wall.start();
    bool ok = encoder->start(out, format, &error);
    for (int f = 0; ok && f < kSeconds * kFps; ++f) {
        ok = encoder->addFrame(stops[size_t(f / (4 * kFps)) % stops.size()]) &&
             encoder->addAudio(silence.data(), silence.size() / 2);
    }
    ok = ok && encoder->finish(&error);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "measure_video_encode: %s\n", qPrintable(error));
        return 1;
    }
    const double speed = kSeconds / seconds;
    std::printf("%d s of video at x%d (%dx%d), %d fps: encoded in %.2f s, %.1fx real time (target >= %.1fx), "
                "%lld KB\n",
                kSeconds, kZoom, format.width, format.height, kFps, seconds, speed, kTargetSpeed,
                QFileInfo(out).size() / 1024);
    return speed >= kTargetSpeed ? 0 : 1;
}
