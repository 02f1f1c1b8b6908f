// SPDX-License-Identifier: GPL-3.0-or-later
// The segment digit cell: one redraw of a fare cell (4 positions, size 2,
// face B) and the text rule alone.
#include "controls/DigitText.h"
#include "controls/SegmentDigit.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SegmentDigit_Redraw(benchmark::State& state)
{
    SegmentDigit cell;
    cell.setDigitCount(4);
    cell.setDigitSize(2);
    cell.setDigitStyle(int(state.range(0)));
    const DigitValue values[2] = {1230, 450};
    int i = 0;
    for (auto _ : state) {
        cell.setValue(values[i]);
        i ^= 1;
        benchmark::DoNotOptimize(cell.image().constBits());
    }
}
BENCHMARK(BM_SegmentDigit_Redraw)->Arg(1)->Arg(0)->Arg(2)->ArgName("style");

void BM_SegmentDigit_SetAllSegments(benchmark::State& state)
{
    SegmentDigit cell;
    cell.setDigitSize(2);
    cell.setDigitStyle(1);
    bool on = true;
    for (auto _ : state) {
        cell.setAllSegments(on);
        on = !on;
        benchmark::DoNotOptimize(cell.image().constBits());
    }
}
BENCHMARK(BM_SegmentDigit_SetAllSegments);

void BM_DigitText(benchmark::State& state)
{
    const DigitValue values[] = {1230, 0, -1, QStringLiteral("012"), QStringLiteral(" ")};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(digit::shownText(values[i], 2, 3, 1, 4));
        i = (i + 1) % std::size(values);
    }
}
BENCHMARK(BM_DigitText);

} // namespace
