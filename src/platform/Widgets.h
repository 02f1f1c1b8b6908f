// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small stand-ins for the old toolkit's controls and conventions: colours as
// 0x00BBGGRR values, graphical (push-button-faced) buttons with a fill colour,
// horizontal scroll bars whose Min may lie above Max, and layout helpers that
// place a named control at its pixel rectangle.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QImage>
#include <QScrollBar>
#include "formats/OleColor.h"

#include <cstdint>

QColor oleToColor(OleColor c);
OleColor colorToOle(const QColor& c);

// Name of a member of a control array: "Command2(1)".
QString arrayName(const char* name, int index);

// A push-button-faced button, check box or option button; checkable ones keep
// their state like a check box (Value 0/1) or an option button (Value True/False).
class GraphicalButton : public QPushButton {
    Q_OBJECT
public:
    explicit GraphicalButton(QWidget* parent = nullptr);
    OleColor backColor() const { return back_; }
    void setBackColor(OleColor c);
    OleColor foreColor() const { return fore_; }
    void setForeColor(OleColor c);

protected:
    // Captions wrap onto several lines, as the old graphical buttons did.
    void paintEvent(QPaintEvent* event) override;

private:
    OleColor back_;
    OleColor fore_ = 0;
};

// A colour button: a graphical button without caption whose fill is the
// colour it holds. Its face is that colour and nothing else, so the user sees
// exactly what was chosen (a style's shading would show it lighter and darker).
class ColourButton : public GraphicalButton {
    Q_OBJECT
public:
    using GraphicalButton::GraphicalButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An option button whose caption wraps onto a second line when the button is
// tall enough for one, as the long choices of the sound page are laid out; the
// caption itself stays one unbroken text. A button of one line's height keeps
// its caption on that line.
class WrappingRadioButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
    bool wrapsCaption() const;

protected:
    void paintEvent(QPaintEvent*) override;
    // The whole rectangle answers a click, not only the first line.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A label whose caption is padded with blanks to leave room for a control laid
// over it: blanks take room like any other character, so the text after them
// moves down past the control.
class BlankWrappingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The caption's lines at the label's font and width, blanks kept.
    QStringList captionLines() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A horizontal scroll bar with the old bounds: Min is the value at the left end,
// Max at the right end, and Min may be the larger. valueChanged carries the
// old-style value.
class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    HScrollBar(int min, int max, int value, QWidget* parent = nullptr);
    int vbMin() const { return min_; }
    int vbMax() const { return max_; }
    int logicalValue() const;
    // False (nothing changes) for a value outside the bounds, as the old control refuses it.
    bool setLogicalValue(int v);

signals:
    void logicalValueChanged(int value);

protected:
    // The style's thumb and arrows over a groove of our own, dark enough that
    // the light thumb stands out from it (the style's groove is nearly the
    // thumb's colour).
    void paintEvent(QPaintEvent*) override;

private:
    int min_;
    int max_;
};

namespace layout {
// Each helper names the control, parents it and sets its rectangle in pixels.
template <class W>
W* place(W* w, QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    w->setParent(parent);
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h);
QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h);
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h);
GraphicalButton* graphical(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w,
                           int h, OleColor back);
QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h);
QRadioButton* option(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h);
QLineEdit* text(QWidget* parent, const QString& name, int l, int t, int w, int h);
QComboBox* combo(QWidget* parent, const QString& name, int l, int t, int w, int h);
QListWidget* list(QWidget* parent, const QString& name, int l, int t, int w, int h);

// Fills the widget's own background with a colour (the old BackColor).
void setBack(QWidget* w, OleColor c);
void setFore(QWidget* w, OleColor c);
} // namespace layout

// A picture box that keeps its drawing: an image that painting copies to the
// screen, so what was drawn survives being covered. With autoSize, the box takes
// the size of a picture set on it.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    OleColor backColor() const { return back_; }
    void setBackColor(OleColor c);
    void setAutoSize(bool on) { autoSize_ = on; }
    // The persistent image, sized to the box; drawing goes here.
    QImage& image();
    void setPicture(const QImage& picture);
    void clearPicture(); // clears the image to the back colour

signals:
    void mousePressed(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QImage image_;
    OleColor back_ = 0xFFFFFF;
    bool autoSize_ = false;
};
