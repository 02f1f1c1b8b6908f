// SPDX-License-Identifier: GPL-3.0-or-later
// The 16-dot cells of the stop-name strip: the classification and face rules,
// the glyphs they produce from the installed faces, and the drawing onto the strip.
#include "controls/Dot16.h"
#include "controls/Dot16Rules.h"
#include "controls/GlyphSource.h"
#include "formats/Cp932.h"

#include <QImage>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using dot16::Face;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

std::int16_t signedCode(unsigned sjis)
{
    return std::int16_t(std::uint16_t(sjis));
}

// The 26 characters that stand turned.
const char* const kTurned[] = {"（", "）", "『", "』", "〔", "〕", "「", "」", "［", "］", "＜", "＞", "｛",
                               "｝", "〈", "〉", "《", "》", "【", "】", "～", "＝", "→", "←", "⇒", "⇔"};

int litCount(const Dot16Cell& c)
{
    int n = 0;
    for (auto r : c.rows)
        n += std::popcount(unsigned(r));
    return n;
}

std::set<int> litColumns(const Dot16Cell& c)
{
    std::set<int> cols;
    for (int q = 0; q < 16; ++q)
        for (int p = 0; p < 16; ++p)
            if (c.lit(p, q))
                cols.insert(p);
    return cols;
}

std::set<int> litRows(const Dot16Cell& c)
{
    std::set<int> rows;
    for (int q = 0; q < 16; ++q)
        if (c.rows[size_t(q)])
            rows.insert(q);
    return rows;
}

int rowCount(const Dot16Cell& c, int q)
{
    return std::popcount(unsigned(c.rows[size_t(q)]));
}

int rowSpan(const Dot16Cell& c, int q)
{
    unsigned r = c.rows[size_t(q)];
    if (!r)
        return 0;
    return 16 - std::countl_zero(std::uint16_t(r)) - std::countr_zero(r);
}

int columnCount(const Dot16Cell& c, int p)
{
    int n = 0;
    for (int q = 0; q < 16; ++q)
        n += c.lit(p, q);
    return n;
}

// The cell moved by (dx, dy), dots falling off the edges dropped.
Dot16Cell shifted(const Dot16Cell& c, int dx, int dy)
{
    Dot16Cell out;
    for (int q = 0; q < 16; ++q)
        for (int p = 0; p < 16; ++p)
            if (c.lit(p, q) && p + dx >= 0 && p + dx < 16 && q + dy >= 0 && q + dy < 16)
                out.rows[size_t(q + dy)] |= std::uint16_t(1u << (p + dx));
    return out;
}

bool contains(const Dot16Cell& big, const Dot16Cell& small)
{
    for (int q = 0; q < 16; ++q)
        if ((big.rows[size_t(q)] & small.rows[size_t(q)]) != small.rows[size_t(q)])
            return false;
    return true;
}

// The plain print of a piece in a face, no treatment.
Dot16Cell raw(const char* text, Face face, bool bold = false, int dx = 0, int dy = 0)
{
    return dot16::GlyphSource::shared().render(u(text), face, bold, dx, dy);
}

const Dot16Cell& cell(const char* piece, int mode, bool bold = false)
{
    return dot16::patternOf(u(piece), mode, bold);
}

std::string picture(const Dot16Cell& c)
{
    std::string s = "\n";
    for (int q = 0; q < 16; ++q) {
        for (int p = 0; p < 16; ++p)
            s += c.lit(p, q) ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace

// ---------------------------------------------------------------- rules, no fonts

TEST(Dot16Rules, CharCodeIsTheSignedCodePage932CodeOfTheFirstCharacter)
{
    struct Case {
        const char* piece;
        int code;
    } cases[] = {
        {"駅", signedCode(0x8977)}, {"駅前", signedCode(0x8977)}, {"A", 65},   {"AB", 65},
        {"A駅", 65},                {"ｱ", 0xB1},                  {" ", 32},   {"", 0},
        {"丨", signedCode(0xFA68)}, {"亜", -30561},               {"ー", signedCode(0x815B)},
        {"Ａ", signedCode(0x8260)}, {"０", -32177},               {"ｚ", -32102},
        {"～", signedCode(0x8160)}, {"😀", 63}, // not in the code page: "?"
    };
    for (const Case& c : cases)
        EXPECT_EQ(dot16::charCode(u(c.piece)), c.code) << c.piece;
}

TEST(Dot16Rules, ShiftJisToJisX0208)
{
    struct Case {
        unsigned sjis, jis;
    } cases[] = {
        {0x8977, 0x3158}, // 駅
        {0x8140, 0x2121}, // first code
        {0x817E, 0x215F}, {0x8180, 0x2160}, // around the missing trail 0x7F
        {0x819E, 0x217E}, {0x819F, 0x2221}, // odd row ends, even row starts
        {0x81FC, 0x227E}, {0x889F, 0x3021}, // 亜
        {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, // the jump of lead bytes 0xA0..0xDF
        {0xEAA4, 0x7426}, // 熙, last of JIS X 0208
        {0xEFFC, 0x7E7E}, // row 94
        {0xFA68, 0},      // 丨, IBM extension beyond row 94
        {0xF040, 0},      // user-defined area
        {0x817F, 0},      {0x813F, 0}, {0x81FD, 0}, // not trail bytes
        {0xA0A1, 0},      {0x8040, 0}, {0x0041, 0}, // not lead bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(dot16::sjisToJis(std::uint16_t(c.sjis)), c.jis) << std::hex << c.sjis;
}

TEST(Dot16Rules, FaceByFontModeOnTheSignedCode)
{
    const Face G = Face::Gothic, M = Face::Mincho;
    struct Case {
        int mode;
        int code;
        Face face;
    } cases[] = {
        {0, -30000, G},  {0, 65, G},      {-1, -32177, G}, {5, -1, G},     {-7, 65, G},
        {1, -30000, M},  {1, 65, M},      {1, -32177, M},
        {2, -30561, G},  {2, -30562, M},  {2, 65, G},      {2, 0, G},      {2, -1, G},     {2, -32768, M},
        {3, -30561, M},  {3, -30562, G},  {3, 65, M},      {3, -32768, G},
        {4, -32177, G},  {4, -32102, G},  {4, -32150, G},  {4, -32178, M}, {4, -32101, M},
        {4, 65, M},      {4, -30000, M},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dot16::chooseFace(c.mode, std::int16_t(c.code)), c.face) << "mode " << c.mode << " code " << c.code;
}

TEST(Dot16Rules, ClassificationOfWholePieces)
{
    using T = dot16::Treatment;
    struct Case {
        const char* piece;
        int mode;
        T want;
    } cases[] = {
        {"ー", 0, {u("丨"), 0, 0, false}},  {"ー", 1, {u("丨"), 0, 0, false}},
        {"申", 0, {u("申"), 1, 0, false}},  {"申", 2, {u("申"), 1, 0, false}},
        {"申", 1, {u("申"), 0, 0, false}},  {"申", 3, {u("申"), 0, 0, false}},
        {"申", -1, {u("申"), 0, 0, false}}, {"申", 4, {u("申"), 0, 0, false}},
        {"山", 0, {u("山"), 1, 0, false}},  {"山", 1, {u("山"), 0, 0, false}},
        {"。", 0, {u("。"), 10, -10, false}}, {"、", 3, {u("、"), 10, -10, false}},
        {"→", 0, {u("→"), 0, 0, true}},    {"駅", 0, {u("駅"), 0, 0, false}},
        // the comparison is of the whole piece
        {"ーー", 0, {u("ーー"), 0, 0, false}}, {"申A", 0, {u("申A"), 0, 0, false}},
        {"。A", 0, {u("。A"), 0, 0, false}},   {"（A", 0, {u("（A"), 0, 0, false}},
        {"-", 0, {u("-"), 0, 0, false}},      {"(", 0, {u("("), 0, 0, false}},
        {"", 0, {QString(), 0, 0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dot16::classify(u(c.piece), c.mode), c.want) << c.piece << " mode " << c.mode;

    for (const char* ch : kTurned)
        for (int mode : {0, 1, 2, 4})
            EXPECT_EQ(dot16::classify(u(ch), mode), (T{u(ch), 0, 0, true})) << ch;
}

TEST(Dot16Rules, TransposeSwapsRowsAndColumns)
{
    Dot16Cell c;
    c.rows[5] = 1u << 3;   // (3, 5)
    c.rows[0] = 0x8001;    // (0, 0) and (15, 0)
    Dot16Cell t = dot16::transposed(c);
    EXPECT_TRUE(t.lit(5, 3));
    EXPECT_TRUE(t.lit(0, 0));
    EXPECT_TRUE(t.lit(0, 15));
    EXPECT_EQ(litCount(t), 3);
    EXPECT_EQ(dot16::transposed(t), c);
}

// ---------------------------------------------------------------- glyphs

TEST(Dot16Glyphs, InstalledFacesAreFound)
{
    // The program prints with the bitmap faces it carries and the IPA files.
    const dot16::FontFiles f = dot16::FontFiles::installed();
    EXPECT_TRUE(f.carriedBitmaps);
    for (const QString& path : {f.outlineGothic, f.outlineMincho})
        EXPECT_FALSE(path.isEmpty()) << "fonts-ipafont-* is missing";
    // The carried table is made from the Shinonome files, needed to build.
    const dot16::FontFiles s = dot16::FontFiles::shinonome();
    for (const QString& path :
         {s.kanjiGothic, s.kanjiGothicBold, s.kanjiMincho, s.kanjiMinchoBold, s.halfGothic, s.halfGothicBold})
        EXPECT_FALSE(path.isEmpty()) << "xfonts-shinonome is missing";
}

namespace {

// Shift-JIS code of a JIS X 0208 code.
std::uint16_t jisToSjis(std::uint16_t jis)
{
    const unsigned j1 = jis >> 8, j2 = jis & 0xFFu;
    const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const unsigned s2 = j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
    return std::uint16_t(s1 << 8 | s2);
}

// Every character of JIS X 0208 code page 932 decodes to, and every character
// of its single bytes.
QStringList everyBitmapCharacter()
{
    QStringList chars;
    for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1)
        for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
            const std::uint16_t sjis = jisToSjis(std::uint16_t(j1 << 8 | j2));
            EXPECT_EQ(dot16::sjisToJis(sjis), j1 << 8 | j2);
            const char bytes[2] = {char(sjis >> 8), char(sjis & 0xFF)};
            const cp932::Decoded d = cp932::decode(QByteArray(bytes, 2));
            if (d.clean && d.text.toUcs4().size() == 1)
                chars << d.text;
        }
    for (unsigned b = 0x20; b <= 0xDF; ++b) {
        const cp932::Decoded d = cp932::decode(QByteArray(1, char(b)));
        if (d.clean && d.text.size() == 1 && (b < 0x7F || b > 0xA0))
            chars << d.text;
    }
    return chars;
}

} // namespace

TEST(Dot16Glyphs, CarriedFacesPrintEveryCharacterAsTheShinonomeFilesDo)
{
    using S = dot16::GlyphTrace::Source;
    dot16::GlyphSource files{dot16::FontFiles::shinonome()};
    dot16::GlyphSource carried{dot16::FontFiles::installed()};
    const QStringList chars = everyBitmapCharacter();
    ASSERT_GT(chars.size(), 7000);
    // Positions within the cell, across its edges and beyond it.
    const struct {
        int dx, dy;
    } offsets[] = {{0, 0}, {10, -10}, {-7, 3}, {1, 0}, {15, 15}, {-16, 0}, {16, 0}, {0, -16}, {-17, 2}};
    int fromBitmaps = 0, mismatches = 0;
    for (const QString& ch : chars)
        for (Face face : {Face::Gothic, Face::Mincho})
            for (bool bold : {false, true}) {
                // A character before it moves it by its predecessor's advance.
                for (const QString& text : {ch, ch + ch, QStringLiteral("A") + ch}) {
                    for (const auto& at : offsets) {
                        if (text != ch && at.dx != 0 && at.dx != -7)
                            continue;
                        std::vector<dot16::GlyphTrace> want, got;
                        const Dot16Cell a = files.render(text, face, bold, at.dx, at.dy, &want);
                        const Dot16Cell b = carried.render(text, face, bold, at.dx, at.dy, &got);
                        ASSERT_EQ(want.size(), got.size());
                        bool same = a == b;
                        for (size_t i = 0; i < want.size(); ++i)
                            same = same && want[i].source == got[i].source && want[i].monochrome == got[i].monochrome;
                        if (!same && ++mismatches <= 5)
                            ADD_FAILURE() << text.toStdString() << (face == Face::Gothic ? " Gothic" : " Mincho")
                                          << (bold ? " bold" : "") << " at (" << at.dx << ", " << at.dy << ")"
                                          << picture(a) << picture(b);
                        fromBitmaps += got.back().source == S::BitmapKanji || got.back().source == S::BitmapHalf;
                    }
                }
            }
    EXPECT_EQ(mismatches, 0);
    // Both kinds of bitmap face were compared, not only the outline fallback.
    EXPECT_GT(fromBitmaps, 6879 * 4 * 9);
}

TEST(Dot16Glyphs, LongVowelMarkIsTheVerticalBarOfTheIdeographicStroke)
{
    for (int mode : {0, 1, 2, 3, 4}) {
        for (bool bold : {false, true}) {
            const Dot16Cell& bar = cell("ー", mode, bold);
            EXPECT_EQ(bar, cell("丨", mode, bold)) << mode;
            const std::set<int> cols = litColumns(bar);
            ASSERT_FALSE(cols.empty());
            EXPECT_LE(*cols.rbegin() - *cols.begin(), 2) << mode << picture(bar);
            EXPECT_GE(litRows(bar).size(), 10u) << mode << picture(bar);
        }
    }
}

TEST(Dot16Glyphs, TurnedCharactersAreTheTransposeOfTheirPrint)
{
    for (const char* ch : kTurned) {
        for (int mode : {0, 1}) {
            const Face face = mode == 0 ? Face::Gothic : Face::Mincho;
            const Dot16Cell print = raw(ch, face);
            ASSERT_GT(litCount(print), 0) << ch;
            EXPECT_EQ(cell(ch, mode), dot16::transposed(print)) << ch << " mode " << mode;
            // a symmetric glyph would make the check blind; these are not
            if (std::string(ch) != "＝" && std::string(ch) != "⇔") {
                EXPECT_NE(cell(ch, mode), print) << ch;
            }
        }
    }
}

TEST(Dot16Glyphs, ArrowsPointAlongTheColumn)
{
    // The head is the row with the most dots; the shaft a single column.
    struct Case {
        const char* ch;
        bool down;
    } cases[] = {{"→", true}, {"←", false}};
    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            const Dot16Cell& arrow = cell(c.ch, mode);
            int head = 0;
            for (int q = 0; q < 16; ++q)
                if (rowCount(arrow, q) > rowCount(arrow, head))
                    head = q;
            EXPECT_EQ(head >= 8, c.down) << c.ch << picture(arrow);
            const std::set<int> rows = litRows(arrow);
            const int tail = c.down ? *rows.begin() : *rows.rbegin();
            EXPECT_EQ(rowCount(arrow, tail), 1) << c.ch << picture(arrow);
            EXPECT_GE(rows.size(), 12u) << c.ch << picture(arrow);
        }
    }
}

TEST(Dot16Glyphs, RoundBracketsAreArchesOpeningDownAndUp)
{
    struct Case {
        const char* ch;
        bool opensDown;
    } cases[] = {{"（", true}, {"）", false}};
    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            const Dot16Cell& arch = cell(c.ch, mode);
            const std::set<int> rows = litRows(arch);
            ASSERT_FALSE(rows.empty());
            const int top = *rows.begin(), bottom = *rows.rbegin();
            // the closed side is narrow, the open side wide
            if (c.opensDown) {
                EXPECT_LT(rowSpan(arch, top), rowSpan(arch, bottom)) << c.ch << picture(arch);
            } else {
                EXPECT_GT(rowSpan(arch, top), rowSpan(arch, bottom)) << c.ch << picture(arch);
            }
            EXPECT_GE(std::max(rowSpan(arch, top), rowSpan(arch, bottom)), 12) << c.ch << picture(arch);
        }
    }
}

TEST(Dot16Glyphs, EqualsSignShowsTwoVerticalBars)
{
    for (int mode : {0, 1}) {
        const Dot16Cell& eq = cell("＝", mode);
        const std::set<int> cols = litColumns(eq);
        int groups = 0, prev = -2;
        for (int p : cols) {
            if (p != prev + 1)
                ++groups;
            prev = p;
            EXPECT_GE(columnCount(eq, p), 8) << p << picture(eq);
        }
        EXPECT_EQ(groups, 2) << picture(eq);
    }
}

TEST(Dot16Glyphs, FullStopAndCommaStandInTheUpperRight)
{
    for (const char* ch : {"。", "、"}) {
        for (int mode : {-1, 0, 1, 2, 3, 4}) {
            for (bool bold : {false, true}) {
                const Dot16Cell& mark = cell(ch, mode, bold);
                ASSERT_GT(litCount(mark), 0) << ch;
                for (int q = 0; q < 16; ++q)
                    for (int p = 0; p < 16; ++p)
                        if (mark.lit(p, q)) {
                            EXPECT_TRUE(p >= 8 && q < 8) << ch << " mode " << mode << picture(mark);
                        }
                // exactly the print moved ten dots right and ten up
                const Face face = dot16::chooseFace(mode, dot16::charCode(u(ch)));
                EXPECT_EQ(mark, shifted(raw(ch, face, bold), 10, -10)) << ch << " mode " << mode;
            }
        }
    }
}

TEST(Dot16Glyphs, ShenAndShanMoveOneColumnInModesZeroAndTwo)
{
    for (const char* ch : {"申", "山"}) {
        for (bool bold : {false, true}) {
            const Dot16Cell& m0 = cell(ch, 0, bold);
            const Dot16Cell& unshifted = cell(ch, -1, bold);
            EXPECT_EQ(unshifted, raw(ch, Face::Gothic, bold)) << ch;
            EXPECT_EQ(m0, shifted(unshifted, 1, 0)) << ch << picture(m0) << picture(unshifted);
            EXPECT_NE(m0, unshifted) << ch;
            EXPECT_EQ(cell(ch, 2, bold), m0) << ch; // a kanji: Gothic, shifted
            EXPECT_EQ(cell(ch, 1, bold), raw(ch, Face::Mincho, bold)) << ch;
            EXPECT_EQ(cell(ch, 3, bold), raw(ch, Face::Mincho, bold)) << ch;
            EXPECT_EQ(cell(ch, 4, bold), raw(ch, Face::Mincho, bold)) << ch;
        }
    }
}

TEST(Dot16Glyphs, FaceChoiceOfModesTwoThreeAndFour)
{
    const Face G = Face::Gothic, M = Face::Mincho;
    struct Case {
        const char* piece;
        int mode;
        Face face;
    } cases[] = {
        {"駅", 2, G}, {"あ", 2, M}, {"ア", 2, M}, {"12", 2, G}, {"AB", 2, G}, {"ｱｲ", 2, G}, {"を", 2, M},
        {"駅", 3, M}, {"あ", 3, G}, {"12", 3, M}, {"AB", 3, M},
        {"AB", 4, M}, {"12", 4, M}, {"駅", 4, M}, {"あ", 4, M}, {"ｱｲ", 4, M},
        {"あ", -1, G}, {"あ", 5, G}, {"AB", 5, G},
    };
    // Shinonome draws the full-width digits and letters alike in both faces, so
    // that "Ａ" is Gothic in mode 4 shows only on the face chosen for it.
    ASSERT_EQ(cell("Ａ", 0), cell("Ａ", 1));
    EXPECT_EQ(dot16::chooseFace(4, dot16::charCode(u("Ａ"))), G);
    EXPECT_EQ(dot16::chooseFace(4, dot16::charCode(u("９"))), G);
    EXPECT_EQ(dot16::chooseFace(2, dot16::charCode(u("Ａ"))), M);
    EXPECT_EQ(dot16::chooseFace(4, dot16::charCode(u("AB"))), M);
    for (const Case& c : cases) {
        const Dot16Cell& gothic = cell(c.piece, 0);
        const Dot16Cell& mincho = cell(c.piece, 1);
        ASSERT_NE(gothic, mincho) << c.piece << ": the faces must differ for the check to mean anything";
        EXPECT_EQ(cell(c.piece, c.mode), c.face == G ? gothic : mincho) << c.piece << " mode " << c.mode;
    }
}

TEST(Dot16Glyphs, HalfWidthPairStandsSideBySide)
{
    for (const char* pair : {"AB", "12", "ｱｲ", "W1"}) {
        const QString text = u(pair);
        const Dot16Cell& both = dot16::patternOf(text, 0, false);
        const Dot16Cell& first = dot16::patternOf(text.left(1), 0, false);
        const Dot16Cell& second = dot16::patternOf(text.mid(1), 0, false);
        ASSERT_GT(litCount(first), 0) << pair;
        ASSERT_GT(litCount(second), 0) << pair;
        Dot16Cell expect = shifted(second, 8, 0);
        for (int q = 0; q < 16; ++q)
            expect.rows[size_t(q)] |= first.rows[size_t(q)];
        EXPECT_EQ(both, expect) << pair << picture(both);
        EXPECT_LT(*litColumns(first).rbegin(), 8) << pair;
    }
}

TEST(Dot16Glyphs, BoldLightsAtLeastTheRegularDots)
{
    // The bold kanji cuts and the emboldened outline faces (half-width in Mincho, "丨").
    struct Case {
        const char* piece;
        int mode;
    } cases[] = {{"駅", 0}, {"駅", 1}, {"あ", 0}, {"あ", 1}, {"申", 0}, {"申", 1}, {"→", 0}, {"→", 1},
                 {"。", 0}, {"丨", 0}, {"丨", 1}, {"AB", 1}, {"ｱｲ", 1}};
    for (const Case& c : cases) {
        const Dot16Cell& regular = cell(c.piece, c.mode, false);
        const Dot16Cell& bold = cell(c.piece, c.mode, true);
        EXPECT_TRUE(contains(bold, regular)) << c.piece << " mode " << c.mode << picture(regular) << picture(bold);
        EXPECT_GT(litCount(bold), litCount(regular)) << c.piece << " mode " << c.mode;
    }
    // The half-width bold cut is drawn on its own, not widened: heavier, not a superset.
    for (const char* piece : {"AB", "12", "ｱｲ"}) {
        const Dot16Cell& regular = cell(piece, 0, false);
        const Dot16Cell& bold = cell(piece, 0, true);
        EXPECT_GT(litCount(bold), litCount(regular) + 10) << piece << picture(regular) << picture(bold);
    }
}

TEST(Dot16Glyphs, EveryGlyphComesFromAOneBitRendering)
{
    using S = dot16::GlyphTrace::Source;
    struct Case {
        const char* text;
        Face face;
        std::vector<S> sources;
    } cases[] = {
        {"駅あ。→Ａ", Face::Gothic, {S::BitmapKanji, S::BitmapKanji, S::BitmapKanji, S::BitmapKanji, S::BitmapKanji}},
        {"駅あ。→Ａ", Face::Mincho, {S::BitmapKanji, S::BitmapKanji, S::BitmapKanji, S::BitmapKanji, S::BitmapKanji}},
        {"A1ｱ\\", Face::Gothic, {S::BitmapHalf, S::BitmapHalf, S::BitmapHalf, S::BitmapHalf}},
        {"A1ｱ\\", Face::Mincho, {S::Outline, S::Outline, S::Outline, S::Outline}},
        // outside JIS X 0208: IBM and NEC extensions, and outside the code page
        {"丨①髙ⅰ𠮷", Face::Gothic, {S::Outline, S::Outline, S::Outline, S::Outline, S::Outline}},
        {"丨①髙ⅰ𠮷", Face::Mincho, {S::Outline, S::Outline, S::Outline, S::Outline, S::Outline}},
    };
    for (const Case& c : cases) {
        for (bool bold : {false, true}) {
            std::vector<dot16::GlyphTrace> trace;
            const Dot16Cell printed = dot16::GlyphSource::shared().render(u(c.text), c.face, bold, 0, 0, &trace);
            ASSERT_EQ(trace.size(), c.sources.size()) << c.text;
            for (size_t i = 0; i < trace.size(); ++i) {
                EXPECT_EQ(trace[i].source, c.sources[i]) << c.text << " #" << i;
                EXPECT_TRUE(trace[i].monochrome) << c.text << " #" << i;
            }
            EXPECT_GT(litCount(printed), 0) << c.text;
        }
    }
}

TEST(Dot16Glyphs, WithoutFontFilesThePlatformFacesPrintUnsmoothed)
{
    dot16::GlyphSource bare{dot16::FontFiles{}};
    for (Face face : {Face::Gothic, Face::Mincho}) {
        std::vector<dot16::GlyphTrace> trace;
        const Dot16Cell printed = bare.render(u("駅"), face, false, 0, 0, &trace);
        ASSERT_EQ(trace.size(), 1u);
        EXPECT_EQ(trace[0].source, dot16::GlyphTrace::Source::Qt);
        EXPECT_TRUE(trace[0].monochrome);
        EXPECT_GT(litCount(printed), 20) << picture(printed);
        // the offset still holds: a full stop moved to the upper right
        const Dot16Cell stop = bare.render(u("。"), face, false, 10, -10);
        ASSERT_GT(litCount(stop), 0);
        for (int p : litColumns(stop))
            EXPECT_GE(p, 8) << picture(stop);
        EXPECT_LT(*litRows(stop).rbegin(), 8) << picture(stop);
    }
}

// ---------------------------------------------------------------- the cache

TEST(Dot16PatternOf, CellsAreKeptPerPieceModeAndWeight)
{
    const Dot16Cell* first = &dot16::patternOf(u("駅"), 0, false);
    EXPECT_EQ(&dot16::patternOf(u("駅"), 0, false), first);
    const Dot16Cell copy = *first;
    // filling the cache with other cells moves nothing already handed out
    for (char16_t ch = 0x4E00; ch < 0x4E00 + 300; ++ch)
        dot16::patternOf(QString(QChar(ch)), 0, false);
    EXPECT_EQ(&dot16::patternOf(u("駅"), 0, false), first);
    EXPECT_EQ(*first, copy);

    EXPECT_NE(dot16::patternOf(u("駅"), 0, true), copy);
    EXPECT_NE(dot16::patternOf(u("申"), 0, false), dot16::patternOf(u("申"), -1, false));
    EXPECT_NE(dot16::patternOf(u("申"), 0, false), dot16::patternOf(u("申"), 1, false));
    EXPECT_EQ(litCount(dot16::patternOf(QString(), 0, false)), 0);

    dot16::clearPatternCache();
    EXPECT_EQ(dot16::patternOf(u("駅"), 0, false), copy);
}

// ---------------------------------------------------------------- the strip

namespace {

class Dot16DrawPiece : public ::testing::Test {
protected:
    static constexpr QRgb kFore = 0xFFFFBE00u;

    // Every pixel different, so any stray write shows.
    static QImage board(QImage::Format format = QImage::Format_RGB32, int w = 37, int h = 192)
    {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(x * 5, y, 77));
        return img.convertToFormat(format);
    }

    // The dot of the cell a strip pixel shows, if any.
    static bool isDot(const Dot16Cell& c, int x0, int y0, int x, int y)
    {
        const long long dx = (long long)x - x0, dy = (long long)y - y0;
        if (dx < 0 || dy < 0 || dx > 30 || dy > 30 || dx % 2 || dy % 2)
            return false;
        return c.lit(int(dx / 2), int(dy / 2));
    }

    // Compares every pixel: dots in `fore`, everything else as it was.
    static void expectDrawn(const QImage& before, const QImage& after, const Dot16Cell& c, int x0, int y0,
                            QRgb fore, const char* what)
    {
        ASSERT_EQ(after.size(), before.size());
        int lit = 0, wrong = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const bool dot = isDot(c, x0, y0, x, y);
                lit += dot;
                const QRgb want = dot ? fore : before.pixel(x, y);
                if (after.pixel(x, y) != want && ++wrong < 5)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << ")" << (dot ? " should be a dot" : " changed");
            }
        }
        EXPECT_EQ(wrong, 0) << what;
        (void)lit;
    }
};

} // namespace

TEST_F(Dot16DrawPiece, DotsLandTwoPixelsApartAndNothingElseChanges)
{
    struct Case {
        const char* piece;
        int mode;
        bool bold;
        int x, y;
    } cases[] = {
        {"駅", 0, false, 2, 80}, {"→", 1, false, 2, 0}, {"。", 0, true, 2, 160}, {"AB", 4, false, 2, 42},
        {"申", 0, false, 2, 112}, {"申", -1, false, 2, 112},
    };
    for (const Case& c : cases) {
        const QImage before = board();
        QImage strip = before;
        dot16::drawPiece(strip, c.x, c.y, u(c.piece), c.mode, c.bold, kFore);
        expectDrawn(before, strip, dot16::patternOf(u(c.piece), c.mode, c.bold), c.x, c.y, kFore, c.piece);
    }
}

TEST_F(Dot16DrawPiece, ShenInModeZeroStandsTwoPixelsRightOfModeMinusOne)
{
    QImage a = board(), b = board();
    a.fill(Qt::black);
    b.fill(Qt::black);
    dot16::drawPiece(a, 2, 80, u("申"), 0, false, kFore);
    dot16::drawPiece(b, 4, 80, u("申"), -1, false, kFore);
    EXPECT_EQ(a, b);
}

TEST_F(Dot16DrawPiece, PixelsOutsideTheImageAreSkipped)
{
    struct Case {
        int x, y;
    } cases[] = {
        {-10, -10}, {-20, 100}, {20, 180}, {30, -25}, {36, 191}, {37, 0}, {0, 192}, {-31, 0}, {-100, -100},
        {INT_MAX - 3, 10}, {10, INT_MAX - 1}, {INT_MIN, INT_MIN},
    };
    const Dot16Cell& c = dot16::patternOf(u("駅"), 0, true);
    for (const Case& k : cases) {
        const QImage before = board();
        QImage strip = before;
        dot16::drawPiece(strip, k.x, k.y, u("駅"), 0, true, kFore);
        expectDrawn(before, strip, c, k.x, k.y, kFore, "clipped");
    }
}

TEST_F(Dot16DrawPiece, EmptyPieceLeavesTheStripUnchanged)
{
    const QImage before = board();
    QImage strip = before;
    dot16::drawPiece(strip, 2, 80, QString(), 0, false, kFore);
    dot16::drawPiece(strip, 2, 80, u(""), 1, true, kFore);
    EXPECT_EQ(strip, before);
}

TEST_F(Dot16DrawPiece, OtherImageFormatsAndColourWithoutAlpha)
{
    const Dot16Cell& c = dot16::patternOf(u("あ"), 0, false);
    // the colour's alpha is ignored: dots are opaque
    for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage before = board(f);
        QImage strip = before;
        dot16::drawPiece(strip, 2, 16, u("あ"), 0, false, 0x00FFBE00u);
        EXPECT_EQ(strip.format(), f);
        expectDrawn(before, strip, c, 2, 16, 0xFFFFBE00u, "32-bit");
    }
    // formats without direct 32-bit pixels: the same dots in the nearest colour
    for (QImage::Format f : {QImage::Format_RGB16, QImage::Format_RGB888, QImage::Format_Indexed8}) {
        const QImage before = board(f).convertToFormat(QImage::Format_RGB32);
        QImage strip = board(f);
        dot16::drawPiece(strip, 2, 16, u("あ"), 0, false, qRgb(255, 255, 255));
        const QImage after = strip.convertToFormat(QImage::Format_RGB32);
        int wrong = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (isDot(c, 2, 16, x, y) ? after.pixel(x, y) != qRgb(255, 255, 255)
                                          : after.pixel(x, y) != before.pixel(x, y))
                    ++wrong;
        EXPECT_EQ(wrong, 0) << "format " << int(f);
    }
}
