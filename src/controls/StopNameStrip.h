// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stop-name control: a narrow vertical dot-matrix strip on which the name of
// the next stop stands one character cell below the other. Up to six cells stand
// still, centred; a longer name scrolls upwards in endless passes with a pause
// before each one.
//
// Inner parts, drawn by this widget itself rather than as moving child widgets:
//   window  36 × 192 at (0, 0); its last column lies outside the 35-pixel
//           control. Background backColor(). The visible opening.
//   strip   37 wide, 192 high or 32 × n for a scrolling name of n cells: a
//           persistent image that moves up and down inside the window; only
//           its top is kept and the visible part is painted at that offset.
//   cells   the 16 × 16 dots of each piece of the name, drawn onto the strip
//           by dot16::drawPiece.
//
// The scroll is driven by a precise frame timer (about 60 a second) that runs
// only while a scroll is in progress and sleeps through the pauses and while
// the strip is blank; the board is repainted only when a move changes what
// shows in the opening. The position
// comes from the elapsed time through StripScroll, in virtual steps of 125 µs.
// Nothing here blocks the event loop.
#include "controls/StripScroll.h"
#include "platform/Widgets.h" // OleColor, rgb

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

class StopNameStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 35;            // the control
    static constexpr int kHeight = 192;
    static constexpr int kWindowWidth = 36; // the window as designed
    static constexpr int kWindowHeight = 192;
    static constexpr int kStripWidth = 37;
    static constexpr int kStillHeight = 192;     // the strip of a name of up to six cells
    static constexpr int kCellPitch = 32;        // a cell's height on the strip
    static constexpr int kDotX = 2;              // every cell's dots start 2 px from the strip's left
    static constexpr int kDotPitch = 2;          // one dot every 2 px, across and down
    static constexpr int kDotColumns = 16;
    // The longest strip kept: 1,000 cells, 32,000 px, below the 32,767-pixel
    // side that many paint devices allow. Cells past it are not drawn.
    static constexpr int kMaxCells = 1000;
    static constexpr int kFrameMs = 16;          // the frame timer while the strip moves

    // A control newly placed on a window takes these colours (its inner parts as designed) ...
    static constexpr OleColor kPlacedBackColor = rgb(0x404040);
    static constexpr OleColor kPlacedDotColor = rgb(0xFFC080);
    // ... whereas a property missing from a saved window layout reads as these.
    static constexpr OleColor kSavedBackColor = rgb(0x808080);
    static constexpr OleColor kSavedDotColor = rgb(0xFFBE00);

    // The properties a window layout saves, with the defaults a missing key reads
    // as. `BackColor` keeps its old name until the windows' call sites use
    // `backColor`.
    struct SavedProperties {
        OleColor backColor = kSavedBackColor;
        OleColor dotColor = kSavedDotColor;
        std::int16_t scrollSpeed = 5;
        std::int32_t scrollPauseMs = 1500;
        std::int16_t layoutMode = 2;
        std::int16_t appearance = 1;
        std::int16_t fontMode = 0;
        bool fontBold = false;
    };

    // A newly placed control: speed 5, pause 1500 ms, layout mode 2, font mode 0,
    // regular weight, background #404040, dots #FFC080, three-dimensional window.
    explicit StopNameStrip(QWidget* parent = nullptr);

    // Loading with the window: the saved properties replace the placed ones.
    // The appearance sets the look only (the window keeps its size) and nothing is
    // drawn until the first setStopName.
    void loadProperties(const SavedProperties& saved);

    // Shows a name; the empty text blanks the strip. A name of seven or more
    // cells scrolls until a later call replaces it. Lets pending events run
    // twice; if one of them sets another name, that later call wins and this
    // one returns without touching the strip again.
    void setStopName(const QString& name);
    // Repaints the strip.
    void refresh();
    // A scrolling name stops where its first pass has brought the name's top
    // to the top of the opening, the opening full of it: the strip as a
    // picture of the panel shows it. A still or blank strip stays as it is.
    void holdAtNameTop();

    OleColor backColor() const { return backColor_; }
    // Clears the strip (the name is erased) and the window to the colour.
    void setBackColor(OleColor colour);
    OleColor dotColor() const { return dotColor_; }
    // Dots drawn from now on take the colour; those already drawn keep theirs.
    void setDotColor(OleColor colour);
    // Pixels the strip moves every 200 virtual steps (a 25 ms stretch) of a pass.
    std::int16_t scrollSpeed() const { return scrollSpeed_; }
    void setScrollSpeed(std::int16_t speed) { scrollSpeed_ = speed; }
    // The pause before each pass of a scrolling name, in milliseconds.
    std::int32_t scrollPauseMs() const { return scrollPauseMs_; }
    void setScrollPauseMs(std::int32_t ms) { scrollPauseMs_ = ms; }
    // 2 sets a name of two cells closer together; any other value spreads it.
    std::int16_t layoutMode() const { return layoutMode_; }
    void setLayoutMode(std::int16_t mode) { layoutMode_ = mode; }
    // The font option of the 16-dot cells (dot16::chooseFace, dot16::classify).
    std::int16_t fontMode() const { return fontMode_; }
    void setFontMode(std::int16_t mode) { fontMode_ = mode; }
    bool fontBold() const { return fontBold_; }
    void setFontBold(bool bold) { fontBold_ = bold; }
    std::int16_t appearance() const { return appearance_; }
    // 0 flat, otherwise a sunken 3-D edge; erases the name and resizes the
    // window to 37 × 195 (not 0) or 35 × 185 (0).
    void setAppearance(std::int16_t appearance);

    // The look of an LED board: the unlit dots show dimly (unlitDotColor())
    // and a scrolling name moves by whole dots. Off, the strip draws as it
    // always has.
    bool ledLook() const { return ledLook_; }
    void setLedLook(bool on);
    // A quarter of the way from the background to the dot colour.
    QRgb unlitDotColor() const;

    // --- the scroll ---
    // The clock the scroll reads, in nanoseconds; an empty one restores the
    // monotonic clock of the control. Tests set their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // One frame: runs the steps due by now and moves the strip. The frame timer
    // calls it; calling it at other times is harmless.
    void advance();
    // A scroll is in progress.
    bool scrolling() const { return scroll_.running(); }
    const StripScroll& scroll() const { return scroll_; }

    // --- what is shown ---
    const QImage& strip() const { return strip_; }
    double stripTop() const { return top_; }          // fractional, as the scroll computes it
    int stripTopPixel() const { return topPixel_; }   // the whole pixel it is painted at
    QSize windowSize() const { return windowSize_; }

    // Paints `area` of the control as its paint event does, onto any painter:
    // the zoomed panel draws the strip at every frame of a scroll this way,
    // without the widget machinery of a render.
    void paintBoard(QPainter& p, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 now() const;
    void setTop(double top);
    // The whole pixel the strip is painted at for a top.
    int pixelFor(double top) const;
    void clearStrip(int height);
    void scheduleTimer();
    // Whether the strip at that top shows any of a name in the opening.
    bool showsName(int topPixel) const;
    // The opening as an LED board shows it: the strip at its top, a dim dot
    // wherever a dot position is unlit.
    QImage ledBoard() const;

    OleColor backColor_ = kPlacedBackColor;
    OleColor dotColor_ = kPlacedDotColor;
    std::int16_t scrollSpeed_ = 5;
    std::int32_t scrollPauseMs_ = 1500;
    std::int16_t layoutMode_ = 2;
    std::int16_t appearance_ = 1;
    std::int16_t fontMode_ = 0;
    bool fontBold_ = false;

    QSize windowSize_{kWindowWidth, kWindowHeight};
    QImage strip_;
    double top_ = 0;
    int topPixel_ = 0;
    bool blank_ = true; // the strip holds no name (cleared since the last one was drawn)
    bool ledLook_ = false;

    StripScroll scroll_;
    QTimer timer_;
    Clock clock_;
    QElapsedTimer elapsed_; // the default clock, started at creation
    quint64 calls_ = 0;     // setStopName calls so far; a later one supersedes a yielding earlier one
    int drawing_ = 0;       // setStopName is between its first and last step: the strip is not moved
};
