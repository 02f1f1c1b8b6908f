// SPDX-License-Identifier: GPL-3.0-or-later
// How fast `tabrino --video` writes the sample drive (examples/drive1.txt,
// route 1 with every announcement, about a minute) at ×2 and 30 fps: the
// whole run, the program's start-up, the replay on the video's clock, the
// drawing of every frame, the decoding and synthesis of every sound and the
// encoding, against the length of the video it wrote. Prints the speed
// against real time; exits 1 under twice real time or when no video was
// written.
#include "app/DrivePlayer.h"
#include "app/DriveVideo.h"
#include "app/Program.h"
#include "app/QuietOffscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    platform::quietOffscreenNotices();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);
    constexpr double kTargetSpeed = 2.0;

    auto read = drive::readDriveFile(QStringLiteral(TABRINO_SOURCE_DIR "/examples/drive1.txt"));
    if (const QString* error = std::get_if<QString>(&read)) {
        std::fprintf(stderr, "measure_video_drive: %s\n", qPrintable(*error));
        return 1;
    }
    QTemporaryDir dir;
    drive::VideoRequest request;
    request.output = dir.filePath(QStringLiteral("drive1.webm"));
    int frames = 0;
    QSize size;
    request.frameSeen = [&](int, const QImage& frame) {
        ++frames;
        size = frame.size();
    };

    Program prog;
    prog.configDir = dir.filePath(QStringLiteral("config"));
    prog.seedSamples = QStringLiteral(TABRINO_SOURCE_DIR "/examples");
    QElapsedTimer wall;
    wall.start();
    const int status = drive::writeVideo(prog, std::get<drive::Drive>(read), request);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (status != 0 || !QFileInfo(request.output).isFile() || frames == 0) {
        std::fprintf(stderr, "measure_video_drive: no video written (status %d)\n", status);
        return 1;
    }
    const double length = double(frames) / request.fps;
    const double speed = length / seconds;
    std::printf("the sample drive, %.1f s of video at x%d (%dx%d), %d fps: written in %.2f s, %.1fx real time "
                "(target >= %.1fx), %.2f ms a frame, %lld KB\n",
                length, request.zoom, size.width(), size.height(), request.fps, seconds, speed, kTargetSpeed,
                seconds * 1000 / frames, QFileInfo(request.output).size() / 1024);
    return speed >= kTargetSpeed ? 0 : 1;
}
