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
    resize(keta_ * segface::digitWidth(degitSize_), segface::digitHeight(degitSize_));
    fitFace();
    drawFace(QString(), 0);
}

void SegmentDigit::setValue(const DegitValue& New_Value)
{
    value_ = New_Value;
    changed_ = true;
    DrawDegit();
}

void SegmentDigit::setKeta(int New_Keta)
{
    keta_ = (New_Keta < 1 || New_Keta > 15) ? 4 : New_Keta;
    changed_ = true;
    resizeToDigits();
    DrawDegit();
}

void SegmentDigit::setDegitSize(int New_DegitSize)
{
    degitSize_ = (New_DegitSize >= 1 && New_DegitSize <= 3) ? New_DegitSize : 0;
    changed_ = true;
    resizeToDigits();
    DrawDegit();
}

void SegmentDigit::setDegitStyle(int New_DegitStyle)
{
    degitStyle_ = New_DegitStyle;
    changed_ = true;
    DrawDegit();
}

void SegmentDigit::setZeroMode(int New_ZeroMode)
{
    zeroMode_ = New_ZeroMode >= 4 ? 0 : New_ZeroMode;
    changed_ = true;
}

void SegmentDigit::setShift(int New_Shift)
{
    shift_ = std::max(0, std::min(New_Shift, keta_ - 1));
    changed_ = true;
}

void SegmentDigit::setFillZero(int New_FillZero)
{
    fillZero_ = std::min(New_FillZero, keta_);
    changed_ = true;
}

void SegmentDigit::setBaseForeColor(OleColor New_BaseForeColor)
{
    baseFore_ = New_BaseForeColor;
    changed_ = true;
    DrawDegit();
}

void SegmentDigit::setDegitForeColor(OleColor New_DegitForeColor)
{
    degitFore_ = New_DegitForeColor;
    changed_ = true;
    DrawDegit();
}

void SegmentDigit::setBackColor(OleColor New_BackColor)
{
    back_ = New_BackColor;
    changed_ = true;
    DrawDegit();
}

void SegmentDigit::setUserSet(bool New_UserSet)
{
    userSet_ = New_UserSet;
    changed_ = true;
}

int SegmentDigit::ShowSetDlg()
{
    std::int16_t zeroMode = std::int16_t(zeroMode_);
    std::int16_t shift = std::int16_t(shift_);
    std::int16_t fillZero = std::int16_t(fillZero_);
    const int result = Call_dlg100(hwnd(), std::int16_t(keta_), zeroMode, shift, fillZero);
    // Taken as the dialog leaves them: it offers only valid values, and on
    // cancel they come back as they were.
    zeroMode_ = zeroMode;
    shift_ = shift;
    fillZero_ = fillZero;
    DrawDegit();
    return result;
}

void SegmentDigit::ResetDegit(bool nMode)
{
    const int shift = shift_;
    const int zeroMode = zeroMode_;
    const int fillZero = fillZero_;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(nMode ? QString(keta_, u'8') : QString());
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

void SegmentDigit::ReadProperties(const Properties& p)
{
    baseFore_ = p.BaseForeColor;
    degitFore_ = p.DegitForeColor;
    fillZero_ = p.FillZero;
    zeroMode_ = p.ZeroMode;
    shift_ = p.Shift;
    keta_ = p.Keta;
    degitSize_ = p.DegitSize;
    degitStyle_ = p.DegitStyle;
    value_ = p.Value;
    userSet_ = p.UserSet;
    back_ = p.BackColor;
}

void SegmentDigit::DrawDegit()
{
    drawFace(degit::shownText(value_, zeroMode_, fillZero_, shift_, keta_), keta_);
}

void SegmentDigit::drawFace(const QString& shown, int eights)
{
    fitFace();
    face_.fill(oleToColor(back_).rgb());
    const int sizeClass = segface::sizeClassOf(degitSize_);
    const segface::GlyphSet& set =
        segface::glyphSet(segface::faceOfStyle(degitStyle_), sizeClass, bold_, extraSpacing_);
    // Every position advances one digit width: the glyph and the extra spacing.
    const int advance = segface::digitWidth(sizeClass);

    const QRgb unlit = oleToColor(baseFore_).rgb();
    for (int i = 0; i < eights; ++i)
        segface::blend(face_, i * advance, 0, set, segface::SegAll, unlit);

    // Flush with the right edge of the face: on a cell exactly Keta positions
    // wide this is where the eights stand.
    const QRgb lit = oleToColor(degitFore_).rgb();
    const int x = face_.width() - int(shown.size()) * advance;
    for (qsizetype i = 0; i < shown.size(); ++i)
        segface::blend(face_, x + int(i) * advance, 0, set, segface::segmentsOf(shown[i]), lit);
    update();
}

void SegmentDigit::resizeToDigits()
{
    const int sizeClass = segface::sizeClassOf(degitSize_);
    resize(segface::digitWidth(sizeClass) * keta_, segface::digitHeight(sizeClass));
}

void SegmentDigit::fitFace()
{
    const QSize want = size().expandedTo(QSize(1, 1));
    if (face_.size() == want)
        return;
    QImage grown(want, QImage::Format_RGB32);
    grown.fill(oleToColor(back_).rgb());
    if (!face_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, face_);
    }
    face_ = std::move(grown);
}

void SegmentDigit::paintEvent(QPaintEvent*)
{
    fitFace();
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void SegmentDigit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
        emit DblClick();
}
