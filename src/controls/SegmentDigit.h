#pragma once
// The segment digit cell: a short number shown as a row of seven-segment
// digits, every segment always visible, unlit ones dim and lit ones bright.
// The face is a persistent image: every redraw clears it and draws into it, and
// painting only copies it to the screen.
#include "controls/DegitText.h"
#include "core/Widgets.h" // OleColor

#include <QImage>
#include <QWidget>

class SegmentDigit : public QWidget {
    Q_OBJECT
public:
    explicit SegmentDigit(QWidget* parent = nullptr);

    // What was last set, before the zero mode, fill and shift of the drawing.
    DegitValue Value() const { return value_; }
    // Redraws.
    void setValue(const DegitValue& New_Value);

    int Keta() const { return keta_; }
    // 1..15, else 4; resizes and redraws.
    void setKeta(int New_Keta);
    int DegitSize() const { return degitSize_; }
    // 1..3, else 0; resizes and redraws.
    void setDegitSize(int New_DegitSize);
    int DegitStyle() const { return degitStyle_; }
    // Stored as given (1 → face B, 2 → face C, others → face A); redraws.
    void setDegitStyle(int New_DegitStyle);

    // These three do not redraw: set them, then set Value again.
    int ZeroMode() const { return zeroMode_; }
    void setZeroMode(int New_ZeroMode); // 4 or more → 0
    int Shift() const { return shift_; }
    void setShift(int New_Shift); // into 0..Keta-1
    int FillZero() const { return fillZero_; }
    void setFillZero(int New_FillZero); // at most Keta

    OleColor BaseForeColor() const { return baseFore_; }
    void setBaseForeColor(OleColor New_BaseForeColor); // redraws
    OleColor DegitForeColor() const { return degitFore_; }
    void setDegitForeColor(OleColor New_DegitForeColor); // redraws
    OleColor BackColor() const { return back_; }
    void setBackColor(OleColor New_BackColor); // redraws

    // Whether the container may open the settings dialog for this cell; kept only.
    bool UserSet() const { return userSet_; }
    void setUserSet(bool New_UserSet);

    // The window handle the dialogs take as owner.
    QWidget* hwnd() { return this; }

    // The digit settings dialog over this cell's zero mode, shift and fill; the
    // three come back as the dialog leaves them and the cell redraws. 1 = OK.
    int ShowSetDlg();
    // True lights every segment of every position, False blanks the cell; the
    // zero mode, shift and fill stay as they were.
    void ResetDegit(bool nMode);

    // The properties a window's layout gives its cells.
    struct Properties {
        OleColor BaseForeColor = rgb(0x969696);
        OleColor DegitForeColor = rgb(0xF8D272);
        int FillZero = 0;
        int ZeroMode = 0;
        int Shift = 0;
        int Keta = 4;
        int DegitSize = 0;
        int DegitStyle = 0;
        DegitValue Value = 0;
        bool UserSet = true;
        OleColor BackColor = rgb(0x808080);
    };
    // Takes a layout's properties as they stand: no checks, no resizing, no
    // drawing (the face keeps what it shows until the next redraw).
    void ReadProperties(const Properties& p);

    // Set by every property write, as a layout would need to know to save them.
    bool propertiesChanged() const { return changed_; }
    void clearPropertiesChanged() { changed_ = false; }

    // The persistent face.
    const QImage& image() const { return face_; }

signals:
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawDegit();
    void drawFace(const QString& shown, int eights);
    void resizeToDigits();
    // The face follows the widget's size, keeping what it shows.
    void fitFace();

    DegitValue value_ = 0;
    int keta_ = 4;
    int degitSize_ = 0;
    int degitStyle_ = 0;
    int zeroMode_ = 0;
    int shift_ = 0;
    int fillZero_ = 0;
    OleColor baseFore_ = rgb(0x969696);
    OleColor degitFore_ = rgb(0xF8D272);
    OleColor back_ = rgb(0x808080);
    bool userSet_ = true;
    bool changed_ = false;

    // Fixed at creation from the platform.
    int extraSpacing_ = 0;
    bool bold_ = true;

    QImage face_;
};
