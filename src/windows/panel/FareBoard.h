// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fare display's face, apart from any window: the background picture, the
// 24 fare cells, the clock, the ticket-number labels and the stop-name strip,
// at a zoom. The panel window shows one; the renderer draws one it never shows.
#include "controls/DigitText.h"
#include "formats/OleColor.h"
#include "formats/OptionTypes.h"

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class SegmentDigit;
class StopNameStrip;
namespace settings {
struct SettingsRecord;
}
namespace stopface {
struct StopFace;
}

class FareBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 614;
    static constexpr int kHeight = 269;
    static constexpr int kFareCells = 24;

    explicit FareBoard(QWidget* parent = nullptr);

    void zeroFares();
    // A fare cell, 1..24, shows a value.
    void showFare(int cell, const DigitValue& value);
    // The cells a composed stop gives a value (its name goes on by setStopName).
    void showFares(const stopface::StopFace& face);
    // Every segment of every fare cell lit, as while a route is being set.
    void lightAllSegments();
    void setStopName(const QString& name);
    // Strip, fare cells and clock go dark, and the clock stops.
    void clearDisplay();
    // The clock runs again, where the panel shows one.
    void restartClock();
    void setScrolling(std::int16_t speed, std::int32_t pauseMs);
    void showBuiltInPicture(Backlight state);

    void setDigitColours(OleColor back, OleColor unlit, OleColor lit); // fare cells and clock
    void setStripLook(OleColor back, OleColor lit, std::int16_t fontMode, bool bold);
    void setTicketLabelsVisible(bool visible);

    // The background picture, drawn unscaled from the top-left corner.
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);

    // Label captions and faces by index; an index outside 0..24 is RtError 9.
    void setLabelCaption(int index, const QString& caption);
    void setLabelFace(int index, const QString& windowsFace);
    void setLabelColor(int index, unsigned int oleColor);

    // The settings file's part of the cells (part 11: zero mode, shift, fill),
    // and the saved look a load gives them: those, the saved colours, the
    // cells blank.
    void storeCells(settings::SettingsRecord& record) const;
    void applySavedLook(const settings::SettingsRecord& record);

    // The built-in defaults that stand until the settings file is read: the
    // built-in picture for every backlight state, and on the board.
    void useBuiltInPictures();

    // The zoom, 1 to 4: the board and all it shows N times as large, every
    // pixel an N × N square.
    int zoom() const { return zoom_; }
    void setZoom(int zoom);
    // Where a part (a cell, a label, the strip) stands at ×1.
    QPoint onePos(const QWidget* part) const;
    // The board as it now stands, at its zoom; shown or not.
    QImage image();

    // Hours and minutes into the clock cells.
    void onClockTick();

    // fareCells[1..24] are the fare cells, fareCells[0] a hidden spare.
    std::array<SegmentDigit*, 25> fareCells{};
    std::array<SegmentDigit*, 2> clockCells{}; // hours, minutes; hidden in this panel
    std::array<QLabel*, 25> ticketLabels{};    // label i over cell i; 0 hidden
    StopNameStrip* stopNameStrip = nullptr;
    QTimer* clockTimer = nullptr;
    // The pictures for backlight OFF, ON1 and ON2; never shown themselves.
    std::array<QImage, 3> builtInPictures{};

signals:
    // A fare cell (0..24) was double-clicked.
    void cellDoubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label(int index);
    std::vector<std::pair<QWidget*, QPoint>> parts() const;
    // The ×1 face under a part, as it shows through the part's unpainted pixels.
    void paintBackdrop(QPainter& p, const QWidget& part) const;

    QImage picture_;
    int zoom_ = 1;
    std::vector<std::pair<QWidget*, QPoint>> layout_; // every part and its ×1 place, kept while zoomed
};
