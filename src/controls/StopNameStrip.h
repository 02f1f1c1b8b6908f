#pragma once
// The stop-name control: a narrow vertical dot-matrix strip on which the name of
// the next stop stands one character cell below the other. Up to six cells stand
// still, centred; a longer name scrolls upwards in endless passes with a pause
// before each one.
//
// Inner parts, drawn by this widget itself rather than as moving child widgets:
//   window  (Picture2) 36 × 192 at (0, 0); its last column lies outside the
//           35-pixel control. Background BackColor. The visible opening.
//   strip   (Picture1) 37 wide, 192 high or 32 × n for a scrolling name of n
//           cells: a persistent image that moves up and down inside the window;
//           only its top is kept and the visible part is painted at that offset.
//   scratch (Picture3) the 16 × 16 cell a character is rendered in: DrawDot16.
//
// The scroll is driven by a precise frame timer (about 60 a second) that runs
// only while a scroll is in progress and sleeps through the pauses; the position
// comes from the elapsed time through ChimeiScroll, in virtual steps of 125 µs.
// Nothing here blocks the event loop.
#include "controls/ChimeiScroll.h"
#include "core/Widgets.h" // OleColor, rgb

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
    static constexpr int kWindowWidth = 36;      // Picture2 as designed
    static constexpr int kWindowHeight = 192;
    static constexpr int kStripWidth = 37;       // Picture1
    static constexpr int kStillHeight = 192;     // the strip of a name of up to six cells
    static constexpr int kCellPitch = 32;        // a cell's height on the strip
    static constexpr int kDotX = 2;              // every cell's dots start 2 px from the strip's left
    // The longest strip kept: 1,000 cells, 32,000 px, below the 32,767-pixel
    // side that many paint devices allow. Cells past it are not drawn.
    static constexpr int kMaxCells = 1000;
    static constexpr int kFrameMs = 16;          // the frame timer while the strip moves

    // A control newly placed on a window takes these colours (its inner parts as designed) ...
    static constexpr OleColor kPlacedBackColor = rgb(0x404040);
    static constexpr OleColor kPlacedForeColor = rgb(0xFFC080);
    // ... whereas a property missing from a saved window layout reads as these.
    static constexpr OleColor kSavedBackColor = rgb(0x808080);
    static constexpr OleColor kSavedForeColor = rgb(0xFFBE00);

    // The properties a window layout saves, with the defaults a missing key reads as.
    struct SavedProperties {
        OleColor BackColor = kSavedBackColor;
        OleColor ForeColor = kSavedForeColor;
        std::int16_t Speed = 5;
        std::int32_t ScrollStartWait = 1500;
        std::int16_t Mode = 2;
        std::int16_t Appearance = 1;
        std::int16_t FontMode = 0;
        bool FontBold = false;
    };

    // A newly placed control: Speed 5, ScrollStartWait 1500, Mode 2, FontMode 0,
    // FontBold False, background #404040, dots #FFC080, three-dimensional window.
    explicit StopNameStrip(QWidget* parent = nullptr);

    // Loading with the window: the saved properties replace the placed ones.
    // Appearance sets the look only (the window keeps its size) and nothing is
    // drawn until the first SetChimei.
    void ReadProperties(const SavedProperties& saved);

    // Shows a name; the empty text blanks the strip. A name of seven or more
    // cells scrolls until a later call replaces it. Lets pending events run
    // twice; if one of them sets another name, that later call wins and this
    // one returns without touching the strip again.
    void SetChimei(const QString& strText);
    // Repaints the strip.
    void Refresh();

    OleColor BackColor() const { return backColor_; }
    // Clears the strip (the name is erased) and the window to the colour.
    void setBackColor(OleColor New_BackColor);
    OleColor ForeColor() const { return foreColor_; }
    // Dots drawn from now on take the colour; those already drawn keep theirs.
    void setForeColor(OleColor New_ForeColor);
    std::int16_t Speed() const { return speed_; }
    void setSpeed(std::int16_t New_Speed) { speed_ = New_Speed; }
    std::int32_t ScrollStartWait() const { return scrollStartWait_; }
    void setScrollStartWait(std::int32_t New_ScrollStartWait) { scrollStartWait_ = New_ScrollStartWait; }
    std::int16_t Mode() const { return mode_; }
    void setMode(std::int16_t New_Mode) { mode_ = New_Mode; }
    std::int16_t FontMode() const { return fontMode_; }
    void setFontMode(std::int16_t New_FontMode) { fontMode_ = New_FontMode; }
    bool FontBold() const { return fontBold_; }
    void setFontBold(bool New_FontBold) { fontBold_ = New_FontBold; }
    std::int16_t Appearance() const { return appearance_; }
    // 0 flat, otherwise a sunken 3-D edge; erases the name and resizes the
    // window to 37 × 195 (not 0) or 35 × 185 (0).
    void setAppearance(std::int16_t New_Appearance);

    // --- the scroll ---
    // The clock the scroll reads, in nanoseconds; an empty one restores the
    // monotonic clock of the control. Tests set their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // One frame: runs the steps due by now and moves the strip. The frame timer
    // calls it; calling it at other times is harmless.
    void advance();
    // A scroll is in progress (the old StopScroll is False).
    bool scrolling() const { return scroll_.running(); }
    const ChimeiScroll& scroll() const { return scroll_; }

    // --- what is shown ---
    const QImage& strip() const { return strip_; }
    double stripTop() const { return top_; }          // fractional, as the scroll computes it
    int stripTopPixel() const { return topPixel_; }   // the whole pixel it is painted at
    QSize windowSize() const { return windowSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 now() const;
    void setTop(double top);
    void clearStrip(int height);
    void scheduleTimer();

    OleColor backColor_ = kPlacedBackColor;
    OleColor foreColor_ = kPlacedForeColor;
    std::int16_t speed_ = 5;
    std::int32_t scrollStartWait_ = 1500;
    std::int16_t mode_ = 2;
    std::int16_t appearance_ = 1;
    std::int16_t fontMode_ = 0;
    bool fontBold_ = false;

    QSize windowSize_{kWindowWidth, kWindowHeight};
    QImage strip_;
    double top_ = 0;
    int topPixel_ = 0;

    ChimeiScroll scroll_;
    QTimer timer_;
    Clock clock_;
    QElapsedTimer elapsed_; // the default clock, started at creation
    quint64 calls_ = 0;    // SetChimei calls so far; a later one supersedes a yielding earlier one
    int drawing_ = 0;      // SetChimei is between its first and last step: the strip is not moved
};
