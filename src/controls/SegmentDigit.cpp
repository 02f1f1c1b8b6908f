// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/SegmentDigit.h"

#include "companion/Companion.h"
#include "controls/SegmentFaces.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// The text metrics a cell fixes when it is created. The old Windows 95 family
// (platform 1) and version 4 systems drew the faces one pixel narrower, so they
// took one pixel of extra spacing and a regular weight; every later system
// draws them bold without spacing.
struct TextMetrics {
    int extraSpacing;
    bool bold;
};

TextMetrics metricsFor(int platformId, int majorVersion)
{
    if (platformId == 1 || majorVersion == 4)
        return {1, false};
    return {0, true};
}

// This system as those metrics see it: the NT family (platform 2) at a major
// version past 4.
constexpr int kPlatformId = 2;
constexpr int kMajorVersion = 10;
} // namespace

SegmentDigit::SegmentDigit(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    const TextMetrics m = metricsFor(kPlatformId, kMajorVersion);
    extraSpacing_ = m.extraSpacing;
    bold_ = m.bold;
    // A new cell has the size of its default digits and only its face colour:
    // the first drawing, of "0" with no positions yet, just clears the face.
    resize(digitCount_ * segface::digitWidth(digitSize_), segface::digitHeight(digitSize_));
    fitFace();
    drawFace(QString(), 0);
}

void SegmentDigit::setValue(const DigitValue& value)
{
    value_ = value;
    changed_ = true;
    redraw();
}

void SegmentDigit::setDigitCount(int count)
{
    digitCount_ = (count < 1 || count > 15) ? 4 : count;
    changed_ = true;
    resizeToDigits();
    redraw();
}

void SegmentDigit::setDigitSize(int size)
{
    digitSize_ = (size >= 1 && size <= 3) ? size : 0;
    changed_ = true;
    resizeToDigits();
    redraw();
}

void SegmentDigit::setDigitStyle(int style)
{
    digitStyle_ = style;
    changed_ = true;
    redraw();
}

void SegmentDigit::setZeroMode(int mode)
{
    zeroMode_ = mode >= 4 ? 0 : mode;
    changed_ = true;
}

void SegmentDigit::setShift(int positions)
{
    shift_ = std::max(0, std::min(positions, digitCount_ - 1));
    changed_ = true;
}

void SegmentDigit::setFillZero(int digits)
{
    fillZero_ = std::min(digits, digitCount_);
    changed_ = true;
}

void SegmentDigit::setUnlitColor(OleColor colour)
{
    unlitColor_ = colour;
    changed_ = true;
    redraw();
}

void SegmentDigit::setLitColor(OleColor colour)
{
    litColor_ = colour;
    changed_ = true;
    redraw();
}

void SegmentDigit::setBackColor(OleColor colour)
{
    backColor_ = colour;
    changed_ = true;
    redraw();
}

void SegmentDigit::setAllowsSettingsDialog(bool allows)
{
    allowsSettingsDialog_ = allows;
    changed_ = true;
}

int SegmentDigit::openSettingsDialog()
{
    std::int16_t zeroMode = std::int16_t(zeroMode_);
    std::int16_t shift = std::int16_t(shift_);
    std::int16_t fillZero = std::int16_t(fillZero_);
    const int result = companion::askDigitSettings(this, std::int16_t(digitCount_), zeroMode, shift, fillZero);
    // Taken as the dialog leaves them: it offers only valid values, and on
    // cancel they come back as they were.
    zeroMode_ = zeroMode;
    shift_ = shift;
    fillZero_ = fillZero;
    redraw();
    return result;
}

void SegmentDigit::setAllSegments(bool lit)
{
    const int shift = shift_;
    const int zeroMode = zeroMode_;
    const int fillZero = fillZero_;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(lit ? QString(digitCount_, u'8') : QString());
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

void SegmentDigit::loadProperties(const Properties& p)
{
    unlitColor_ = p.unlitColor;
    litColor_ = p.litColor;
    fillZero_ = p.fillZero;
    zeroMode_ = p.zeroMode;
    shift_ = p.shift;
    digitCount_ = p.digitCount;
    digitSize_ = p.digitSize;
    digitStyle_ = p.digitStyle;
    value_ = p.value;
    allowsSettingsDialog_ = p.allowsSettingsDialog;
    backColor_ = p.backColor;
}

void SegmentDigit::redraw()
{
    drawFace(digit::shownText(value_, zeroMode_, fillZero_, shift_, digitCount_), digitCount_);
}

void SegmentDigit::drawFace(const QString& shown, int eights)
{
    // A drawing clears the whole face: one asked for earlier and not yet
    // carried out would leave nothing of itself.
    pending_ = Drawing{shown, eights, size().expandedTo(QSize(1, 1)), backColor_, unlitColor_, litColor_,
                       digitSize_, digitStyle_};
    update();
}

void SegmentDigit::drawPending() const
{
    if (!pending_)
        return;
    const Drawing d = std::move(*pending_);
    pending_.reset();
    fitFace(d.size);
    face_.fill(oleToColor(d.back).rgb());
    const int sizeClass = segface::sizeClassOf(d.digitSize);
    const segface::GlyphSet& set =
        segface::glyphSet(segface::faceOfStyle(d.digitStyle), sizeClass, bold_, extraSpacing_);
    // Every position advances one digit width: the glyph and the extra spacing.
    const int advance = segface::digitWidth(sizeClass);

    const QRgb unlit = oleToColor(d.unlit).rgb();
    for (int i = 0; i < d.eights; ++i)
        segface::blend(face_, i * advance, 0, set, segface::SegAll, unlit);

    // Flush with the right edge of the face: on a cell exactly digitCount
    // positions wide this is where the eights stand.
    const QRgb lit = oleToColor(d.lit).rgb();
    const int x = face_.width() - int(d.shown.size()) * advance;
    for (qsizetype i = 0; i < d.shown.size(); ++i)
        segface::blend(face_, x + int(i) * advance, 0, set, segface::segmentsOf(d.shown[i]), lit);
}

const QImage& SegmentDigit::image() const
{
    drawPending();
    return face_;
}

void SegmentDigit::resizeToDigits()
{
    const int sizeClass = segface::sizeClassOf(digitSize_);
    resize(segface::digitWidth(sizeClass) * digitCount_, segface::digitHeight(sizeClass));
}

void SegmentDigit::fitFace() const
{
    fitFace(size().expandedTo(QSize(1, 1)));
}

void SegmentDigit::fitFace(QSize want) const
{
    if (face_.size() == want)
        return;
    QImage grown(want, QImage::Format_RGB32);
    grown.fill(oleToColor(backColor_).rgb());
    if (!face_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, face_);
    }
    face_ = std::move(grown);
}

void SegmentDigit::paintEvent(QPaintEvent*)
{
    drawPending();
    fitFace();
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void SegmentDigit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    drawPending();
    fitFace();
}

// Presses stay with the cell, so that a press on a cell never reaches the
// window under it (which would start dragging the window).
void SegmentDigit::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void SegmentDigit::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
