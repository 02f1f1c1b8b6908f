// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few window-system operations the program needs, over Qt: window regions,
// z-order, screen size, yielding to the event loop and blocking sleeps.
#include <QEvent>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QRegion>
#include <functional>

class QWidget;

namespace platform {
// A rectangle from (left, top) to (right, bottom), right and bottom excluded,
// with corners rounded by an ellipse of w × h pixels; 0 × 0 gives a plain rectangle.
QRegion roundedRegion(int left, int top, int right, int bottom, int w, int h);
// The region becomes the window's visible and clickable shape; it belongs to the window.
void setWindowShape(QWidget* window, const QRegion& region);
// Brings a top-level window to the top of the z-order without moving, sizing or
// making it topmost.
void bringToFront(QWidget* window);
// Moves a top-level window so that its outer (framed) top-left lies at (x, y).
void moveFrameTo(QWidget* window, int x, int y);
// Where its outer (framed) top-left lies, by the frame the window manager reports.
QPoint framePosition(const QWidget* window);
// After show(): runs `then` once the window manager has framed the window and
// said so (its frame extents, or the configure event after the framing), so
// that the frame's size is known and a move places the frame; at once when no
// window manager announces itself on the root window (EWMH). It waits for
// that word as long as it takes, from the event loop: nothing is asked again
// and again, nothing held up meanwhile.
void whenFramed(QWidget* window, std::function<void()> then);
// The frame around a top-level window's client area, as the window manager reports it.
QMargins frameMargins(const QWidget* window);
QSize frameSize(const QWidget* window);
QSize screenSize();

// The areas of all screens that windows may use (without task bars and docks).
QList<QRect> availableAreas();
// Of `areas`, the index of the one `frame` overlaps most, or, when it overlaps
// none, of the one nearest to it; -1 when there are no areas.
qsizetype nearestArea(const QRect& frame, const QList<QRect>& areas);
// Where the top-left of `frame` goes so that the window can be seen: where it
// is when `frame` lies within the areas together; otherwise moved the least to
// lie within the nearest area, its top-left corner kept in view when it is
// larger than that area.
QPoint onScreenPosition(const QRect& frame, const QList<QRect>& areas);
// Moves a top-level window whose outer rectangle lies off the screens back onto them.
void keepOnScreen(QWidget* window);

// Loads a bmp, gif or jpg (any format Qt reads, judged by content) as the old
// loadPicture did: RtError 53 / 76 for a missing file or folder, 75 for a path
// that cannot be read, 481 for content that is not a picture, 7 when it does
// not fit in memory.
QImage loadPicture(const QString& path);

// Lets pending events (paints, clicks) run once.
void processPendingEvents();
// Paints what is pending of a top-level window and hands it to the window
// system, now, and runs nothing else: no click, no timer.
void paintNow(QWidget* window);

// Whether an event of this type is the user's input: keys, mouse buttons and
// moves, the wheel, touch, tablet and the context menu.
bool isUserInput(QEvent::Type type);

// Waits on the user-interface thread: the user's input waits until the end
// (and is handled then), painting and timers go on. The sleeper is replaceable
// so tests and the soak runs keep their own clock instead of waiting.
using Sleeper = std::function<void(int ms)>;
void waitBlocking(int ms);
void setSleeper(Sleeper sleeper); // an empty sleeper restores the real one
} // namespace platform
