// SPDX-License-Identifier: GPL-3.0-or-later
// The 16-dot cells: drawing a cell already rendered (what every setStopName does
// for a name seen before) and the first rendering of distinct kanji.
#include "controls/Dot16.h"
#include "controls/Dot16Rules.h"
#include "controls/GlyphSource.h"

#include <QImage>
#include <QString>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Distinct kanji of JIS X 0208 level 1, as a name of that many cells would need.
std::vector<QString> distinctKanji(int n)
{
    const QString pool = QString::fromUtf8(
        "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭葦芦鯵梓圧斡扱宛姐虻飴絢綾鮎或粟袷安庵按暗案闇鞍杏以伊位依偉囲夷委威尉惟意慰"
        "易椅為畏異移維緯胃萎衣謂違遺医井亥域育郁磯一壱溢逸稲茨芋鰯允印咽員因姻引飲淫胤蔭院陰隠韻吋右宇烏羽迂雨卯鵜"
        "窺丑碓臼渦嘘唄欝蔚鰻姥厩浦瓜閏噂云運雲荏餌叡営嬰影映曳栄永泳洩瑛盈穎頴英衛詠鋭液疫益駅悦謁越閲榎厭円園堰奄"
        "宴延怨掩援沿演炎焔煙燕猿縁艶苑薗遠鉛鴛塩於汚甥凹央奥往応押旺横欧殴王翁襖鴬鴎黄岡沖荻億屋憶臆桶牡乙俺卸恩温");
    std::vector<QString> out;
    for (int i = 0; i < n && i < pool.size(); ++i)
        out.push_back(pool.mid(i, 1));
    return out;
}

void BM_DrawPieceCached(benchmark::State& state)
{
    QImage strip(37, 192, QImage::Format_RGB32);
    strip.fill(qRgb(0x80, 0x80, 0x80));
    const QString piece = QString::fromUtf8("駅");
    dot16::drawPiece(strip, 2, 80, piece, 0, false, qRgb(0xFF, 0xBE, 0x00)); // render once
    for (auto _ : state) {
        dot16::drawPiece(strip, 2, 80, piece, 0, false, qRgb(0xFF, 0xBE, 0x00));
        benchmark::DoNotOptimize(strip.constBits());
    }
}
BENCHMARK(BM_DrawPieceCached);

void BM_PatternOfCached(benchmark::State& state)
{
    const QString piece = QString::fromUtf8("駅");
    dot16::patternOf(piece, 0, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(&dot16::patternOf(piece, 0, false));
}
BENCHMARK(BM_PatternOfCached);

// First-time rendering of `range(0)` distinct kanji with the faces already open;
// the time per cell is the time divided by the items.
void BM_PatternOfCold(benchmark::State& state)
{
    const std::vector<QString> kanji = distinctKanji(int(state.range(0)));
    const bool bold = state.range(1) != 0;
    dot16::patternOf(kanji.front(), 0, bold); // opens the face outside the timing
    dot16::patternOf(kanji.front(), 1, bold);
    for (auto _ : state) {
        state.PauseTiming();
        dot16::clearPatternCache();
        state.ResumeTiming();
        int mode = 0;
        for (const QString& k : kanji) {
            benchmark::DoNotOptimize(&dot16::patternOf(k, mode, bold));
            mode ^= 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kanji.size()));
}
BENCHMARK(BM_PatternOfCold)->Args({30, 0})->Args({200, 0})->Args({30, 1});

// Characters outside JIS X 0208 go to the outline fallback face.
void BM_PatternOfColdFallback(benchmark::State& state)
{
    const QString pieces = QString::fromUtf8("丨①②③④⑤髙﨑ⅰⅱⅲ∵");
    dot16::patternOf(pieces.left(1), 0, false);
    for (auto _ : state) {
        state.PauseTiming();
        dot16::clearPatternCache();
        state.ResumeTiming();
        for (int i = 0; i < pieces.size(); ++i)
            benchmark::DoNotOptimize(&dot16::patternOf(pieces.mid(i, 1), 0, false));
    }
    state.SetItemsProcessed(state.iterations() * pieces.size());
}
BENCHMARK(BM_PatternOfColdFallback);

// The first cell of a run: the faces are opened on first use (the carried
// bitmap table read where its resource lies, the outline face by FreeType).
// "駅" needs the Gothic kanji face, "ー" the outline face.
void BM_GlyphSourceFirstUse(benchmark::State& state)
{
    const dot16::FontFiles files = dot16::FontFiles::installed();
    const QString piece = QString::fromUtf8(state.range(0) ? "丨" : "駅");
    for (auto _ : state) {
        dot16::GlyphSource source(files);
        benchmark::DoNotOptimize(source.render(piece, dot16::Face::Gothic, false, 0, 0));
    }
}
BENCHMARK(BM_GlyphSourceFirstUse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
