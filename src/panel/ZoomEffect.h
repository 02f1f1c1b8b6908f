// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a widget and its children enlarged by a whole factor, each pixel as a
// square of factor × factor: the widget keeps painting at its own size, and
// Qt re-renders the source whenever the widget or a child updates. The widget
// must stand at (0, 0) of its parent: the enlarged drawing grows from there.
#include <QGraphicsEffect>
#include <QImage>

class ZoomEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ZoomEffect(int factor, QObject* parent = nullptr);

    int factor() const { return factor_; }
    // Does not repaint: the caller decides (a passing ×1 drawing for a grab).
    void setFactor(int factor) { factor_ = factor; }

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    int factor_;
};

namespace zoomeffect {
// The picture `factor` times as large, each pixel an exact factor × factor square.
QImage enlarged(const QImage& picture, int factor);
} // namespace zoomeffect
