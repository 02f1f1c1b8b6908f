// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `tabrino --video`: a drive replayed on the offscreen platform on a clock of
// its own, the video's, and written as a WebM video. The console and the
// panel run as in a live replay (DrivePlayer), but nothing waits in real
// time: the reset's three seconds, a sound played to its end, the pause after
// it and the strip's scrolling take their durations in the video, frame by
// frame, and every sound and announcement is mixed into the video's sound at
// the moment it starts instead of being played (sound/VideoDevices.h).
//
// The video starts where the drive's clock starts (its route set, before,
// is not in it) and ends at its 終了, or without one a second after the last
// action and every sound it set going have ended. Frame k shows the panel at
// k / fps s, after every action due by then has run.
#include "app/DriveFile.h"

#include <QImage>
#include <QString>
#include <functional>

class Program;

namespace drive {

struct VideoRequest {
    QString output; // the .webm file
    int zoom = 2;   // 1..4
    int fps = 30;   // 1..60
    bool alpha = false;
    bool vp8 = false;
    bool progress = false; // a progress bar on stderr
    // Each frame as it goes to the encoder (tests).
    std::function<void(int index, const QImage& frame)> frameSeen;
};

// The command line's --zoom and --fps into a request, or the message refusing them.
QString checkVideoNumbers(const QString& zoom, const QString& fps, VideoRequest* request);

// Runs the whole video and returns the exit status: 0 written, 1 failed (the
// reason on stderr, no file left), 130 interrupted (Ctrl+C; no file left).
// The program is started here; its settings are read, never saved.
int writeVideo(Program& prog, const Drive& drive, const VideoRequest& request);

} // namespace drive
