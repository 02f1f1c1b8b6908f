// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 16-dot character cells of the stop-name strip: one piece of a name (one
// full-width character or two half-width ones) becomes a 16 × 16 pattern of dots,
// with the vertical-writing rules applied.
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

// rows[q] bit p set: the dot of column p, row q is lit (p, q = 0..15), as it
// stands on the strip, i.e. after the offset and any turning.
struct Dot16Cell {
    std::array<std::uint16_t, 16> rows{};
    bool lit(int p, int q) const { return (rows[size_t(q)] >> p) & 1u; }
    bool operator==(const Dot16Cell&) const = default;
};

// The cell of a piece for a font option and weight. Rendered once per
// (piece, fontMode, bold) and kept: later calls cost a lookup.
namespace dot16 {
const Dot16Cell& patternOf(const QString& piece, int fontMode, bool bold);

// Sets one strip pixel in `colour` at (x + 2p, y + 2q) for every lit dot of
// the piece's cell; other pixels stay as they are; pixels outside the image
// are skipped.
void drawPiece(QImage& strip, int x, int y, const QString& piece, int fontMode, bool bold, QRgb colour);
} // namespace dot16
