#include "panel/ZoomEffect.h"

#include <QPainter>
#include <QWidget>

ZoomEffect::ZoomEffect(QWidget* part, int factor, Backdrop backdrop)
    : QGraphicsEffect(part), part_(part), factor_(factor), backdrop_(std::move(backdrop))
{
}

QRectF ZoomEffect::boundingRectFor(const QRectF& r) const
{
    const QSizeF grow = part_ ? QSizeF(part_->size()) * (factor_ - 1) : QSizeF();
    return r.adjusted(0, 0, grow.width(), grow.height());
}

void ZoomEffect::draw(QPainter* painter)
{
    if (!part_)
        return;
    // The whole part at ×1, though the painter may need only a piece of it: a
    // part is small (the strip, the largest, is 35 × 192), and the enlarged
    // drawing below, the costly step, is clipped to what is being repainted.
    if (one_.size() != part_->size())
        one_ = QImage(part_->size(), QImage::Format_RGB32);
    if (!part_->testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter under(&one_);
        backdrop_(under, *part_);
    }
    // As the part paints on the face at ×1: its own background only where it
    // fills one itself. Inside this draw Qt paints the part directly.
    part_->render(&one_, QPoint(), QRegion(), QWidget::DrawChildren);

    painter->save();
    // Nearest neighbour: every dot stays a sharp square.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->scale(factor_, factor_);
    painter->drawImage(0, 0, one_);
    painter->restore();
}

namespace {
// out(x, y) = in(x × num / den, y × num / den), for a whole enlargement or reduction.
QImage resampled(const QImage& picture, int num, int den)
{
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.width() * den / num, src.height() * den / num, src.format());
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y * num / den));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = in[x * num / den];
    }
    return out.convertToFormat(picture.format());
}
} // namespace

QImage zoomeffect::enlarged(const QImage& picture, int factor)
{
    return factor <= 1 || picture.isNull() ? picture : resampled(picture, 1, factor);
}

QImage zoomeffect::reduced(const QImage& picture, int factor)
{
    return factor <= 1 || picture.isNull() ? picture : resampled(picture, factor, 1);
}
