// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/ZoomEffect.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

ZoomEffect::ZoomEffect(QWidget* part, int factor, Backdrop backdrop, PaintPart paintPart)
    : QGraphicsEffect(part), part_(part), factor_(factor), backdrop_(std::move(backdrop)),
      paintPart_(std::move(paintPart))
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
    if (paintPart_) {
        QPainter p(&one_);
        paintPart_(p);
    } else {
        // As the part paints on the face at ×1: its own background only where
        // it fills one itself. Inside this draw Qt paints the part directly.
        part_->render(&one_, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    zoomeffect::drawEnlarged(*painter, one_, factor_, big_);
}

namespace {
// Writes the 32-bit `picture` enlarged `factor` times into the 32-bit
// `target` with its top-left corner at `at`, within `area`: each enlarged row
// written once where it is to show, a run of one colour at once (most of a
// board is its background), and the factor - 1 rows after it copied from it.
void writeEnlarged(const QImage& picture, int factor, QImage& target, QPoint at, const QRegion& area)
{
    for (const QRect& r : area & QRect(at, picture.size() * factor) & target.rect()) {
        const size_t rowBytes = size_t(r.width()) * sizeof(QRgb);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(y)) + r.left();
            if (y > r.top() && (y - at.y()) % factor != 0) {
                std::memcpy(out, reinterpret_cast<const QRgb*>(target.constScanLine(y - 1)) + r.left(), rowBytes);
                continue;
            }
            const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine((y - at.y()) / factor));
            int sx = (r.left() - at.x()) / factor;
            int left = factor - (r.left() - at.x()) % factor; // pixels still to write of picture pixel sx
            for (int x = 0; x < r.width(); left = factor) {
                const QRgb colour = in[sx++];
                int n = left;
                for (; x + n < r.width() && in[sx] == colour; ++sx)
                    n += factor;
                n = std::min(n, r.width() - x);
                std::fill_n(out + x, n, colour);
                x += n;
            }
        }
    }
}

bool is32Bit(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// The painter paints straight onto a 32-bit image (a window's backing store
// on the raster engine) at whole pixels, with nothing in the way of copying
// opaque pixels into it: the image, else null.
QImage* plainTarget(QPainter& painter, const QImage& picture)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || picture.format() != QImage::Format_RGB32)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QTransform t = painter.deviceTransform();
    const bool whole = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
    const bool plain = image->devicePixelRatio() == 1.0 && !painter.hasClipping() && painter.opacity() == 1.0
                       && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    return whole && plain && is32Bit(*image) ? image : nullptr;
}
} // namespace

void zoomeffect::drawEnlarged(QPainter& painter, const QImage& picture, int factor, QImage& scratch)
{
    if (QImage* target = plainTarget(painter, picture)) {
        QRegion area = target->rect();
        if (const QRegion clip = painter.paintEngine()->systemClip(); !clip.isEmpty())
            area = clip; // what is being repainted
        writeEnlarged(picture, factor, *target, painter.deviceTransform().map(QPoint(0, 0)), area);
        return;
    }
    enlargeInto(picture, scratch, factor);
    painter.drawImage(0, 0, scratch);
}

void zoomeffect::enlargeInto(const QImage& picture, QImage& out, int factor)
{
    const QImage src = is32Bit(picture) ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.size() != src.size() * factor || out.format() != src.format())
        out = QImage(src.size() * factor, src.format());
    writeEnlarged(src, factor, out, QPoint(0, 0), out.rect());
}

QImage zoomeffect::enlarged(const QImage& picture, int factor)
{
    if (factor <= 1 || picture.isNull())
        return picture;
    QImage out;
    enlargeInto(picture, out, factor);
    return out.convertToFormat(picture.format());
}

QImage zoomeffect::reduced(const QImage& picture, int factor)
{
    if (factor <= 1 || picture.isNull())
        return picture;
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size() / factor, src.format());
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y * factor));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = in[x * factor];
    }
    return out.convertToFormat(picture.format());
}
