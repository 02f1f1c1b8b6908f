// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// NW-7 (Codabar): the barcode of Japanese bus tickets and library cards. Each
// character is seven elements, bar and space in turn from a bar, each narrow or
// wide; characters are parted by one narrow space.
#include <QString>
#include <vector>

namespace codabar {

// The seven elements of a character, '1' for wide: "0000011" for '0'. Null for
// a character NW-7 lacks. Data: 0-9 - $ : / . +; start and stop: A B C D.
const char* pattern(QChar c);

// Element widths in pixels for a whole symbol, bar first, the parting spaces
// included. `text` holds its start and stop characters ("A123A"). Empty when
// the text is not a symbol: no start or stop, a start or stop letter inside,
// or a character NW-7 lacks.
std::vector<int> elements(const QString& text, int narrow, int wide);

} // namespace codabar
