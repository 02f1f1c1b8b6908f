// SPDX-License-Identifier: GPL-3.0-or-later
// Press to panel: the time from a console press to the panel's first paint
// after it, for the route set (リセット) and a step forward (データ送り), once
// with MIDI sounds and once without any, in turns so that a busy moment of the
// machine falls on both. The MIDI sounds are those a console may well have:
// the key click (key.mid) and the route-set sound (reset.mid) share channel
// S1, so every route set and every key after it changes the channel's file;
// the step sound (step1.mid) plays on S2 without waiting. Also printed: press
// to the sound starting (its device reaching PLAYING). Exits 1 when a median
// with sounds is more than twice the one without. Runs offscreen, the sound
// into the real-time sink without a sound card; the reset's 3 s wait is
// skipped (it comes after the first paint).
//
// usage: measure_press_to_panel
#include "windows/console/ConsoleWindow.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "app/Program.h"
#include "formats/RouteData.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundChannels.h"
#include "sound/SpeechEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using SoundChannels::Channel;

namespace {

constexpr int kRuns = 40;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes the first paint of any part of the panel window once armed.
class FirstPanelPaint : public QObject {
public:
    explicit FirstPanelPaint(QWidget* panel) : panel_(panel) { qApp->installEventFilter(this); }
    void arm()
    {
        at = -1;
        armed_ = true;
    }
    qint64 at = -1;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (armed_ && e->type() == QEvent::Paint && receiver->isWidgetType()
            && static_cast<QWidget*>(receiver)->window() == panel_) {
            at = steadyNs();
            armed_ = false;
        }
        return false;
    }

private:
    QWidget* panel_;
    bool armed_ = false;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);
    platform::setSleeper([](int) {});
    modal::setResponder([](QDialog* d) {
        std::printf("measure_press_to_panel: unexpected dialog %s\n", qPrintable(d->windowTitle()));
        d->reject();
    });
    // No speech: only the sound channels are measured.
    AnnouncementTape::setEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });

    const QDir examples(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../examples")));
    const QString sound[3] = {examples.filePath(QStringLiteral("sounds/key.mid")),
                              examples.filePath(QStringLiteral("sounds/reset.mid")),
                              examples.filePath(QStringLiteral("sounds/step1.mid"))};
    QTemporaryDir config;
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
    OptionsWindow& opt = prog.options();
    opt.routeFolder.pathEdit->setText(examples.path());
    opt.stepSoundAlwaysChoice->setChecked(true);
    opt.stepSoundOverlapChoice->setChecked(true);
    auto useSounds = [&](bool on) {
        opt.resetSound.pathEdit->setText(on ? sound[0] : QString());
        opt.routeSetSound.pathEdit->setText(on ? sound[1] : QString());
        opt.stepSound.pathEdit->setText(on ? sound[2] : QString());
        opt.onOkClicked(); // the options reach the console only at OK
    };

    qint64 requested[4] = {-1, -1, -1, -1}; // S1..S4: when the last play was asked for
    SoundChannels::setPlayObserver([&](const QString&, Channel channel, bool) {
        requested[int(channel)] = steadyNs();
    });
    // Press to PLAYING on the channel, in ms; -1 when nothing sounded.
    auto pressToSound = [&](qint64 pressed, Channel channel) {
        const int i = int(channel);
        QElapsedTimer wait;
        wait.start();
        double ms = -1;
        while (requested[i] >= 0 && (ms = SoundChannels::channelInfo(channel).msToPlaying) < 0
               && wait.elapsed() < 5000)
            QThread::usleep(100);
        return requested[i] < 0 || ms < 0 ? -1.0 : double(requested[i] - pressed) / 1e6 + ms;
    };

    FirstPanelPaint paint(&prog.panel());
    // [with sounds][route set, step]: press to first paint, and press to sound.
    std::vector<double> toPaint[2][2], toSound[2][2];
    const Channel channelOf[2] = {Channel::S1, Channel::S2};
    for (int run = 0; run < kRuns; ++run) {
        for (int withSounds : {1, 0}) {
            useSounds(withSounds);
            // The route: 系統 1, 区間 1, as the driver keys it (each key clicks on S1).
            console.keypadKeys[10]->click();
            console.keypadKeys[1]->click();
            console.keypadKeys[11]->click();
            console.keypadKeys[1]->click();
            QAbstractButton* presses[2] = {console.keypadResetButton, console.stepForwardButton};
            for (int k = 0; k < 2; ++k) {
                std::fill(std::begin(requested), std::end(requested), -1);
                paint.arm();
                const qint64 pressed = steadyNs();
                presses[k]->click();
                if (paint.at < 0) {
                    std::printf("measure_press_to_panel: the panel did not paint after the press\n");
                    return 1;
                }
                toPaint[withSounds][k].push_back(double(paint.at - pressed) / 1e6);
                const double s = pressToSound(pressed, channelOf[k]);
                if (withSounds && s < 0) {
                    std::printf("measure_press_to_panel: the sound of press %d did not start\n", k);
                    return 1;
                }
                if (withSounds)
                    toSound[1][k].push_back(s);
                QCoreApplication::processEvents();
            }
        }
    }
    SoundChannels::setPlayObserver(nullptr);
    SoundChannels::closeAll();

    const char* what[2] = {"route set (リセット)", "step (データ送り)"};
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        const double with = median(toPaint[1][k]), without = median(toPaint[0][k]);
        const double ratio = with / without;
        ok = ok && ratio <= 2.0;
        std::printf("%s press -> first panel paint over %d presses: MIDI sounds median %.2f ms (max %.2f), "
                    "no sound %.2f ms (max %.2f), ratio %.2f (target <= 2); press -> MIDI sound PLAYING "
                    "median %.2f ms (max %.2f)\n",
                    what[k], kRuns, with, *std::max_element(toPaint[1][k].begin(), toPaint[1][k].end()), without,
                    *std::max_element(toPaint[0][k].begin(), toPaint[0][k].end()), ratio, median(toSound[1][k]),
                    *std::max_element(toSound[1][k].begin(), toSound[1][k].end()));
    }
    platform::setSleeper(nullptr);
    modal::clearResponder();
    return ok ? 0 : 1;
}
