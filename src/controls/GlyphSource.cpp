// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/GlyphSource.h"

#include "formats/Cp932.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QStringList>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_GZIP_H
#include FT_MODULE_H

namespace dot16 {

namespace {

enum Slot {
    KanjiGothic,
    KanjiGothicBold,
    KanjiMincho,
    KanjiMinchoBold,
    HalfGothic,
    HalfGothicBold,
    OutlineGothic,
    OutlineMincho,
    SlotCount,
    BitmapSlots = OutlineGothic
};

enum class Kind { Kanji, Half, Outline };

Kind kindOf(int slot)
{
    if (slot <= KanjiMinchoBold)
        return Kind::Kanji;
    if (slot <= HalfGothicBold)
        return Kind::Half;
    return Kind::Outline;
}

constexpr int kCell = 16;

// FreeType's own allocator handle is private to the library; FT_Gzip_Uncompress
// needs one, so the library is made over this one.
void* ftAlloc(FT_Memory, long size) { return std::malloc(size_t(size)); }
void ftFree(FT_Memory, void* block) { std::free(block); }
void* ftRealloc(FT_Memory, long, long newSize, void* block) { return std::realloc(block, size_t(newSize)); }
FT_MemoryRec_ gMemory = {nullptr, ftAlloc, ftFree, ftRealloc};

// The carried table (made by packBitmapFaces, read by readTable), all numbers
// little-endian:
//   "TBDOT16" and a version byte; then per bitmap slot, in slot order, a
//   32-bit glyph count and a 32-bit advance; then per slot its codes (16 bits
//   each, ascending) followed by its glyphs (16 rows of 16 bits each, bit p of
//   row q the dot of column p, row q of the character box).
constexpr char kTableMagic[8] = {'T', 'B', 'D', 'O', 'T', '1', '6', 1};
constexpr qsizetype kTableHeader = 8 + BitmapSlots * 8;

struct CarriedFace {
    const uchar* codes = nullptr;
    const uchar* glyphs = nullptr;
    quint32 count = 0;
    int advance = 0;

    // The 16 rows of the glyph of `code`, or nullptr when the face has none.
    const uchar* find(FT_ULong code) const
    {
        quint32 lo = 0, hi = count;
        while (lo < hi) {
            const quint32 mid = lo + (hi - lo) / 2;
            const FT_ULong at = qFromLittleEndian<quint16>(codes + 2 * mid);
            if (at == code)
                return glyphs + 32 * size_t(mid);
            if (at < code)
                lo = mid + 1;
            else
                hi = mid;
        }
        return nullptr;
    }
};

// The six faces over the bytes of a table; none when the bytes are not one.
std::optional<std::array<CarriedFace, BitmapSlots>> readTable(const uchar* data, qsizetype size)
{
    if (!data || size < kTableHeader || std::memcmp(data, kTableMagic, sizeof kTableMagic) != 0)
        return std::nullopt;
    std::array<CarriedFace, BitmapSlots> faces;
    qsizetype at = kTableHeader;
    for (int slot = 0; slot < BitmapSlots; ++slot) {
        CarriedFace& f = faces[size_t(slot)];
        f.count = qFromLittleEndian<quint32>(data + 8 + 8 * slot);
        f.advance = int(qFromLittleEndian<quint32>(data + 12 + 8 * slot));
        if (f.count > 0xFFFFu + 1 || f.advance > 64)
            return std::nullopt;
        const qsizetype bytes = qsizetype(f.count) * (2 + 32);
        if (size - at < bytes)
            return std::nullopt;
        f.codes = data + at;
        f.glyphs = f.codes + 2 * qsizetype(f.count);
        at += bytes;
        for (quint32 i = 1; i < f.count; ++i)
            if (qFromLittleEndian<quint16>(f.codes + 2 * (i - 1)) >= qFromLittleEndian<quint16>(f.codes + 2 * i))
                return std::nullopt;
    }
    if (at != size)
        return std::nullopt;
    return faces;
}

struct LoadedFace {
    FT_Face face = nullptr;
    QByteArray data; // the bytes of a face opened from memory live as long as it
    int ascent = 0;  // pixels from the top of the character box down to the baseline
    bool tried = false;
};

// Sets (p, q) of the cell when it lies inside.
inline void setDot(Dot16Cell& cell, int p, int q)
{
    if (p >= 0 && p < kCell && q >= 0 && q < kCell)
        cell.rows[size_t(q)] |= std::uint16_t(1u << p);
}

// Copies a rendered glyph with its top-left pixel at (x0, y0). Only full
// coverage counts as a dot, so a grey rendering could never add a smoothed edge.
bool blit(Dot16Cell& cell, const FT_Bitmap& bm, int x0, int y0, bool embolden)
{
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    const bool grey = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!mono && !grey)
        return false;
    const unsigned full = bm.num_grays > 0 ? unsigned(bm.num_grays - 1) : 255u;
    const int stride = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (unsigned r = 0; r < bm.rows; ++r) {
        const int q = y0 + int(r);
        if (q < 0 || q >= kCell)
            continue;
        const unsigned char* line = bm.buffer + size_t(bm.pitch < 0 ? bm.rows - 1 - r : r) * size_t(stride);
        for (unsigned c = 0; c < bm.width; ++c) {
            const bool on = mono ? ((line[c >> 3] >> (7 - (c & 7))) & 1u) != 0 : line[c] >= full;
            if (!on)
                continue;
            const int p = x0 + int(c);
            setDot(cell, p, q);
            if (embolden)
                setDot(cell, p + 1, q);
        }
    }
    return mono;
}

// Puts a carried glyph with the top-left of its character box at (pen, dy),
// emboldened as blit does: the dot one column to the right of every dot.
void place(Dot16Cell& cell, const uchar* glyph, int pen, int dy, bool embolden)
{
    if (pen <= -kCell - 1 || pen >= kCell)
        return;
    for (int r = 0; r < kCell; ++r) {
        const int q = dy + r;
        if (q < 0 || q >= kCell)
            continue;
        std::uint32_t row = qFromLittleEndian<quint16>(glyph + 2 * r);
        if (embolden)
            row |= row << 1;
        row = pen >= 0 ? row << pen : row >> -pen;
        cell.rows[size_t(q)] |= std::uint16_t(row & 0xFFFFu);
    }
}

QString findBitmap(const QString& name)
{
    static const char* const dirs[] = {
        "/usr/share/fonts/X11/misc",       "/usr/share/fonts/misc",
        "/usr/local/share/fonts/X11/misc", "/usr/local/share/fonts/misc",
        "/usr/share/X11/fonts/misc",
    };
    for (const char* dir : dirs) {
        for (const char* ext : {".pcf.gz", ".pcf"}) {
            const QString path = QString::fromLatin1(dir) + QLatin1Char('/') + name + QLatin1String(ext);
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return {};
}

QString findFirst(std::initializer_list<const char*> paths)
{
    for (const char* p : paths) {
        const QString path = QString::fromLatin1(p);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace

FontFiles FontFiles::installed()
{
    FontFiles f = shinonome();
    f.kanjiGothic = f.kanjiGothicBold = f.kanjiMincho = f.kanjiMinchoBold = f.halfGothic = f.halfGothicBold = QString();
    f.carriedBitmaps = true;
    return f;
}

FontFiles FontFiles::shinonome()
{
    FontFiles f;
    f.kanjiGothic = findBitmap(QStringLiteral("shnmk16"));
    f.kanjiGothicBold = findBitmap(QStringLiteral("shnmk16b"));
    f.kanjiMincho = findBitmap(QStringLiteral("shnmk16min"));
    f.kanjiMinchoBold = findBitmap(QStringLiteral("shnmk16minb"));
    f.halfGothic = findBitmap(QStringLiteral("shnm8x16r"));
    f.halfGothicBold = findBitmap(QStringLiteral("shnm8x16rb"));
    // Debian and Ubuntu, older Debian, Fedora, Arch; then the Japanese-font alternative.
    f.outlineGothic = findFirst({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                 "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf",
                                 "/usr/share/fonts/ipa-gothic/ipag.ttf", "/usr/share/fonts/TTF/ipag.ttf",
                                 "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"});
    f.outlineMincho = findFirst({"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
                                 "/usr/share/fonts/truetype/ipafont-mincho/ipam.ttf",
                                 "/usr/share/fonts/ipa-mincho/ipam.ttf", "/usr/share/fonts/TTF/ipam.ttf",
                                 "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf"});
    return f;
}

struct GlyphSource::Impl {
    FontFiles files;
    FT_Library lib = nullptr;
    std::array<LoadedFace, SlotCount> faces;
    // The carried bitmap faces, read on first use; `table` holds the bytes when
    // the resource is not stored plain.
    std::optional<std::array<CarriedFace, BitmapSlots>> carried;
    bool carriedTried = false;
    QByteArray table;

    explicit Impl(FontFiles f) : files(std::move(f))
    {
        if (FT_New_Library(&gMemory, &lib) != 0) {
            lib = nullptr;
            return;
        }
        FT_Add_Default_Modules(lib);
        FT_Set_Default_Properties(lib);
    }

    ~Impl()
    {
        for (LoadedFace& lf : faces)
            if (lf.face)
                FT_Done_Face(lf.face);
        if (lib)
            FT_Done_Library(lib);
    }

    QString pathOf(int slot) const
    {
        switch (slot) {
        case KanjiGothic: return files.kanjiGothic;
        case KanjiGothicBold: return files.kanjiGothicBold;
        case KanjiMincho: return files.kanjiMincho;
        case KanjiMinchoBold: return files.kanjiMinchoBold;
        case HalfGothic: return files.halfGothic;
        case HalfGothicBold: return files.halfGothicBold;
        case OutlineGothic: return files.outlineGothic;
        default: return files.outlineMincho;
        }
    }

    // The gzip-compressed bitmap faces are inflated into memory once: FreeType's
    // gzip stream restarts decompression at every backward seek, which costs
    // about a millisecond per glyph on a 16-dot kanji face. Other files are
    // opened by FreeType itself, which maps them instead of reading them whole.
    FT_Face open(const QString& path, QByteArray& data)
    {
        const QByteArray name = QFile::encodeName(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        if (file.peek(2) == QByteArray("\x1f\x8b", 2)) {
            const QByteArray packed = file.readAll();
            const auto* raw = reinterpret_cast<const FT_Byte*>(packed.constData());
            const qsizetype n = packed.size();
            // The gzip trailer ends with the inflated size.
            const FT_ULong plain = n < 18 ? 0
                                          : FT_ULong(raw[n - 4]) | FT_ULong(raw[n - 3]) << 8
                                                | FT_ULong(raw[n - 2]) << 16 | FT_ULong(raw[n - 1]) << 24;
            if (plain > 0 && plain <= 64u * 1024u * 1024u) {
                data.resize(qsizetype(plain));
                FT_ULong len = plain;
                if (FT_Gzip_Uncompress(&gMemory, reinterpret_cast<FT_Byte*>(data.data()), &len, raw, FT_ULong(n)) != 0
                    || len != plain)
                    data.clear();
            }
            if (!data.isEmpty()) {
                FT_Face face = nullptr;
                if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.constData()),
                                       FT_Long(data.size()), 0, &face)
                    == 0)
                    return face;
                data.clear();
            }
            // A FreeType without zlib: its own (slower) gzip stream.
        }
        file.close();
        FT_Face face = nullptr;
        return FT_New_Face(lib, name.constData(), 0, &face) == 0 ? face : nullptr;
    }

    // A bitmap face is used only with a 16-pixel strike and the JIS charset its
    // codes are looked up in; anything else would print the wrong characters.
    bool prepareBitmap(FT_Face face, const char* registry, LoadedFace& lf)
    {
        const char* encoding = nullptr;
        const char* reg = nullptr;
        if (FT_Get_BDF_Charset_ID(face, &encoding, &reg) != 0 || !reg
            || std::strncmp(reg, registry, std::strlen(registry)) != 0)
            return false;
        int strike = -1;
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].height == kCell)
                strike = i;
        if (strike < 0 || FT_Select_Size(face, strike) != 0)
            return false;
        FT_CharMap map = nullptr;
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->encoding == FT_ENCODING_NONE)
                map = face->charmaps[i];
        if (!map || FT_Set_Charmap(face, map) != 0)
            return false;
        lf.ascent = int(face->size->metrics.ascender >> 6);
        return true;
    }

    bool prepareOutline(FT_Face face, LoadedFace& lf)
    {
        if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0
            || FT_Set_Pixel_Sizes(face, 0, kCell) != 0)
            return false;
        // The design ascent rounded, as the system rounds a face's ascent for its
        // character box (FreeType's size metrics round it up).
        lf.ascent = int(double(face->ascender) * kCell / face->units_per_EM + 0.5);
        return true;
    }

    LoadedFace* face(int slot)
    {
        LoadedFace& lf = faces[size_t(slot)];
        if (!lf.tried) {
            lf.tried = true;
            const QString path = pathOf(slot);
            FT_Face f = (lib && !path.isEmpty()) ? open(path, lf.data) : nullptr;
            bool ok = f != nullptr;
            if (ok) {
                switch (kindOf(slot)) {
                case Kind::Kanji: ok = prepareBitmap(f, "JISX0208", lf); break;
                case Kind::Half: ok = prepareBitmap(f, "JISX0201", lf); break;
                case Kind::Outline: ok = prepareOutline(f, lf); break;
                }
            }
            if (ok) {
                lf.face = f;
            } else {
                if (f)
                    FT_Done_Face(f);
                lf.data.clear();
            }
        }
        return lf.face ? &lf : nullptr;
    }

    // Draws glyph `index` of `lf` at pen position `pen`; returns its advance, or
    // -1 when it could not be loaded.
    int drawGlyph(Dot16Cell& cell, LoadedFace& lf, FT_UInt index, int pen, int dy, bool embolden, GlyphTrace& t)
    {
        if (FT_Load_Glyph(lf.face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
            return -1;
        const FT_GlyphSlot g = lf.face->glyph;
        t.monochrome = blit(cell, g->bitmap, pen + g->bitmap_left, dy + lf.ascent - g->bitmap_top, embolden);
        return int((g->advance.x + 32) >> 6);
    }

    const CarriedFace* carriedFace(int slot)
    {
        if (!carriedTried) {
            carriedTried = true;
            const QResource res(QString::fromLatin1(kCarriedFaces));
            if (res.isValid() && res.compressionAlgorithm() == QResource::NoCompression) {
                carried = readTable(res.data(), res.size());
            } else if (res.isValid()) {
                table = res.uncompressedData();
                carried = readTable(reinterpret_cast<const uchar*>(table.constData()), table.size());
            }
        }
        return carried ? &(*carried)[size_t(slot)] : nullptr;
    }

    int tryCarried(Dot16Cell& cell, int slot, FT_ULong code, int pen, int dy, bool embolden, GlyphTrace& t)
    {
        const CarriedFace* f = carriedFace(slot);
        const uchar* glyph = f ? f->find(code) : nullptr;
        if (!glyph)
            return -1;
        place(cell, glyph, pen, dy, embolden);
        t.monochrome = true;
        return f->advance;
    }

    // A character of a bitmap face: its own bold cut, else the regular one emboldened.
    int tryBitmap(Dot16Cell& cell, int regular, int boldCut, bool bold, FT_ULong code, int pen, int dy,
                  GlyphTrace& t)
    {
        if (files.carriedBitmaps) {
            const int adv = bold ? tryCarried(cell, boldCut, code, pen, dy, false, t) : -1;
            return adv >= 0 ? adv : tryCarried(cell, regular, code, pen, dy, bold, t);
        }
        if (bold) {
            if (LoadedFace* lf = face(boldCut))
                if (FT_UInt i = FT_Get_Char_Index(lf->face, code))
                    return drawGlyph(cell, *lf, i, pen, dy, false, t);
        }
        if (LoadedFace* lf = face(regular))
            if (FT_UInt i = FT_Get_Char_Index(lf->face, code))
                return drawGlyph(cell, *lf, i, pen, dy, bold, t);
        return -1;
    }

    // One bitmap face of the files as the carried table lays it out: its
    // codes, then its glyphs. Every glyph must load one-bit, with every dot
    // inside its character box (so that placing its rows anywhere is placing
    // the glyph there), and at the face's one advance.
    bool packFace(int slot, QByteArray& codes, QByteArray& glyphs, int& advance, QString* error)
    {
        LoadedFace* lf = face(slot);
        if (!lf) {
            const QString path = pathOf(slot);
            *error = QStringLiteral("16ドットの字形を開けません: %1")
                         .arg(path.isEmpty() ? QStringLiteral("（ファイルが見つかりません）") : path);
            return false;
        }
        const int width = kindOf(slot) == Kind::Half ? kCell / 2 : kCell;
        advance = -1;
        FT_UInt index = 0;
        for (FT_ULong code = FT_Get_First_Char(lf->face, &index); index != 0;
             code = FT_Get_Next_Char(lf->face, code, &index)) {
            const QString where =
                QStringLiteral("%1 の 0x%2").arg(pathOf(slot)).arg(qulonglong(code), 4, 16, QLatin1Char('0'));
            if (code > 0xFFFF
                || FT_Load_Glyph(lf->face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0) {
                *error = QStringLiteral("字形を読めません: %1").arg(where);
                return false;
            }
            const FT_GlyphSlot g = lf->face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_MONO) {
                *error = QStringLiteral("1ビットの字形ではありません: %1").arg(where);
                return false;
            }
            const int x0 = g->bitmap_left, y0 = lf->ascent - g->bitmap_top;
            const int stride = bm.pitch < 0 ? -bm.pitch : bm.pitch;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const unsigned char* line =
                    bm.buffer + size_t(bm.pitch < 0 ? bm.rows - 1 - r : r) * size_t(stride);
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int p = x0 + int(c), q = y0 + int(r);
                    if (((line[c >> 3] >> (7 - (c & 7))) & 1u) && (p < 0 || p >= width || q < 0 || q >= kCell)) {
                        *error = QStringLiteral("字形が %1×16 の枠からはみ出します: %2").arg(width).arg(where);
                        return false;
                    }
                }
            }
            const int adv = int((g->advance.x + 32) >> 6);
            if (advance >= 0 && adv != advance) {
                *error = QStringLiteral("送り幅がほかの字形と違います: %1").arg(where);
                return false;
            }
            advance = adv;
            Dot16Cell cell;
            blit(cell, bm, x0, y0, false);
            uchar bytes[2];
            qToLittleEndian<quint16>(quint16(code), bytes);
            codes.append(reinterpret_cast<const char*>(bytes), 2);
            for (std::uint16_t row : cell.rows) {
                qToLittleEndian<quint16>(row, bytes);
                glyphs.append(reinterpret_cast<const char*>(bytes), 2);
            }
        }
        if (advance < 0) {
            *error = QStringLiteral("字形が1つもありません: %1").arg(pathOf(slot));
            return false;
        }
        return true;
    }

    int drawChar(Dot16Cell& cell, char32_t ch, Face fc, bool bold, int pen, int dy, GlyphTrace& t)
    {
        const QString s = QString::fromUcs4(&ch, 1);
        const QByteArray b = cp932::fromUnicode(s);
        const bool inCodePage = !(b == "?" && ch != U'?');
        if (inCodePage && b.size() == 2) {
            const auto sjis = std::uint16_t(std::uint8_t(b.at(0)) << 8 | std::uint8_t(b.at(1)));
            if (std::uint16_t jis = sjisToJis(sjis)) {
                const bool gothic = fc == Face::Gothic;
                int adv = tryBitmap(cell, gothic ? KanjiGothic : KanjiMincho, gothic ? KanjiGothicBold : KanjiMinchoBold,
                                    bold, jis, pen, dy, t);
                if (adv >= 0) {
                    t.source = GlyphTrace::Source::BitmapKanji;
                    return adv;
                }
            }
        } else if (inCodePage && b.size() == 1 && fc == Face::Gothic) {
            int adv = tryBitmap(cell, HalfGothic, HalfGothicBold, bold, std::uint8_t(b.at(0)), pen, dy, t);
            if (adv >= 0) {
                t.source = GlyphTrace::Source::BitmapHalf;
                return adv;
            }
        }
        if (LoadedFace* lf = face(fc == Face::Gothic ? OutlineGothic : OutlineMincho)) {
            // Glyph 0 is what the face draws for a character it lacks.
            int adv = drawGlyph(cell, *lf, FT_Get_Char_Index(lf->face, ch), pen, dy, bold, t);
            if (adv >= 0) {
                t.source = GlyphTrace::Source::Outline;
                return adv;
            }
        }
        const int narrow = (inCodePage && b.size() == 1) ? 8 : 16;
        return drawWithQt(cell, s, fc, bold, pen, dy, narrow, t);
    }

    // No font file at all: the platform's faces through Qt, unsmoothed, reading
    // back only pure black as the scratch cell of a display does.
    static int drawWithQt(Dot16Cell& cell, const QString& s, Face fc, bool bold, int pen, int dy, int narrow,
                          GlyphTrace& t)
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return narrow;
        QFont font;
        if (fc == Face::Gothic) {
            font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                              QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                              QStringLiteral("TakaoGothic")});
            font.setStyleHint(QFont::SansSerif);
        } else {
            font.setFamilies({QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho"),
                              QStringLiteral("Noto Serif CJK JP"), QStringLiteral("TakaoMincho")});
            font.setStyleHint(QFont::Serif);
        }
        font.setPixelSize(kCell);
        font.setBold(bold);
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics fm(font);
        QImage img(kCell, kCell, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(pen, dy + fm.ascent()), s);
        }
        bool mono = true;
        for (int q = 0; q < kCell; ++q) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(q));
            for (int p = 0; p < kCell; ++p) {
                const QRgb px = line[p] & 0xFFFFFFu;
                if (px == 0)
                    setDot(cell, p, q);
                else if (px != 0xFFFFFFu)
                    mono = false;
            }
        }
        t.source = GlyphTrace::Source::Qt;
        t.monochrome = mono;
        const int adv = fm.horizontalAdvance(s);
        return adv > 0 ? adv : narrow;
    }
};

QByteArray packBitmapFaces(const FontFiles& files, QString* error)
{
    FontFiles bitmapFiles = files;
    bitmapFiles.carriedBitmaps = false;
    GlyphSource::Impl source(std::move(bitmapFiles));
    QByteArray header(kTableMagic, sizeof kTableMagic), body;
    for (int slot = 0; slot < BitmapSlots; ++slot) {
        QByteArray codes, glyphs;
        int advance = 0;
        if (!source.packFace(slot, codes, glyphs, advance, error))
            return {};
        uchar bytes[4];
        qToLittleEndian<quint32>(quint32(codes.size() / 2), bytes);
        header.append(reinterpret_cast<const char*>(bytes), 4);
        qToLittleEndian<quint32>(quint32(advance), bytes);
        header.append(reinterpret_cast<const char*>(bytes), 4);
        body += codes + glyphs;
    }
    return header + body;
}

GlyphSource::GlyphSource(FontFiles files) : d(std::make_unique<Impl>(std::move(files))) {}
GlyphSource::~GlyphSource() = default;

GlyphSource& GlyphSource::shared()
{
    static GlyphSource source(FontFiles::installed());
    return source;
}

Dot16Cell GlyphSource::render(const QString& text, Face face, bool bold, int dx, int dy,
                              std::vector<GlyphTrace>* trace)
{
    Dot16Cell cell;
    int pen = dx;
    for (char32_t ch : text.toUcs4()) {
        GlyphTrace t;
        t.ch = ch;
        pen += d->drawChar(cell, ch, face, bold, pen, dy, t);
        if (trace)
            trace->push_back(t);
    }
    return cell;
}

} // namespace dot16
