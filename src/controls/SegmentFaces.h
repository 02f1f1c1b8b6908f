// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three seven-segment digit faces of the segment digit cells, drawn from
// segment polygons of our own (no font files). A face is built once per (face,
// size class, weight, extra spacing): its seven segment polygons, and lazily
// the anti-aliased coverage mask of every combination of segments, so that a
// redraw only blends ready masks into the cell's image.
#include <QImage>
#include <QPolygonF>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace segface {
// A: slanted, pointed segments (a calculator face); B: upright, heavy mitred
// segments as on a bus fare display; C: upright thin bars. (They stand in for
// three digit fonts that a layout names and this system does not ship.)
enum class Face { A = 0, B = 1, C = 2 };

// Digit style 1 → B, 2 → C, 0 and every other value → A.
Face faceOfStyle(int digitStyle);
// Digit sizes 1..3 stand; every other value is size class 0.
int sizeClassOf(int digitSize);
// Width of one digit position and height of the cell, in pixels, for a size
// class 0..3: 13 × 20, 17 × 26, 19 × 29, 11 × 15.
int digitWidth(int sizeClass);
int digitHeight(int sizeClass);

// Segment bits: a (top) = bit 0, b (upper right), c (lower right), d (bottom),
// e (lower left), f (upper left), g (middle) = bit 6.
enum : unsigned { SegA = 1, SegB = 2, SegC = 4, SegD = 8, SegE = 16, SegF = 32, SegG = 64, SegAll = 127 };
// The segments a character lights: the digits, "-" the middle one; a blank and
// any character the faces lack light none.
unsigned segmentsOf(QChar c);

class GlyphSet {
public:
    GlyphSet(Face face, int sizeClass, bool bold, int extraSpacing);

    // The glyph box: the digit width less the extra spacing, by the cell height.
    int width() const { return w_; }
    int height() const { return h_; }
    // Polygons of segments a..g in glyph-box pixels.
    const std::array<QPolygonF, 7>& segments() const { return seg_; }
    // Coverage 0..255 of the combination `segs`, width() × height(), row by row.
    const std::uint8_t* mask(unsigned segs) const;

private:
    int w_;
    int h_;
    std::array<QPolygonF, 7> seg_;
    mutable std::array<std::vector<std::uint8_t>, 128> masks_;
};

// The shared glyph set; built on first use and kept for the run.
const GlyphSet& glyphSet(Face face, int sizeClass, bool bold, int extraSpacing);

// Blends the segments `segs` of the set in `colour` into a 32-bit image with the
// glyph box's top-left at (x, y); the parts outside the image are cut off.
void blend(QImage& image, int x, int y, const GlyphSet& set, unsigned segs, QRgb colour);
} // namespace segface
