// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/PanelPicture.h"

#include <QImageReader>
#include <array>
#include <cstring>

namespace {
// The 20 grey tones of the picture, darkest first.
constexpr std::array<int, panelpicture::kTones> kGreys = {0x00, 0x10, 0x20, 0x30, 0x40, 0x52, 0x5A,
                                                          0x60, 0x6A, 0x70, 0x80, 0x8A, 0x90, 0xA0,
                                                          0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xFF};

int tone(int grey)
{
    for (int i = 0; i < panelpicture::kTones; ++i) {
        if (kGreys[size_t(i)] == grey)
            return i;
    }
    return 0;
}

struct Canvas {
    QImage& img;
    void fill(int x0, int y0, int x1, int y1, int grey) // inclusive corners
    {
        const uchar t = uchar(tone(grey));
        for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y) {
            uchar* line = img.scanLine(y);
            for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
                line[x] = t;
        }
    }
};

// Where the fare cells lie on the panel window (their beds lie exactly under them).
constexpr int kCellLefts[6] = {102, 185, 268, 352, 435, 518};
constexpr int kCellWidth = 76;
constexpr int kBedRows[4][2] = {{53, 80}, {105, 133}, {157, 185}, {209, 236}};
constexpr int kLabelTops[4] = {31, 85, 137, 189};

// Faint unlit segments of a four-digit cell, so the bed reads as a display
// even where a cell is blank.
void faintEights(Canvas& c, int left, int top, int bottom)
{
    const int digitW = 19, grey = 0x8A;
    const int h = bottom - top + 1;
    for (int d = 0; d < 4; ++d) {
        const int x0 = left + d * digitW + 4, x1 = x0 + 10;
        const int yTop = top + 3, yMid = top + h / 2, yBot = bottom - 3;
        c.fill(x0 + 1, yTop, x1 - 1, yTop + 1, grey);
        c.fill(x0 + 1, yMid - 1, x1 - 1, yMid, grey);
        c.fill(x0 + 1, yBot - 1, x1 - 1, yBot, grey);
        c.fill(x0, yTop + 2, x0 + 1, yMid - 2, grey);
        c.fill(x1, yTop + 2, x1 + 1, yMid - 2, grey);
        c.fill(x0, yMid + 1, x0 + 1, yBot - 2, grey);
        c.fill(x1, yMid + 1, x1 + 1, yBot - 2, grey);
    }
}

// A 5 × 7 pixel alphabet for the maker's lettering: the picture must not
// depend on the fonts of the machine that makes it.
const char* glyph(char ch)
{
    switch (ch) {
    case 'A': return ".###.#...##...#######...##...##...#";
    case 'B': return "####.#...##...#####.#...##...#####.";
    case 'D': return "####.#...##...##...##...##...#####.";
    case 'E': return "######....#....####.#....#....#####";
    case 'F': return "######....#....####.#....#....#....";
    case 'I': return ".###...#....#....#....#....#...###.";
    case 'L': return "#....#....#....#....#....#....#####";
    case 'N': return "#...###..##.#.##..###...##...##...#";
    case 'O': return ".###.#...##...##...##...##...#.###.";
    case 'P': return "####.#...##...#####.#....#....#....";
    case 'R': return "####.#...##...#####.#.#..#..#.#...#";
    case 'S': return ".#####....#.....###.....#....#####.";
    case 'T': return "#####..#....#....#....#....#....#..";
    case 'Y': return "#...##...#.#.#...#....#....#....#..";
    default: return nullptr;
    }
}

void letter(Canvas& c, int x, int y, const char* text, int grey)
{
    for (; *text; ++text, x += 6) {
        const char* g = glyph(*text);
        if (!g)
            continue;
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (g[r * 5 + col] == '#')
                    c.fill(x + col, y + r, x + col, y + r, grey);
    }
}
} // namespace

QImage panelpicture::make()
{
    QImage img(kWidth, kHeight, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int g : kGreys)
        palette << qRgb(g, g, g);
    img.setColorTable(palette);
    Canvas c{img};

    c.fill(0, 0, kWidth - 1, kHeight - 1, 0xD0);       // light frame
    c.fill(1, 1, kWidth - 2, kHeight - 2, 0x52);       // dark grey face
    c.fill(1, 2, kWidth - 2, 15, 0x00);                // black band along the top
    c.fill(1, 256, kWidth - 2, 267, 0x00);             // and along the bottom
    c.fill(30, 41, 63, 232, 0x80);                     // bed under the stop-name strip

    for (int r = 0; r < 4; ++r) {
        // A white rule over each row, just above its ticket-number labels.
        c.fill(100, kLabelTops[r] - 2, 596, kLabelTops[r] - 2, 0xFF);
        for (int k = 0; k < 6; ++k) {
            const int left = kCellLefts[k];
            c.fill(left, kBedRows[r][0], left + kCellWidth - 1, kBedRows[r][1], 0x80);
            faintEights(c, left, kBedRows[r][0], kBedRows[r][1]);
        }
    }
    // Thin rules between the columns of cells.
    for (int k = 0; k < 5; ++k) {
        const int x = (kCellLefts[k] + kCellWidth + kCellLefts[k + 1]) / 2;
        c.fill(x, 30, x, 240, 0x6A);
    }
    letter(c, 330, 245, "TABRINO FARE DISPLAY", 0xB0);
    return img;
}

QImage panelpicture::builtIn()
{
    // Read as the PNG it is: left to guess, the reader loads every image
    // plug-in to ask whether it can read the file (some 1.5 ms at start-up).
    QImageReader reader(QStringLiteral(":/panel.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage stored = reader.read();
    return stored.isNull() ? make() : stored;
}
