// SPDX-License-Identifier: GPL-3.0-or-later
// What a scrolling stop name costs on the panel at ×4, against a floor that
// draws the same strip at ×4 and nothing else: a window of the strip's
// enlarged size that repaints at the same frames as the control (its frame
// timer, and its rule of which moves change the board), the opening's
// background and the name's visible rows enlarged by the painter. A
// 20-character name scrolls offscreen with no pause at the console's slowest
// speed (1) and its fastest (2000), on the panel and on the floor in turn,
// ten half-second rounds each, every round from where the name's top has
// risen to the top of the opening; for each speed the process CPU time over
// the wall time is printed for both, and their ratio. Exits 1 when a ratio is
// over 1.5, or when a window never repainted.
#include "controls/StopNameStrip.h"
#include "app/Program.h"
#include "app/QuietOffscreen.h"
#include "windows/panel/PanelWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kZoom = 4;
// Rounds of the panel and the floor in turn, so that a change in the machine's
// load in the meantime (other programs, the CPU's clock) falls on both alike.
constexpr int kRounds = 10;
constexpr int kRoundMs = 500;
constexpr double kLimitRatio = 1.5;
const QString kName = QStringLiteral("国立大学附属病院前中央通り経由市民会館行");

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Spent {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int repaints = 0;
    double percent() const { return 100.0 * cpuSeconds / wallSeconds; }
};

// Counts the repaints of a window: each starts with an update request.
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::UpdateRequest;
        return false;
    }
};

// The clock of both scrolls: the monotonic clock, set forward at the start of
// each round to where the name's top has risen to the top of the opening.
QElapsedTimer g_clock;
qint64 g_ahead = 0;
qint64 scrollClock()
{
    return g_clock.nsecsElapsed() + g_ahead;
}

// One round: the name scrolling on `strip` at `speed` with no pause, whose
// board the window `shown` draws, for kRoundMs, from where it fills the
// opening; what it cost is added to `spent`.
void scrollRound(QApplication& app, StopNameStrip& strip, QWidget* shown, int speed, Spent& spent)
{
    strip.setScrollSpeed(std::int16_t(speed));
    strip.setScrollPauseMs(0);
    strip.setStopName(kName); // drawing the name is not the scroll: before the clock starts
    // The pass starts below the opening and moves speed / 200 px a step.
    g_ahead += qint64(strip.windowSize().height()) * 200 / speed * StripScroll::kStepNs;
    app.processEvents();
    RepaintCounter repaints(shown);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // A loop of its own: the application's quit would close the windows, and the console asks first.
    QEventLoop loop;
    QTimer::singleShot(kRoundMs, &loop, &QEventLoop::quit);
    loop.exec();
    spent.cpuSeconds += processCpuSeconds() - cpuBefore;
    spent.wallSeconds += double(wall.nsecsElapsed()) / 1e9;
    spent.repaints += repaints.count;
    strip.setStopName(QString());
    app.processEvents();
}

// The floor: a control that is never shown scrolls the name, and this window
// draws its strip enlarged.
class FloorStrip : public QWidget {
public:
    explicit FloorStrip(const StopNameStrip& look)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        source_.loadProperties(StopNameStrip::SavedProperties{look.backColor(), look.dotColor(), 1, 0, 2,
                                                              look.appearance(), look.fontMode(), look.fontBold()});
        source_.setAppearance(look.appearance());
        setFixedSize(source_.size() * kZoom);
        // After each of the control's frames: repaint when the board changes, as the control does.
        connect(source_.findChild<QTimer*>(QStringLiteral("scrollTimer")), &QTimer::timeout, this, [this] {
            const int top = source_.stripTopPixel();
            if (top != shownTop_ && (showsName(shownTop_) || showsName(top)))
                update();
            shownTop_ = top;
        });
    }
    StopNameStrip& source() { return source_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.scale(kZoom, kZoom);
        const QRect window(QPoint(0, 0), source_.windowSize());
        p.fillRect(window, oleToColor(source_.backColor()));
        p.setClipRect(window);
        p.drawImage(0, source_.stripTopPixel(), source_.strip());
    }

private:
    bool showsName(int top) const { return top < source_.windowSize().height() && top + source_.strip().height() > 0; }

    StopNameStrip source_;
    int shownTop_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    platform::quietOffscreenNotices();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);

    QTemporaryDir config;
    Program prog;
    prog.configDir = config.path(); // no settings file: the defaults
    prog.build();
    PanelWindow& panel = prog.panel();
    panel.show();
    panel.setZoom(kZoom);
    app.processEvents();

    FloorStrip floor(*panel.stopNameStrip);
    floor.show();
    app.processEvents();
    g_clock.start();
    panel.stopNameStrip->setClock(scrollClock);
    floor.source().setClock(scrollClock);

    bool ok = true;
    for (int speed : {1, 2000}) {
        Spent zoomed, bare;
        for (int round = 0; round < kRounds; ++round) {
            scrollRound(app, *panel.stopNameStrip, &panel, speed, zoomed);
            scrollRound(app, floor.source(), &floor, speed, bare);
        }
        const double ratio = zoomed.percent() / bare.percent();
        std::printf("speed %4d: panel at ×%d %.2f%% of one core (%d repaints), floor (the strip "
                    "alone at ×%d) %.2f%% (%d), ratio %.2f (target ≤ %.1f)\n",
                    speed, kZoom, zoomed.percent(), zoomed.repaints, kZoom, bare.percent(), bare.repaints, ratio,
                    kLimitRatio);
        // A name that never moved would make the figures meaningless.
        ok = ok && zoomed.repaints > 0 && bare.repaints > 0 && ratio <= kLimitRatio;
    }
    return ok ? 0 : 1;
}
