// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "controls/DigitText.h"
#include "core/OleColor.h"
#include "panel/PanelView.h"
#include "settings/OptionTypes.h"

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
class Program;
class SegmentDigit;
class PanelFace;
namespace settings {
struct SettingsRecord;
}

// 運賃表示器: the fare display itself, and the start-up window.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 614;
    static constexpr int kHeight = 269;
    static constexpr int kFareCells = 24;

    explicit PanelWindow(Program& prog, QWidget* parent = nullptr);

    // The built-in picture for every backlight, until the settings file is read.
    void applyDefaults();
    // The window's shape, a plain rectangle the size of the panel, and the
    // panel redrawn (start-up, once the window is placed).
    void shapeAsRectangle();

    // What the console has the panel show.
    void zeroFares();
    // A fare cell, 1..24, shows a value.
    void showFare(int cell, const DigitValue& value);
    // Every segment of every fare cell lit, as while a route is being set.
    void lightAllSegments();
    void setStopName(const QString& name);
    // Strip, fare cells and clock go dark, and the clock stops.
    void clearDisplay();
    // The clock runs again, where the panel shows one.
    void restartClock();
    void setScrolling(std::int16_t speed, std::int32_t pauseMs);
    void showBuiltInPicture(Backlight state);

    // What the options window sets.
    void setDigitColours(OleColor back, OleColor unlit, OleColor lit); // fare cells and clock
    void setStripLook(OleColor back, OleColor lit, std::int16_t fontMode, bool bold);
    void setTicketLabelsVisible(bool visible);

    // The window's background picture, drawn unscaled from its top-left corner.
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);

    // fareCells[1..24] are the fare cells, fareCells[0] a hidden spare.
    std::array<SegmentDigit*, 25> fareCells{};
    std::array<SegmentDigit*, 2> clockCells{}; // hours, minutes; hidden in this panel
    std::array<QLabel*, 25> ticketLabels{};    // label i over cell i; 0 hidden
    StopNameStrip* stopNameStrip = nullptr;
    QTimer* clockTimer = nullptr;
    // The pictures for backlight OFF, ON1 and ON2; never shown themselves.
    std::array<QImage, 3> builtInPictures{};

    // The settings file: the window's position (part 8) and the fare cells'
    // digit settings (part 11), from the window and back; the saved colours
    // and the cells' blank state after a load.
    void storeInRecord(settings::SettingsRecord& record) const;
    void loadFromRecord(const settings::SettingsRecord& record);
    void applySavedLook(const settings::SettingsRecord& record);

    // Label captions and faces by index; an index outside 0..24 is RtError 9.
    void setLabelCaption(int index, const QString& caption);
    void setLabelFace(int index, const QString& windowsFace);
    void setLabelColor(int index, unsigned int oleColor);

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
    // Hours and minutes into the clock cells.
    void onClockTick();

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
    QLabel* label(int index);
    void buildMenu();
    void storeView() const;
    void applyShape();
    // The part of the panel under a window position, and that position in the
    // part's own (×1) coordinates.
    QWidget* partAt(const QPointF& windowPos, QPointF* partPos) const;
    void forward(QWidget* part, const QMouseEvent* event, const QPointF& partPos);

    Program& prog_;
    QImage picture_;
    // The background picture and every part, at the window's zoom.
    PanelFace* face_ = nullptr;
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
