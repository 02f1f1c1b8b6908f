// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Dot16.h"

#include "controls/Dot16Rules.h"
#include "controls/GlyphSource.h"

#include <QHash>
#include <bit>
#include <unordered_map>

namespace {

// What is actually printed: different inputs that resolve alike ("申" in mode 1
// and 3, any piece in modes 0, −1 and 5) share one rendering.
struct PrintKey {
    QString text;
    dot16::Face face;
    bool bold;
    int dx, dy;
    bool turned;
    bool operator==(const PrintKey&) const = default;
};

struct PieceKey {
    QString piece;
    int fontMode;
    bool bold;
    bool operator==(const PieceKey&) const = default;
};

struct KeyHash {
    size_t operator()(const PrintKey& k) const
    {
        return qHashMulti(0, k.text, int(k.face), k.bold, k.dx, k.dy, k.turned);
    }
    size_t operator()(const PieceKey& k) const { return qHashMulti(0, k.piece, k.fontMode, k.bold); }
};

// Node-based maps: a cell keeps its address while others are added, so the
// references handed out stay valid. Used from the GUI thread only.
struct Cache {
    std::unordered_map<PrintKey, Dot16Cell, KeyHash> printed;
    std::unordered_map<PieceKey, const Dot16Cell*, KeyHash> pieces;
};

Cache& cache()
{
    static Cache c;
    return c;
}

bool isDirect32(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

const Dot16Cell& dot16::patternOf(const QString& piece, int fontMode, bool bold)
{
    static const Dot16Cell empty;
    if (piece.isEmpty())
        return empty;
    Cache& c = cache();
    PieceKey pk{piece, fontMode, bold};
    if (auto it = c.pieces.find(pk); it != c.pieces.end())
        return *it->second;

    const dot16::Treatment t = dot16::classify(piece, fontMode);
    const dot16::Face face = dot16::chooseFace(fontMode, dot16::charCode(t.text));
    PrintKey key{t.text, face, bold, t.dx, t.dy, t.turned};
    auto it = c.printed.find(key);
    if (it == c.printed.end()) {
        Dot16Cell cell = dot16::GlyphSource::shared().render(t.text, face, bold, t.dx, t.dy);
        if (t.turned)
            cell = dot16::transposed(cell);
        it = c.printed.emplace(std::move(key), cell).first;
    }
    c.pieces.emplace(std::move(pk), &it->second);
    return it->second;
}

void dot16::clearPatternCache()
{
    cache().pieces.clear();
    cache().printed.clear();
}

void dot16::drawPiece(QImage& strip, int x, int y, const QString& piece, int fontMode, bool bold, QRgb colour)
{
    if (piece.isEmpty() || strip.isNull())
        return;
    const Dot16Cell& cell = patternOf(piece, fontMode, bold);
    // Dots are opaque whatever alpha the caller's colour carries.
    const QRgb dot = colour | 0xFF000000u;
    if (strip.format() == QImage::Format_Mono || strip.format() == QImage::Format_MonoLSB
        || strip.format() == QImage::Format_Indexed8)
        strip.convertTo(strip.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const bool direct = isDirect32(strip.format());
    const QColor dotColor = QColor::fromRgb(dot);
    const qint64 w = strip.width();
    const qint64 h = strip.height();
    for (int q = 0; q < 16; ++q) {
        unsigned row = cell.rows[size_t(q)];
        const qint64 yy = qint64(y) + 2 * q;
        if (!row || yy < 0 || yy >= h)
            continue;
        QRgb* line = direct ? reinterpret_cast<QRgb*>(strip.scanLine(int(yy))) : nullptr;
        while (row) {
            const int p = std::countr_zero(row);
            row &= row - 1;
            const qint64 xx = qint64(x) + 2 * p;
            if (xx < 0 || xx >= w)
                continue;
            if (line)
                line[xx] = dot;
            else
                strip.setPixelColor(int(xx), int(yy), dotColor);
        }
    }
}
