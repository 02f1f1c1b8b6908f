// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows one part of the zoomed panel (a cell, a label, the strip) `factor`
// times as large, every pixel an exact factor × factor square, from the
// part's top-left corner: the part goes on painting itself at its own size,
// and the effect lays that picture down enlarged. The panel stands the part
// at `factor` times its ×1 place, so that it shows where the enlarged panel
// has it.
//
// Qt asks the effect how far a change of the part reaches (boundingRectFor),
// in the part's own coordinates and in its parent's alike, so the answer
// grows a rectangle right and down by (factor - 1) times the part's size:
// for the whole part, what every part updates, that is exactly its enlarged
// rectangle, and for a piece of it a rectangle within. An update of a part
// thus repaints the part enlarged, and nothing else of the panel.
//
// What shows through a part that leaves pixels unpainted (a label's text on
// the panel picture) comes from `backdrop`, which paints the ×1 face under it.
#include <QGraphicsEffect>
#include <QImage>
#include <QPointer>
#include <functional>

class ZoomEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // Paints what lies under the part on the ×1 face, the part's top-left
    // corner at the painter's origin.
    using Backdrop = std::function<void(QPainter& painter, const QWidget& part)>;

    // Paints the whole part at ×1, its top-left corner at the painter's origin.
    using PaintPart = std::function<void(QPainter& painter)>;

    // For a factor of 2 or more; the part takes ownership (setGraphicsEffect).
    // Without `paintPart` the part is rendered as a widget.
    ZoomEffect(QWidget* part, int factor, Backdrop backdrop, PaintPart paintPart = {});

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> part_;
    int factor_;
    Backdrop backdrop_;
    PaintPart paintPart_;
    QImage one_; // the part at ×1, drawn afresh for every paint
    QImage big_; // and enlarged
};

namespace zoomeffect {
// The picture `factor` times as large, each pixel an exact factor × factor square.
QImage enlarged(const QImage& picture, int factor);
// The same into `out`, which keeps its memory when it has the size already;
// a 32-bit picture keeps its format, any other becomes ARGB32_Premultiplied.
void enlargeInto(const QImage& picture, QImage& out, int factor);
// Draws the picture enlarged with its top-left corner at the painter's
// origin: `scratch` holds the enlarged picture between calls where the
// painter must draw it, and is not needed where the painter paints on a
// window's own 32-bit image at whole pixels (the enlarged rows are then
// written there directly, within the area being repainted).
void drawEnlarged(QPainter& painter, const QImage& picture, int factor, QImage& scratch);
// A picture so enlarged brought back to its ×1 size: the top-left pixel of
// every factor × factor square.
QImage reduced(const QImage& picture, int factor);
} // namespace zoomeffect
