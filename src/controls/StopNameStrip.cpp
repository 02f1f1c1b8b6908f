// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/StopNameStrip.h"

#include "companion/Companion.h"
#include "controls/Dot16.h"
#include "platform/Platform.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include <qdrawutil.h>

namespace {
// The pieces of a name, each as companion::midBytes(text, 2i - 1, 2) gives it,
// but cut from a short stretch of the text around the piece: midBytes converts
// all the text it is given, so a long name cut from the whole text would cost
// the square of its length. Stretches begin and end on character boundaries, where
// the code page conversion is the same as for the whole text.
class PieceCutter {
public:
    explicit PieceCutter(const QString& text) : text_(text) { marks_.push_back({0, 0}); }

    // Piece i, 1-based.
    QString piece(qint64 i)
    {
        const qint64 from = 2 * i - 2; // its first byte, 0-based
        for (;;) {
            if (run_ + 1 >= marks_.size() && !extend())
                return QString(); // past the end of the text
            if (marks_[run_ + 1].byte > from)
                break;
            ++run_;
        }
        // The piece may reach into the next run.
        if (run_ + 2 >= marks_.size())
            extend();
        const qsizetype begin = marks_[run_].unit;
        const qsizetype end = run_ + 2 < marks_.size() ? marks_[run_ + 2].unit : marks_[run_ + 1].unit;
        return companion::midBytes(text_.mid(begin, end - begin), std::int32_t(from - marks_[run_].byte + 1), 2);
    }

private:
    static constexpr int kRunChars = 8;
    struct Mark {
        qsizetype unit; // first UTF-16 unit of a run
        qint64 byte;    // its first byte in the code page, 0-based
    };

    // Adds the next run of characters; false at the end of the text.
    bool extend()
    {
        const Mark last = marks_.back();
        qsizetype u = last.unit;
        for (int c = 0; c < kRunChars && u < text_.size(); ++c)
            u += (text_[u].isHighSurrogate() && u + 1 < text_.size()) ? 2 : 1; // as the encoder pairs them
        if (u == last.unit)
            return false;
        marks_.push_back({u, last.byte + companion::byteLength(text_.mid(last.unit, u - last.unit))});
        return true;
    }

    const QString& text_;
    std::vector<Mark> marks_; // run k spans the units from marks_[k].unit to marks_[k + 1].unit
    size_t run_ = 0;
};

// The top edge of the first cell and the step between cells, for n two-byte cells.
struct Layout {
    int y0;
    int d;
};
Layout layoutFor(int n, int mode)
{
    switch (n) {
    case 0: return {0, 0};   // a single one-byte name
    case 1: return {80, 0};
    case 2: return mode == 2 ? Layout{48, 64} : Layout{32, 96};
    case 3: return {16, 64};
    case 4: return {8, 48};
    case 5: return {4, 38};
    default: return {0, 32}; // 6, and every scrolling name
    }
}

struct Counter {
    explicit Counter(int& c) : c_(c) { ++c_; }
    ~Counter() { --c_; }
    int& c_;
};
} // namespace

StopNameStrip::StopNameStrip(QWidget* parent) : QWidget(parent)
{
    resize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    elapsed_.start();
    timer_.setParent(this);
    timer_.setObjectName(QStringLiteral("scrollTimer"));
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &StopNameStrip::advance);
    // The window's background is the strip's: the board starts blank.
    clearStrip(kStillHeight);
}

void StopNameStrip::loadProperties(const SavedProperties& saved)
{
    backColor_ = saved.backColor;
    dotColor_ = saved.dotColor;
    scrollSpeed_ = saved.scrollSpeed;
    scrollPauseMs_ = saved.scrollPauseMs;
    layoutMode_ = saved.layoutMode;
    appearance_ = saved.appearance;
    fontMode_ = saved.fontMode;
    fontBold_ = saved.fontBold;
    clearStrip(strip_.height());
}

qint64 StopNameStrip::now() const
{
    return clock_ ? clock_() : elapsed_.nsecsElapsed();
}

void StopNameStrip::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void StopNameStrip::setTop(double top)
{
    top_ = top;
    const int pixel = pixelFor(top);
    if (pixel == topPixel_)
        return;
    // Only a move that shows some of the name, or takes it away, changes the
    // board; a blank strip, or one wholly off the opening, paints the same.
    const bool shownBefore = showsName(topPixel_);
    topPixel_ = pixel;
    if (shownBefore || showsName(pixel))
        update();
}

bool StopNameStrip::showsName(int topPixel) const
{
    return !blank_ && QRect(0, topPixel, kStripWidth, strip_.height()).intersects(QRect(QPoint(0, 0), windowSize_));
}

void StopNameStrip::clearStrip(int height)
{
    if (strip_.isNull() || strip_.height() != height)
        strip_ = QImage(kStripWidth, height, QImage::Format_RGB32);
    strip_.fill(oleToColor(backColor_));
    blank_ = true;
    update();
}

void StopNameStrip::setBackColor(OleColor colour)
{
    backColor_ = colour;
    clearStrip(strip_.height());
}

void StopNameStrip::setDotColor(OleColor colour)
{
    dotColor_ = colour;
}

void StopNameStrip::setAppearance(std::int16_t appearance)
{
    appearance_ = appearance;
    clearStrip(strip_.height());
    windowSize_ = appearance != 0 ? QSize(37, 195) : QSize(35, 185);
    update();
}

void StopNameStrip::setLedLook(bool on)
{
    if (on == ledLook_)
        return;
    ledLook_ = on;
    topPixel_ = pixelFor(top_);
    update();
}

int StopNameStrip::pixelFor(double top) const
{
    // Far-off positions (a negative speed drives the strip down without end)
    // all paint the same: nothing of the strip shows.
    const double clamped = std::clamp(top, -1e9, 1e9);
    // An LED board has no place between two rows of dots.
    if (ledLook_)
        return int(std::lround(clamped / kDotPitch)) * kDotPitch;
    return int(std::lround(clamped));
}

QRgb StopNameStrip::unlitDotColor() const
{
    const QColor back = oleToColor(backColor_), lit = oleToColor(dotColor_);
    const auto mix = [](int b, int l) { return b + (l - b) / 4; };
    return qRgb(mix(back.red(), lit.red()), mix(back.green(), lit.green()), mix(back.blue(), lit.blue()));
}

QImage StopNameStrip::ledBoard() const
{
    QImage board(windowSize_, QImage::Format_RGB32);
    const QRgb back = oleToColor(backColor_).rgb();
    board.fill(back);
    QPainter(&board).drawImage(0, topPixel_, strip_);
    const QRgb dim = unlitDotColor();
    // The strip's dots lie on even rows from its top; the top moves by whole
    // dots, so the board's dot rows stay where they are.
    const int firstRow = ((topPixel_ % kDotPitch) + kDotPitch) % kDotPitch;
    for (int y = firstRow; y < board.height(); y += kDotPitch) {
        QRgb* line = reinterpret_cast<QRgb*>(board.scanLine(y));
        for (int p = 0; p < kDotColumns; ++p) {
            const int x = kDotX + kDotPitch * p;
            if (x < board.width() && line[x] == back)
                line[x] = dim;
        }
    }
    return board;
}

void StopNameStrip::refresh()
{
    update();
}

void StopNameStrip::holdAtNameTop()
{
    if (!scroll_.running())
        return;
    scroll_.stop();
    timer_.stop();
    setTop(0); // the first cell stands at the top of a scrolling strip
}

void StopNameStrip::setStopName(const QString& name)
{
    const quint64 call = ++calls_;
    platform::processPendingEvents();
    if (call != calls_)
        return; // a name set while this one yielded is the later one
    const Counter drawing(drawing_);

    if (name.isEmpty()) {
        // The strip keeps its height; a running scroll goes on with it blank.
        clearStrip(strip_.height());
        setTop(0);
        scheduleTimer();
        return;
    }

    const qint64 bytes = companion::byteLength(name);
    const qint64 n = bytes / 2;
    const Layout at = layoutFor(int(std::min<qint64>(n, 7)), layoutMode_);
    clearStrip(n >= 7 ? kCellPitch * int(std::min<qint64>(n, kMaxCells)) : kStillHeight);
    setTop(n >= 7 ? double(windowSize_.height()) : 0.0);

    PieceCutter cutter(name);
    const int pieces = int(std::min<qint64>((bytes + 1) / 2, kMaxCells));
    const QRgb dot = oleToColor(dotColor_).rgb();
    for (int i = 1; i <= pieces; ++i)
        dot16::drawPiece(strip_, kDotX, at.y0 + at.d * (i - 1), cutter.piece(i), fontMode_, fontBold_, dot);
    blank_ = pieces == 0;
    update();

    platform::processPendingEvents();
    if (call != calls_)
        return;

    if (n >= 7)
        scroll_.start(now(), scrollPauseMs_); // replaces any scroll in progress
    else
        scroll_.stop();
    scheduleTimer();
}

void StopNameStrip::advance()
{
    if (drawing_ > 0)
        return; // setStopName decides where the strip stands
    if (!scroll_.running()) {
        timer_.stop();
        return;
    }
    int speed = scrollSpeed_;
    const double top = scroll_.advance(now(), speed, scrollPauseMs_, windowSize_.height(), strip_.height());
    if (speed != scrollSpeed_)
        setScrollSpeed(std::int16_t(speed));
    setTop(top);
    scheduleTimer();
}

void StopNameStrip::scheduleTimer()
{
    // A blank strip (the display cleared during a scroll) scrolls on, but
    // nothing it does can show until a name replaces it, and that name starts
    // or ends the scroll afresh: no frames until then.
    if (!scroll_.running() || blank_) {
        timer_.stop();
        return;
    }
    int ms = kFrameMs;
    if (scroll_.phase() == StripScroll::Phase::Pausing) {
        // One wake-up at the end of the pause instead of a frame every 16 ms.
        const qint64 left = scroll_.pauseEnd() - now();
        ms = int(std::clamp<qint64>((left + 999'999) / 1'000'000, 0, INT_MAX));
    }
    if (!timer_.isActive() || timer_.interval() != ms)
        timer_.start(ms);
}

void StopNameStrip::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    paintBoard(p, event->rect());
}

void StopNameStrip::paintBoard(QPainter& p, const QRect& area) const
{
    const QRect window(QPoint(0, 0), windowSize_);
    // The control's own face shows only where a resized window leaves it uncovered.
    for (const QRect& r : QRegion(area) - QRegion(window))
        p.fillRect(r, palette().color(QPalette::Button));

    const QRect visible = window & area;
    if (ledLook_) {
        p.drawImage(visible.topLeft(), ledBoard(), visible);
        if (appearance_ != 0)
            qDrawWinPanel(&p, window, palette(), /*sunken=*/true);
        return;
    }
    p.fillRect(visible, oleToColor(backColor_));
    const QRect onStrip = QRect(QPoint(0, topPixel_), strip_.size()) & visible;
    if (!onStrip.isEmpty())
        p.drawImage(onStrip.topLeft(), strip_, onStrip.translated(0, -topPixel_));
    if (appearance_ != 0)
        qDrawWinPanel(&p, window, palette(), /*sunken=*/true);
}
