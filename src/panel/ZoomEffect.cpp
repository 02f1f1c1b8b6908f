// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/ZoomEffect.h"

#include <QPainter>

ZoomEffect::ZoomEffect(int factor, QObject* parent) : QGraphicsEffect(parent), factor_(factor) {}

QRectF ZoomEffect::boundingRectFor(const QRectF& r) const
{
    return QRectF(r.x() * factor_, r.y() * factor_, r.width() * factor_, r.height() * factor_);
}

void ZoomEffect::draw(QPainter* painter)
{
    if (factor_ == 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    // Nearest neighbour: every dot stays a sharp square.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->scale(factor_, factor_);
    painter->drawPixmap(offset, source);
    painter->restore();
}

QImage zoomeffect::enlarged(const QImage& picture, int factor)
{
    if (factor <= 1 || picture.isNull())
        return picture;
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.width() * factor, src.height() * factor, src.format());
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y / factor));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = in[x / factor];
    }
    return out.convertToFormat(picture.format());
}
