// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules that turn a piece of a stop name into what is printed on the 16-dot
// cell: the vertical-writing treatment of a few characters, the face chosen by
// the font option, and the code-page arithmetic both need. Pure functions, so
// they can be checked without any font.
#include "controls/Dot16.h"

#include <QString>
#include <cstdint>

namespace dot16 {

enum class Face { Gothic, Mincho };

// The code of the piece's first character in code page 932 as a signed 16-bit
// number: lead × 256 + trail for a double-byte character (always negative), the
// byte for a single-byte one, 63 ("?") for a character the code page lacks, 0
// for the empty piece.
std::int16_t charCode(const QString& piece);

// The JIS X 0208 code (row + 0x20) << 8 | (column + 0x20) of a double-byte
// Shift-JIS code, or 0 when the code is not a double-byte code or lies beyond
// the 94 rows (user-defined and IBM extension codes from lead byte 0xF0 on).
std::uint16_t sjisToJis(std::uint16_t sjis);

// The face of a piece whose first character has `code` under `fontMode`.
Face chooseFace(int fontMode, std::int16_t code);

// What the cell prints for a piece: the text (after the "ー" replacement), where
// the top-left of its character box goes, and whether the rendering is read back
// transposed.
struct Treatment {
    QString text;
    int dx = 0;
    int dy = 0;
    bool turned = false;
    bool operator==(const Treatment&) const = default;
};
Treatment classify(const QString& piece, int fontMode);

// Rows become columns: lit(p, q) of the result is lit(q, p) of `cell`.
Dot16Cell transposed(const Dot16Cell& cell);

// Drops every rendered cell; the references patternOf handed out before
// become invalid. For tests and benchmarks that need first-time rendering.
void clearPatternCache();

} // namespace dot16
