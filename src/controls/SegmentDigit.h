// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The segment digit cell: a short number shown as a row of seven-segment
// digits, every segment always visible, unlit ones dim and lit ones bright.
// The face is a persistent image: every redraw clears it and draws into it, and
// painting only copies it to the screen. A redraw is carried out when the face
// is next looked at (painted, read, resized), with what it was asked to show
// then: a cell set up with a colour at a time draws once, and a hidden one not
// at all.
#include "controls/DigitText.h"
#include "platform/Widgets.h" // OleColor

#include <QImage>
#include <QWidget>
#include <optional>

class SegmentDigit : public QWidget {
    Q_OBJECT
public:
    explicit SegmentDigit(QWidget* parent = nullptr);

    // What was last set, before the zero mode, fill and shift of the drawing.
    DigitValue value() const { return value_; }
    // Redraws.
    void setValue(const DigitValue& value);

    // The number of digit positions.
    int digitCount() const { return digitCount_; }
    // 1..15, else 4; resizes and redraws.
    void setDigitCount(int count);
    int digitSize() const { return digitSize_; }
    // 1..3, else 0; resizes and redraws.
    void setDigitSize(int size);
    int digitStyle() const { return digitStyle_; }
    // Stored as given (1 → face B, 2 → face C, others → face A); redraws.
    void setDigitStyle(int style);

    // These three do not redraw: set them, then set the value again.
    int zeroMode() const { return zeroMode_; }
    void setZeroMode(int mode); // 4 or more → 0
    // Blank positions appended on the right.
    int shift() const { return shift_; }
    void setShift(int positions); // into 0..digitCount-1
    // The least number of digits, filled with leading zeros; 0 fills nothing.
    int fillZero() const { return fillZero_; }
    void setFillZero(int digits); // at most digitCount

    // The dim colour of every segment, lit or not.
    OleColor unlitColor() const { return unlitColor_; }
    void setUnlitColor(OleColor colour); // redraws
    // The bright colour of the segments the value lights.
    OleColor litColor() const { return litColor_; }
    void setLitColor(OleColor colour); // redraws
    OleColor backColor() const { return backColor_; }
    void setBackColor(OleColor colour); // redraws

    // Whether the container may open the settings dialog for this cell; kept only.
    bool allowsSettingsDialog() const { return allowsSettingsDialog_; }
    void setAllowsSettingsDialog(bool allows);

    // The digit settings dialog over this cell's zero mode, shift and fill; the
    // three come back as the dialog leaves them and the cell redraws. 1 = OK.
    int openSettingsDialog();
    // True lights every segment of every position, false blanks the cell; the
    // value becomes that many eights or the empty text; the zero mode, shift and
    // fill stay as they were.
    void setAllSegments(bool lit);

    // The properties a window's layout gives its cells.
    struct Properties {
        OleColor unlitColor = rgb(0x969696);
        OleColor litColor = rgb(0xF8D272);
        int fillZero = 0;
        int zeroMode = 0;
        int shift = 0;
        int digitCount = 4;
        int digitSize = 0;
        int digitStyle = 0;
        DigitValue value = 0;
        bool allowsSettingsDialog = true;
        OleColor backColor = rgb(0x808080);
    };
    // Takes a layout's properties as they stand: no checks, no resizing, no
    // drawing (the face keeps what it shows until the next redraw).
    void loadProperties(const Properties& p);

    // Set by every property write, as a layout would need to know to save them.
    bool propertiesChanged() const { return changed_; }
    void clearPropertiesChanged() { changed_ = false; }

    // The persistent face.
    const QImage& image() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void redraw();
    // Asks for the face to be cleared and `shown` drawn over `eights` unlit
    // positions, as the cell stands now.
    void drawFace(const QString& shown, int eights);
    // Carries out the drawing asked for, if any.
    void drawPending() const;
    void resizeToDigits();
    // The face follows the widget's size (or `want`), keeping what it shows.
    void fitFace() const;
    void fitFace(QSize want) const;

    DigitValue value_ = 0;
    int digitCount_ = 4;
    int digitSize_ = 0;
    int digitStyle_ = 0;
    int zeroMode_ = 0;
    int shift_ = 0;
    int fillZero_ = 0;
    OleColor unlitColor_ = rgb(0x969696);
    OleColor litColor_ = rgb(0xF8D272);
    OleColor backColor_ = rgb(0x808080);
    bool allowsSettingsDialog_ = true;
    bool changed_ = false;

    // Fixed at creation from the platform.
    int extraSpacing_ = 0;
    bool bold_ = true;

    // What the last drawFace asked for, until it is drawn.
    struct Drawing {
        QString shown;
        int eights = 0;
        QSize size;
        OleColor back = 0, unlit = 0, lit = 0;
        int digitSize = 0, digitStyle = 0;
    };
    mutable std::optional<Drawing> pending_;
    mutable QImage face_;
};
