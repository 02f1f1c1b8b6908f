// SPDX-License-Identifier: GPL-3.0-or-later
// Setting a stop name on the strip: a still 6-cell name and a scrolling 30-cell
// one, warm (the same name again, every glyph already rendered) and cold (new
// characters each time, so every cell is rendered from the face first). Each
// setStopName lets pending events run twice; that is part of what is measured.
#include "controls/StopNameStrip.h"
#include "formats/Cp932.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

namespace {

// One shown control for every benchmark; left to the process end so that it is
// never destroyed after the application.
StopNameStrip& control()
{
    static StopNameStrip* ctl = [] {
        auto* c = new StopNameStrip;
        c->show();
        return c;
    }();
    return *ctl;
}

// The kanji of code page 932 from 0x889F on, each handed out once, so a cold
// name never meets a glyph that an earlier run already rendered.
class KanjiPool {
public:
    KanjiPool()
    {
        for (int lead = 0x88; lead <= 0x9F; ++lead)
            add(lead);
        for (int lead = 0xE0; lead <= 0xEA; ++lead)
            add(lead);
    }
    // `cells` unused kanji, or an empty text when the pool is spent.
    QString take(int cells)
    {
        if (next_ + cells > chars_.size())
            return {};
        QString s = chars_.mid(next_, cells);
        next_ += cells;
        return s;
    }

private:
    void add(int lead)
    {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F || (lead == 0x88 && trail < 0x9F))
                continue;
            QByteArray b;
            b.append(char(lead));
            b.append(char(trail));
            const cp932::Decoded d = cp932::decode(b);
            if (d.clean && d.text.size() == 1 && cp932::roundTrips(b))
                chars_ += d.text;
        }
    }
    QString chars_;
    qsizetype next_ = 0;
};

KanjiPool& pool()
{
    static KanjiPool p;
    return p;
}

const QString kSix = QStringLiteral("県庁前広場東");
const QString kThirty = QStringLiteral("国立大学附属病院前中央通り経由市民会館行き系統選別中都心線前");

void BM_SetStopName_Warm(benchmark::State& state, const QString& name)
{
    StopNameStrip& ctl = control();
    ctl.setStopName(name);
    for (auto _ : state)
        ctl.setStopName(name);
    ctl.setStopName(QString());
    state.counters["cells"] = double(name.size());
}

void BM_SetStopName_Cold(benchmark::State& state, int cells)
{
    StopNameStrip& ctl = control();
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = pool().take(cells);
        state.ResumeTiming();
        if (name.isEmpty()) {
            state.SkipWithError("kanji pool spent; run with fewer iterations");
            break;
        }
        ctl.setStopName(name);
    }
    ctl.setStopName(QString());
    state.counters["cells"] = double(cells);
}

BENCHMARK_CAPTURE(BM_SetStopName_Warm, six_cells, kSix)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetStopName_Warm, thirty_cells, kThirty)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetStopName_Cold, six_cells, 6)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetStopName_Cold, thirty_cells, 30)->Iterations(150)->Unit(benchmark::kMicrosecond);

} // namespace
