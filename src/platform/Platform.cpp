// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QImageReader>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "formats/RtError.h"

QRegion platform::roundedRegion(int left, int top, int right, int bottom, int w, int h)
{
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0)
        return QRegion();
    const double rx = std::min(w, width) / 2.0, ry = std::min(h, height) / 2.0;
    if (rx < 1.0 || ry < 1.0)
        return QRegion(left, top, width, height);
    // One span per scan line: inside the corner bands, the inset follows the ellipse.
    QRegion region;
    for (int y = 0; y < height; ++y) {
        double cy = y + 0.5;
        double dy = 0;
        if (cy < ry)
            dy = ry - cy;
        else if (cy > height - ry)
            dy = cy - (height - ry);
        int inset = 0;
        if (dy > 0) {
            double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
            // A pixel the ellipse cuts at all goes, so even a 2 × 2 ellipse rounds the corner.
            inset = int(std::ceil(rx - rx * std::sqrt(t) - 1e-9));
        }
        if (width - 2 * inset > 0)
            region += QRect(left + inset, top + y, width - 2 * inset, 1);
    }
    return region;
}

void platform::setWindowShape(QWidget* window, const QRegion& region)
{
    window->setMask(region);
    window->update();
}

void platform::bringToFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
}

void platform::moveFrameTo(QWidget* window, int x, int y)
{
    // The client area is placed, at the frame's top-left plus the frame the
    // window manager reports. Qt's move() places the frame by Qt's own idea
    // of it, which can still be the unframed window's just after the framing:
    // the client then lands where the frame belongs, and each start would
    // creep up by the title bar.
    const QMargins m = frameMargins(window);
    window->setGeometry(QRect(QPoint(x + m.left(), y + m.top()), window->size()));
}

QPoint platform::framePosition(const QWidget* window)
{
    const QMargins m = frameMargins(window);
    return window->geometry().topLeft() - QPoint(m.left(), m.top());
}

QSize platform::frameSize(const QWidget* window)
{
    return window->size().grownBy(frameMargins(window));
}

QSize platform::screenSize()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(0, 0);
}

QList<QRect> platform::availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

qsizetype platform::nearestArea(const QRect& frame, const QList<QRect>& areas)
{
    qsizetype best = -1;
    qint64 bestOverlap = 0, bestDistance = 0;
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const QRect& a = areas[i];
        const QRect common = a.intersected(frame);
        const qint64 overlap = qint64(common.width()) * common.height();
        const qint64 dx = std::max({0, a.left() - frame.right(), frame.left() - a.right()});
        const qint64 dy = std::max({0, a.top() - frame.bottom(), frame.top() - a.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (best < 0 || overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

QPoint platform::onScreenPosition(const QRect& frame, const QList<QRect>& areas)
{
    QRegion screens;
    for (const QRect& a : areas)
        screens += a;
    if (screens.intersected(frame) == QRegion(frame))
        return frame.topLeft();
    const qsizetype nearest = nearestArea(frame, areas);
    if (nearest < 0)
        return frame.topLeft();
    const QRect& a = areas[nearest];
    // Right and bottom first, so that a window larger than the area keeps its top-left in view.
    const int x = std::max(a.left(), std::min(frame.left(), a.right() + 1 - frame.width()));
    const int y = std::max(a.top(), std::min(frame.top(), a.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

void platform::keepOnScreen(QWidget* window)
{
    const QRect frame(framePosition(window), frameSize(window));
    const QPoint at = onScreenPosition(frame, availableAreas());
    if (at != frame.topLeft())
        moveFrameTo(window, at.x(), at.y());
}

QImage platform::loadPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!QFileInfo(info.absolutePath()).isDir())
            throw RtError(rterr::PathNotFound);
        throw RtError(rterr::FileNotFound);
    }
    if (info.isDir() || !info.isReadable())
        throw RtError(rterr::PathFileAccess);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull()) {
        switch (reader.error()) {
        case QImageReader::FileNotFoundError: throw RtError(rterr::FileNotFound);
        case QImageReader::DeviceError: throw RtError(rterr::PathFileAccess);
        default: break;
        }
        // Qt refuses an image beyond its allocation limit with an empty result too.
        const QSize size = reader.size();
        const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
            throw RtError(rterr::OutOfMemory);
        throw RtError(rterr::InvalidPicture);
    }
    return img;
}

void platform::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void platform::paintNow(QWidget* window)
{
    // A widget's update() asks its window for an update request; handling it
    // paints the window's dirty part and flushes it to the window system.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

bool platform::isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

namespace {
platform::Sleeper& sleeperSlot()
{
    static platform::Sleeper s;
    return s;
}
} // namespace

void platform::waitBlocking(int ms)
{
    if (ms <= 0)
        return;
    if (sleeperSlot()) {
        sleeperSlot()(ms);
        return;
    }
    // The wait holds the user's input back (it is handled afterwards, in order)
    // but lets the windows paint and the timers run.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void platform::setSleeper(Sleeper sleeper)
{
    sleeperSlot() = std::move(sleeper);
}
