// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/SegmentFaces.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>

namespace segface {
namespace {
constexpr int kWidth[4] = {13, 17, 19, 11};
constexpr int kHeight[4] = {20, 26, 29, 15};

// Index into the polygon array: a b c d e f g.
enum { A_, B_, C_, D_, E_, F_, G_ };

struct Box {
    double x0, y0, x1, y1;
    double ym() const { return (y0 + y1) / 2; }
};

// Proportions of a face, as fractions of the glyph box (width w, height h).
struct Shape {
    double marginLeft, marginRight; // × w
    double marginY;                 // × h, top and bottom
    double thick, boldThick;        // stroke, × the inner width
    double minThick;                // pixels
    double gap;                     // × h, plus gapBase pixels
    double gapBase;
    double slant;                   // x shift per pixel of height (face A)
};

// Pointed segments along the centre lines: each end is a tip, neighbours meet
// diagonally with a gap. Used by the slanted face.
std::array<QPolygonF, 7> pointed(const Box& b, double t, double g)
{
    const double h = t / 2;
    const double xl = b.x0 + h, xr = b.x1 - h, yt = b.y0 + h, yb = b.y1 - h, ym = b.ym();
    auto horiz = [&](double yc) {
        return QPolygonF({{xl + g, yc}, {xl + g + h, yc - h}, {xr - g - h, yc - h},
                          {xr - g, yc}, {xr - g - h, yc + h}, {xl + g + h, yc + h}});
    };
    auto vert = [&](double xc, double ya, double yz) {
        return QPolygonF({{xc, ya + g}, {xc + h, ya + g + h}, {xc + h, yz - g - h},
                          {xc, yz - g}, {xc - h, yz - g - h}, {xc - h, ya + g + h}});
    };
    return {horiz(yt), vert(xr, yt, ym), vert(xr, ym, yb), horiz(yb),
            vert(xl, ym, yb), vert(xl, yt, ym), horiz(ym)};
}

// Mitred segments filling the outline of the digit: outer corners square, the
// joints at 45 degrees, the middle bar pointed into the sides. The heavy face of
// a fare display.
std::array<QPolygonF, 7> mitred(const Box& b, double t, double g)
{
    const double x0 = b.x0, x1 = b.x1, y0 = b.y0, y1 = b.y1, ym = b.ym(), h = t / 2;
    return {
        QPolygonF({{x0 + g, y0}, {x1 - g, y0}, {x1 - t - g, y0 + t}, {x0 + t + g, y0 + t}}),
        QPolygonF({{x1, y0 + g}, {x1, ym - g}, {x1 - t, ym - h - g}, {x1 - t, y0 + t + g}}),
        QPolygonF({{x1, ym + g}, {x1, y1 - g}, {x1 - t, y1 - t - g}, {x1 - t, ym + h + g}}),
        QPolygonF({{x0 + t + g, y1 - t}, {x1 - t - g, y1 - t}, {x1 - g, y1}, {x0 + g, y1}}),
        QPolygonF({{x0, ym + g}, {x0 + t, ym + h + g}, {x0 + t, y1 - t - g}, {x0, y1 - g}}),
        QPolygonF({{x0, y0 + g}, {x0 + t, y0 + t + g}, {x0 + t, ym - h - g}, {x0, ym - g}}),
        QPolygonF({{x0 + g, ym}, {x0 + t + g, ym - h}, {x1 - t - g, ym - h}, {x1 - g, ym},
                   {x1 - t - g, ym + h}, {x0 + t + g, ym + h}}),
    };
}

// Thin square bars, the corners left open.
std::array<QPolygonF, 7> bars(const Box& b, double t, double g)
{
    const double x0 = b.x0, x1 = b.x1, y0 = b.y0, y1 = b.y1, ym = b.ym(), h = t / 2;
    auto rect = [](double l, double tp, double r, double bt) {
        return QPolygonF(QRectF(QPointF(l, tp), QPointF(r, bt)));
    };
    return {rect(x0 + t + g, y0, x1 - t - g, y0 + t),
            rect(x1 - t, y0 + t + g, x1, ym - h - g),
            rect(x1 - t, ym + h + g, x1, y1 - t - g),
            rect(x0 + t + g, y1 - t, x1 - t - g, y1),
            rect(x0, ym + h + g, x0 + t, y1 - t - g),
            rect(x0, y0 + t + g, x0 + t, ym - h - g),
            rect(x0 + t + g, ym - h, x1 - t - g, ym + h)};
}

Shape shapeOf(Face face)
{
    switch (face) {
    case Face::B:
        return {0.12, 0.12, 0.075, 0.17, 0.21, 1.5, 0.030, 0.25, 0.0};
    case Face::C:
        return {0.15, 0.15, 0.085, 0.11, 0.14, 1.0, 0.015, 0.40, 0.0};
    case Face::A:
    default:
        return {0.09, 0.09, 0.075, 0.15, 0.19, 1.2, 0.025, 0.25, 0.11};
    }
}
} // namespace

Face faceOfStyle(int digitStyle)
{
    switch (digitStyle) {
    case 1: return Face::B;
    case 2: return Face::C;
    default: return Face::A;
    }
}

int sizeClassOf(int digitSize)
{
    return (digitSize >= 1 && digitSize <= 3) ? digitSize : 0;
}

int digitWidth(int sizeClass)
{
    return kWidth[sizeClassOf(sizeClass)];
}

int digitHeight(int sizeClass)
{
    return kHeight[sizeClassOf(sizeClass)];
}

unsigned segmentsOf(QChar c)
{
    static constexpr unsigned kDigits[10] = {
        SegA | SegB | SegC | SegD | SegE | SegF,        // 0
        SegB | SegC,                                    // 1
        SegA | SegB | SegD | SegE | SegG,               // 2
        SegA | SegB | SegC | SegD | SegG,               // 3
        SegB | SegC | SegF | SegG,                      // 4
        SegA | SegC | SegD | SegF | SegG,               // 5
        SegA | SegC | SegD | SegE | SegF | SegG,        // 6
        SegA | SegB | SegC,                             // 7
        SegAll,                                         // 8
        SegA | SegB | SegC | SegD | SegF | SegG,        // 9
    };
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return kDigits[u - u'0'];
    if (u == u'-')
        return SegG;
    return 0;
}

GlyphSet::GlyphSet(Face face, int sizeClass, bool bold, int extraSpacing)
    : w_(std::max(1, digitWidth(sizeClass) - std::max(0, extraSpacing))), h_(digitHeight(sizeClass))
{
    const Shape s = shapeOf(face);
    const double w = w_, h = h_;
    Box box{w * s.marginLeft, h * s.marginY, w - w * s.marginRight, h - h * s.marginY};
    // The slant leans the top to the right; the upright outline gives up that room.
    const double lean = s.slant * (box.y1 - box.y0);
    box.x1 -= lean;
    double t = std::max(s.minThick, (bold ? s.boldThick : s.thick) * (box.x1 - box.x0));
    const double g = s.gap * h + s.gapBase;
    if (s.slant == 0.0) {
        // Upright faces sit on whole pixels, so their straight edges stay crisp.
        box = {std::round(box.x0), std::round(box.y0), std::round(box.x1), std::round(box.y1)};
        t = std::max(1.0, std::round(t));
    }

    switch (face) {
    case Face::B: seg_ = mitred(box, t, g); break;
    case Face::C: seg_ = bars(box, t, g); break;
    case Face::A:
    default: seg_ = pointed(box, t, g); break;
    }
    if (s.slant != 0.0) {
        // Shear about the bottom edge: x grows by `slant` for every pixel upwards.
        const QTransform shear(1, 0, -s.slant, 1, s.slant * box.y1, 0);
        for (QPolygonF& p : seg_)
            p = shear.map(p);
    }
}

const std::uint8_t* GlyphSet::mask(unsigned segs) const
{
    segs &= SegAll;
    std::vector<std::uint8_t>& m = masks_[segs];
    if (m.empty()) {
        QImage img(w_, h_, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            for (int i = 0; i < 7; ++i)
                if (segs & (1u << i))
                    p.drawPolygon(seg_[size_t(i)]);
        }
        m.resize(size_t(w_) * size_t(h_));
        for (int y = 0; y < h_; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w_; ++x)
                m[size_t(y) * size_t(w_) + size_t(x)] = std::uint8_t(qAlpha(row[x]));
        }
    }
    return m.data();
}

const GlyphSet& glyphSet(Face face, int sizeClass, bool bold, int extraSpacing)
{
    static std::unique_ptr<GlyphSet> sets[3][4][2][2];
    const int f = int(face) % 3;
    const int sc = sizeClassOf(sizeClass);
    const int sp = extraSpacing > 0 ? 1 : 0;
    std::unique_ptr<GlyphSet>& slot = sets[f][sc][bold ? 1 : 0][sp];
    if (!slot)
        slot = std::make_unique<GlyphSet>(Face(f), sc, bold, sp);
    return *slot;
}

void blend(QImage& image, int x, int y, const GlyphSet& set, unsigned segs, QRgb colour)
{
    if ((segs & SegAll) == 0)
        return;
    const std::uint8_t* m = set.mask(segs);
    const int w = set.width(), h = set.height();
    const int x0 = std::max(0, x), x1 = std::min(image.width(), x + w);
    const int y0 = std::max(0, y), y1 = std::min(image.height(), y + h);
    if (x0 >= x1 || y0 >= y1)
        return;
    const unsigned cr = qRed(colour), cg = qGreen(colour), cb = qBlue(colour);
    for (int yy = y0; yy < y1; ++yy) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(yy));
        const std::uint8_t* mr = m + size_t(yy - y) * size_t(w) + size_t(x0 - x);
        for (int xx = x0; xx < x1; ++xx, ++mr) {
            const unsigned a = *mr;
            if (a == 0)
                continue;
            if (a == 255) {
                row[xx] = qRgb(int(cr), int(cg), int(cb));
                continue;
            }
            const unsigned na = 255 - a;
            const QRgb d = row[xx];
            row[xx] = qRgb(int((unsigned(qRed(d)) * na + cr * a + 127) / 255),
                           int((unsigned(qGreen(d)) * na + cg * a + 127) / 255),
                           int((unsigned(qBlue(d)) * na + cb * a + 127) / 255));
        }
    }
}
} // namespace segface
