#pragma once
#include "controls/DigitText.h"
#include "core/OleColor.h"
#include "settings/OptionTypes.h"

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

class StopNameStrip;
class Program;
class SegmentDigit;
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

    // The start-up sequence of the whole program.
    void load();
    // The built-in defaults that stand until the settings file is read.
    void applyDefaults();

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

    // Copies one cell's zero mode, shift and fill to all 24 after its dialog.
    void onFareCellDoubleClicked(int index);
    // Hours and minutes into the clock cells.
    void onClockTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging the borderless window by its background.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* label(int index);

    Program& prog_;
    QImage picture_;
};
