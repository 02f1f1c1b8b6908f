// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Prints text into a 16 × 16 one-bit cell with the 16-dot faces.
//
// Full-width characters of JIS X 0208 come from the Shinonome 16-dot kanji
// faces (Gothic, Mincho, each with its bold cut), half-width ones in the Gothic
// face from the Shinonome 8 × 16 JIS X 0201 face. The program carries those six
// faces as a table made at build time from the font files (tools/mkdot16), so
// it needs no X font package; the files themselves are read only to make the
// table and to check it. Everything those bitmaps lack
// (the NEC and IBM extensions such as "丨", characters outside code page 932,
// and half-width characters in the Mincho face, for which Shinonome has no cut)
// comes from IPA Gothic / IPA Mincho rendered at 16 pixels without smoothing;
// bold there is the glyph ORed with itself one pixel to the right. When no font
// file is found the text goes through Qt with antialiasing off, so a machine
// without the packages still shows a name instead of failing.
#include "controls/Dot16.h"
#include "controls/Dot16Rules.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace dot16 {

// The faces to use; an empty or unreadable path means the face is missing.
struct FontFiles {
    // Shinonome bitmap files (.pcf or .pcf.gz).
    QString kanjiGothic, kanjiGothicBold;
    QString kanjiMincho, kanjiMinchoBold;
    QString halfGothic, halfGothicBold;
    QString outlineGothic, outlineMincho;
    // The six bitmap faces from the carried table (kCarriedFaces) instead of
    // the files above.
    bool carriedBitmaps = false;
    // What the program prints with: the carried bitmap faces and this
    // machine's IPA files.
    static FontFiles installed();
    // The same with the Shinonome files of this machine (xfonts-shinonome),
    // which the carried table is made from.
    static FontFiles shinonome();
};

// The resource the programs carry the bitmap faces in.
inline constexpr char kCarriedFaces[] = ":/dot16/faces.bin";

// The six bitmap faces of `files` as the carried table: for each face its
// advance and, by code, the 16 rows of every glyph as it stands in its
// character box. Empty, with the reason in `error`, when a face is missing or
// a glyph would not stand inside its box the same way at every position.
QByteArray packBitmapFaces(const FontFiles& files, QString* error);

// Which kind of face printed one character, and whether its pixels came out
// strictly one-bit (no grey level anywhere in the glyph's rendering).
struct GlyphTrace {
    enum class Source { BitmapKanji, BitmapHalf, Outline, Qt, None };
    char32_t ch = 0;
    Source source = Source::None;
    bool monochrome = false;
};

class GlyphSource {
public:
    explicit GlyphSource(FontFiles files);
    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // The faces of FontFiles::installed(), opened on first use.
    static GlyphSource& shared();

    // Prints `text` in `face` with the top-left of its character box at (dx, dy)
    // of an empty cell, characters side by side at their own advance (16 for a
    // full-width one, 8 for a half-width one); what falls outside is cut off.
    // With `trace`, one entry per character is appended.
    Dot16Cell render(const QString& text, Face face, bool bold, int dx, int dy,
                     std::vector<GlyphTrace>* trace = nullptr);

private:
    friend QByteArray packBitmapFaces(const FontFiles& files, QString* error);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dot16
