// SPDX-License-Identifier: GPL-3.0-or-later
// Keys a second the console absorbs without falling behind: PageDown and
// PageUp in turns, posted to the console as the window system delivers typed
// keys (through the shortcuts), at rising rates for one second each. A
// press's latency runs from the moment it was due to the end of the first
// moment after its shortcut took it when no console action runs any more
// (every press taken by then has been stepped, or joined a step, and the panel
// composed). A rate is absorbed when the longest latency stays within 50 ms
// (three frames). Printed: per rate, median and longest latency and the
// presses joined; then the highest rate absorbed. Offscreen, no sounds; the
// reset's 3 s wait is skipped.
//
// usage: measure_key_flood
#include "windows/console/ConsoleWindow.h"
#include "formats/Hy3.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "app/Program.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/AnnouncementTape.h"
#include "sound/SpeechEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr double kAbsorbedMs = 50.0;

// When each press was taken by its shortcut.
class Taken : public QObject {
public:
    explicit Taken(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    std::vector<qint64> at;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Shortcut)
            at.push_back(clock_.nsecsElapsed());
        return false;
    }

private:
    QElapsedTimer& clock_;
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);
    platform::setSleeper([](int) {});
    modal::setResponder([](QDialog* d) {
        std::printf("measure_key_flood: unexpected dialog %s\n", qPrintable(d->windowTitle()));
        d->reject();
    });
    AnnouncementTape::setEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });

    QTemporaryDir dir, config;
    {
        std::vector<hy3::Record> r;
        for (int k = 1; k <= 300; ++k)
            r.push_back(*hy3::makeRecord(QStringLiteral("停留所%1番").arg(k), std::int16_t(k), {}));
        QFile out(dir.filePath(QStringLiteral("1.hy3")));
        if (!out.open(QIODevice::WriteOnly) || out.write(hy3::write(r)) < 0)
            return 1;
    }
    Program prog;
    prog.exeName = QStringLiteral("tabrino");
    prog.configDir = config.path();
    prog.installedSamples.clear();
    prog.endProgram = [](int) {};
    prog.start();
    QElapsedTimer guard;
    guard.start();
    while (!prog.devicesStarted() && guard.elapsed() < 10000)
        QCoreApplication::processEvents();

    ConsoleWindow& console = prog.console();
    prog.options().routeFolder.pathEdit->setText(dir.path());
    for (int key : {10, 1, 11, 2})
        console.keypadKeys[size_t(key)]->click();
    console.keypadResetButton->click();
    QApplication::setActiveWindow(&console);

    QElapsedTimer clock;
    clock.start();
    Taken taken(clock);
    std::vector<qint64> idleAt; // each moment the queue ran dry
    QObject::connect(&console.actionQueue, &ActionQueue::idle, [&] { idleAt.push_back(clock.nsecsElapsed()); });

    int absorbed = 0;
    std::printf("rate (keys/s)  latency median / 99%% / longest (ms)  steps run / keys\n");
    for (int rate : {100, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000}) {
        taken.at.clear();
        idleAt.clear();
        const quint64 stepsBefore = console.actionQueue.actionsRun();
        std::vector<qint64> due;
        const qint64 start = clock.nsecsElapsed();
        const int keys = rate; // one second's worth
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Every press due by now, at its due time: a program too busy to
            // take them lets them pile up, as the window system would.
            const qint64 now = clock.nsecsElapsed();
            while (int(due.size()) < keys && start + qint64(due.size()) * 1000000000LL / rate <= now) {
                const int key = due.size() % 2 == 0 ? Qt::Key_PageDown : Qt::Key_PageUp;
                QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &console;
                QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
                QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
                due.push_back(start + qint64(due.size()) * 1000000000LL / rate);
            }
            if (int(due.size()) == keys)
                tick.stop();
        });
        tick.start(1);
        while (int(taken.at.size()) < keys || console.actionQueue.busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();

        std::vector<double> latency;
        size_t j = 0;
        for (int i = 0; i < keys; ++i) {
            while (j < idleAt.size() && idleAt[j] < taken.at[size_t(i)])
                ++j;
            const qint64 served = j < idleAt.size() ? idleAt[j] : clock.nsecsElapsed();
            latency.push_back(double(served - due[size_t(i)]) / 1e6);
        }
        const double longest = *std::max_element(latency.begin(), latency.end());
        std::printf("%13d  %8.2f / %6.2f / %8.2f               %llu / %d\n", rate, percentile(latency, 0.5),
                    percentile(latency, 0.99), longest,
                    static_cast<unsigned long long>(console.actionQueue.actionsRun() - stepsBefore), keys);
        std::fflush(stdout);
        if (longest <= kAbsorbedMs)
            absorbed = rate;
        else
            break;
    }
    std::printf("keys a second absorbed without falling behind (longest press -> panel <= %.0f ms): %d\n",
                kAbsorbedMs, absorbed);
    platform::setSleeper(nullptr);
    modal::clearResponder();
    return absorbed > 0 ? 0 : 1;
}
