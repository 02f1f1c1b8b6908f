// SPDX-License-Identifier: GPL-3.0-or-later
// Composing one stop: 24 fare cells, the info digits and a six-cell name.
#include "formats/RouteData.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "app/Program.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/options/OptionsWindow.h"

#include <QDir>
#include <benchmark/benchmark.h>

static void BM_ShowStop(benchmark::State& state)
{
    platform::setSleeper([](int) {});
    Program prog;
    prog.start();
    ConsoleWindow& ctl = prog.console();
    OptionsWindow& opt = prog.options();
    RouteData& d = prog.route();
    for (int r = 1; r <= 2; ++r) {
        d.setField(r, 1, QStringLiteral("市役所前北口"));
        for (int c = 3; c <= 26; ++c)
            d.setField(r, c, 150 + 10 * c + r);
    }
    d.section = 1;
    d.routeNumber = QStringLiteral("12");
    for (QCheckBox* shown :
         {opt.showStopNumberCheck, opt.showTicketNumberCheck, opt.showRouteNumberCheck, opt.showColumnValueCheck})
        shown->setChecked(true);
    int n = 1;
    for (auto _ : state) {
        ctl.showStop(n);
        n = 3 - n;
    }
    platform::setSleeper(nullptr);
}
BENCHMARK(BM_ShowStop)->Unit(benchmark::kMicrosecond);
