#pragma once
// The panel window: the fare display itself, and the start-up window.
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>

class StopNameStrip;
class Program;
class SegmentDigit;

class PanelWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 614;
    static constexpr int kHeight = 269;

    explicit PanelWindow(Program& prog, QWidget* parent = nullptr);

    // Load handler: the start-up sequence of the whole program.
    void Form_Load();
    // The built-in defaults that stand until the settings file is read.
    void SetDefaultOption();
    // Every fare cell to the value 0.
    void ClearDegit();

    // The window's background picture, drawn unscaled from its top-left corner.
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);

    // The panel model. Degit(1..24) are the fare cells, Degit(0) a hidden spare.
    std::array<SegmentDigit*, 25> Degit{};
    std::array<SegmentDigit*, 2> TimeDegit{}; // clock: hours, minutes; hidden in this panel
    std::array<QLabel*, 25> lblSeiriNum{}; // label i over cell i; 0 hidden
    StopNameStrip* ChimeiCtl = nullptr;
    QTimer* Timer1 = nullptr;
    // Picture holders for backlight OFF, ON1 and ON2; never shown themselves.
    std::array<QImage, 3> imgRes{};

    // The settings file: part 8 of the record (the window's position), from the window and back.
    void GetFormInfo();
    void SetFormInfo();

    // Label captions and faces by index; an index outside 0..24 is RtError 9.
    void setLabelCaption(int index, const QString& caption);
    void setLabelFace(int index, const QString& windowsFace);
    void setLabelColor(int index, unsigned int oleColor);

    // Copies one cell's zero mode, shift and fill to all 24 after its dialog.
    void Degit_DblClick(int index);
    // The clock tick: hours and minutes into the clock cells.
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging the borderless window by its background.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* label(int index);

    Program& prog_;
    QImage picture_;
};
