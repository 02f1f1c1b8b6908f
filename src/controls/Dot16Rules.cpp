// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Dot16Rules.h"

#include "formats/Cp932.h"

#include <array>

namespace {

bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Brackets, arrows and symbols that stand turned in vertical writing.
constexpr std::array<char16_t, 26> kTurned = {
    0xFF08, 0xFF09, 0x300E, 0x300F, 0x3014, 0x3015, 0x300C, 0x300D, 0xFF3B,
    0xFF3D, 0xFF1C, 0xFF1E, 0xFF5B, 0xFF5D, 0x3008, 0x3009, 0x300A, 0x300B,
    0x3010, 0x3011, 0xFF5E, 0xFF1D, 0x2192, 0x2190, 0x21D2, 0x21D4,
};

constexpr std::int16_t kKanjiFirst = std::int16_t(0x889F - 0x10000);  // −30561
constexpr std::int16_t kAlnumFirst = std::int16_t(0x824F - 0x10000);  // −32177, "０"
constexpr std::int16_t kAlnumLast = std::int16_t(0x829A - 0x10000);   // −32102, "ｚ"

} // namespace

std::int16_t dot16::charCode(const QString& piece)
{
    if (piece.isEmpty())
        return 0;
    const bool pair = piece.size() > 1 && piece.at(0).isHighSurrogate() && piece.at(1).isLowSurrogate();
    const QByteArray bytes = cp932::fromUnicode(piece.left(pair ? 2 : 1));
    if (bytes.isEmpty())
        return 0;
    const unsigned lead = std::uint8_t(bytes.at(0));
    if (bytes.size() >= 2 && isLeadByte(lead))
        return std::int16_t(std::uint16_t(lead << 8 | std::uint8_t(bytes.at(1))));
    return std::int16_t(lead);
}

std::uint16_t dot16::sjisToJis(std::uint16_t sjis)
{
    const unsigned lead = sjis >> 8;
    const unsigned trail = sjis & 0xFFu;
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)))
        return 0;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
        return 0;
    // Each lead byte holds two JIS rows: trail 0x40..0x9E the odd one, 0x9F..0xFC the even one.
    unsigned row = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 1;
    unsigned col;
    if (trail >= 0x9F) {
        ++row;
        col = trail - 0x9E;
    } else {
        col = trail - 0x3F - (trail >= 0x80 ? 1 : 0); // 0x7F is not a trail byte
    }
    return std::uint16_t((row + 0x20) << 8 | (col + 0x20));
}

dot16::Face dot16::chooseFace(int fontMode, std::int16_t c)
{
    switch (fontMode) {
    case 1:
        return Face::Mincho;
    case 2:
        return c >= kKanjiFirst ? Face::Gothic : Face::Mincho;
    case 3:
        return c < kKanjiFirst ? Face::Gothic : Face::Mincho;
    case 4:
        return (c >= kAlnumFirst && c <= kAlnumLast) ? Face::Gothic : Face::Mincho;
    default:
        return Face::Gothic;
    }
}

dot16::Treatment dot16::classify(const QString& piece, int fontMode)
{
    Treatment t;
    t.text = piece;
    if (piece.size() != 1)
        return t;
    const char16_t ch = piece.at(0).unicode();
    if (ch == 0x30FC) { // "ー" stands as the vertical bar "丨"
        t.text = QString(QChar(0x4E28));
    } else if (ch == 0x7533 || ch == 0x5C71) { // "申", "山"
        if (fontMode == 0 || fontMode == 2)
            t.dx = 1;
    } else if (ch == 0x3002 || ch == 0x3001) { // "。", "、" to the upper right
        t.dx = 10;
        t.dy = -10;
    } else {
        for (char16_t turned : kTurned) {
            if (ch == turned) {
                t.turned = true;
                break;
            }
        }
    }
    return t;
}

Dot16Cell dot16::transposed(const Dot16Cell& cell)
{
    Dot16Cell out;
    for (int q = 0; q < 16; ++q)
        for (int p = 0; p < 16; ++p)
            if (cell.lit(p, q))
                out.rows[size_t(p)] |= std::uint16_t(1u << q);
    return out;
}
