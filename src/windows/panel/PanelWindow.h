// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "controls/DigitText.h"
#include "formats/OleColor.h"
#include "windows/panel/FareBoard.h"
#include "formats/PanelView.h"
#include "formats/OptionTypes.h"

#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class StopNameStrip;
class SegmentDigit;
namespace settings {
struct SettingsRecord;
}
namespace stopface {
struct StopFace;
}

// 運賃表示器: the fare display itself, and the start-up window.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = FareBoard::kWidth;
    static constexpr int kHeight = FareBoard::kHeight;
    static constexpr int kFareCells = FareBoard::kFareCells;

    // `configDir`: the configuration folder, read whenever the panel view is
    // read or written (the run's own string, which tests may change).
    explicit PanelWindow(const QString& configDir, QWidget* parent = nullptr);

private:
    FareBoard* board_; // before the references into it below

public:
    // The built-in picture for every backlight, until the settings file is read.
    void applyDefaults();
    // The window's shape, a plain rectangle the size of the panel, and the
    // panel redrawn (start-up, once the window is placed).
    void shapeAsRectangle();

    // What the window shows: the console and the renderer draw on a board.
    FareBoard& board() { return *board_; }

    // What the console has the panel show (FareBoard.h).
    void zeroFares() { board_->zeroFares(); }
    void showFare(int cell, const DigitValue& value) { board_->showFare(cell, value); }
    void showFares(const stopface::StopFace& face) { board_->showFares(face); }
    void lightAllSegments() { board_->lightAllSegments(); }
    void setStopName(const QString& name) { board_->setStopName(name); }
    void clearDisplay() { board_->clearDisplay(); }
    void restartClock() { board_->restartClock(); }
    void setScrolling(std::int16_t speed, std::int32_t pauseMs) { board_->setScrolling(speed, pauseMs); }
    void showBuiltInPicture(Backlight state) { board_->showBuiltInPicture(state); }
    void setDigitColours(OleColor back, OleColor unlit, OleColor lit) { board_->setDigitColours(back, unlit, lit); }
    void setStripLook(OleColor back, OleColor lit, std::int16_t fontMode, bool bold)
    {
        board_->setStripLook(back, lit, fontMode, bold);
    }
    void setTicketLabelsVisible(bool visible) { board_->setTicketLabelsVisible(visible); }
    const QImage& picture() const { return board_->picture(); }
    void setPicture(const QImage& picture) { board_->setPicture(picture); }
    void setLabelCaption(int index, const QString& caption) { board_->setLabelCaption(index, caption); }
    void setLabelFace(int index, const QString& windowsFace) { board_->setLabelFace(index, windowsFace); }
    void setLabelColor(int index, unsigned int oleColor) { board_->setLabelColor(index, oleColor); }
    void onClockTick() { board_->onClockTick(); }

    // The board's parts, as the tests and the console reach them.
    std::array<SegmentDigit*, 25>& fareCells;
    std::array<SegmentDigit*, 2>& clockCells;
    std::array<QLabel*, 25>& ticketLabels;
    StopNameStrip*& stopNameStrip;
    QTimer*& clockTimer;
    std::array<QImage, 3>& builtInPictures;

    // The settings file: the window's position (part 8) and the fare cells'
    // digit settings (part 11), from the window and back; the saved colours
    // and the cells' blank state after a load.
    void storeInRecord(settings::SettingsRecord& record) const;
    void loadFromRecord(const settings::SettingsRecord& record);
    void applySavedLook(const settings::SettingsRecord& record);

    // --- showing the panel on a live stream or in a recording ---
    // The zoom, 1 to 4: the window and all it shows N times as large, every
    // pixel of the panel an N × N square (values outside are brought within).
    int zoom() const { return view_.zoom; }
    void setZoom(int zoom);
    // Above other windows, or not.
    bool alwaysOnTop() const { return view_.onTop; }
    void setAlwaysOnTop(bool on);
    // The strip as an LED board: dim unlit dots, the scroll by whole dots.
    bool ledLook() const { return view_.ledLook; }
    void setLedLook(bool on);
    const PanelView& view() const { return view_; }
    // Reads the panel's own small settings file and applies it (start-up).
    void loadView();
    // Where a part of the panel (a cell, a label, the strip) shows in the window.
    QRect shownRect(const QWidget* part) const;
    // The panel's picture as the window draws it, at `zoom` (1..4) or, given 0,
    // at the window's own zoom.
    QImage panelImage(int zoom = 0) const;
    // The picture at the current zoom as a PNG in the user's Pictures folder;
    // the path written, or empty after an error box.
    QString savePanelImage();
    void copyPanelImage();
    // The right-click menu; its actions are named act… for the tests.
    QMenu* contextMenu() const { return menu_; }

    // Copies one cell's zero mode, shift and fill to all 24 after its dialog.
    void onFareCellDoubleClicked(int index);

signals:
    // A fare cell's settings dialog opens (true) and closes (false): the
    // console takes no input meanwhile.
    void cellDialogShown(bool shown);

public:

protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging the borderless window by its background; presses on the
    // panel's parts go to the part under the mouse at any zoom.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The panel has no close box and shows the fares to the end of the run:
    // a close request (the window manager's Alt+F4) is refused; the console's
    // exit question ends the program.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void storeView() const;
    void applyShape();
    // The part of the panel under a window position, and that position in the
    // part's own (×1) coordinates.
    QWidget* partAt(const QPointF& windowPos, QPointF* partPos) const;
    void forward(QWidget* part, const QMouseEvent* event, const QPointF& partPos);

    const QString& configDir_;
    PanelView view_;
    QRegion shape_; // the window's shape at ×1, once start-up has set it
    QMenu* menu_ = nullptr;
    std::array<QAction*, PanelView::kMaxZoom> zoomActions_{};
    QAction* onTopAction_ = nullptr;
    QAction* ledAction_ = nullptr;
    // Moving the window ourselves where the window system offers no move.
    bool dragging_ = false;
    QPoint dragOffset_;
};
