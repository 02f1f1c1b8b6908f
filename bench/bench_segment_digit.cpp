// The segment digit cell: one redraw of a fare cell (4 positions, size 2,
// face B) and the text rule alone.
#include "controls/DegitText.h"
#include "controls/SegmentDigit.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SegmentDigit_Redraw(benchmark::State& state)
{
    SegmentDigit cell;
    cell.setKeta(4);
    cell.setDegitSize(2);
    cell.setDegitStyle(int(state.range(0)));
    const DegitValue values[2] = {1230, 450};
    int i = 0;
    for (auto _ : state) {
        cell.setValue(values[i]);
        i ^= 1;
        benchmark::DoNotOptimize(cell.image().constBits());
    }
}
BENCHMARK(BM_SegmentDigit_Redraw)->Arg(1)->Arg(0)->Arg(2)->ArgName("style");

void BM_SegmentDigit_ResetDegit(benchmark::State& state)
{
    SegmentDigit cell;
    cell.setDegitSize(2);
    cell.setDegitStyle(1);
    bool on = true;
    for (auto _ : state) {
        cell.ResetDegit(on);
        on = !on;
        benchmark::DoNotOptimize(cell.image().constBits());
    }
}
BENCHMARK(BM_SegmentDigit_ResetDegit);

void BM_DegitText(benchmark::State& state)
{
    const DegitValue values[] = {1230, 0, -1, QStringLiteral("012"), QStringLiteral(" ")};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(degit::shownText(values[i], 2, 3, 1, 4));
        i = (i + 1) % std::size(values);
    }
}
BENCHMARK(BM_DegitText);

} // namespace
