// SPDX-License-Identifier: GPL-3.0-or-later
// Bursts of keys through the console's own shortcuts, as a held key, a stream
// deck or another program sends them: the program survives every burst, no
// handler runs inside another, the panel ends showing one stop whole (or
// nothing, once the display is cleared), and after a sound played to its end
// only the presses of that moment are left to run.
//
// A burst that piles handlers on one another overflows the stack and kills
// the process, so each case runs the test program again for itself alone,
// and the case here reads the child's end.
#include "EventWait.h"
#include "TestSupport.h"

#include "controls/SegmentDigit.h"
#include "controls/StopNameStrip.h"
#include "windows/console/ConsoleWindow.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SoundChannels.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using SoundChannels::Channel;

namespace {
constexpr char kChildVariable[] = "TABRINO_KEY_FLOOD_CASE";

// Stop k: a name of its own (two kanji and 前, drawn apart from every other),
// ticket number k, column i = 100 k + i (k up to 300 keeps within 16 bits).
QString stopName(int k)
{
    static const QString kanji = QStringLiteral("東西南北中本新大小上下山川田村森林石松竹");
    const int at = (k - 1) % (20 * 20);
    return QString(kanji[at / 20]) + kanji[at % 20] + QStringLiteral("前");
}

QByteArray routeFile(int stops)
{
    std::vector<hy3::Record> r;
    for (int k = 1; k <= stops; ++k) {
        std::array<std::int16_t, hy3::kColumns> columns{};
        for (int i = 0; i < 24; ++i)
            columns[size_t(i)] = std::int16_t(100 * k + i + 1);
        r.push_back(*hy3::makeRecord(stopName(k), std::int16_t(k), columns));
    }
    return hy3::write(r);
}

// Watches every shortcut the application delivers: how many keys have been
// taken, and how deep the stack stood at each step's click.
class ShortcutCount : public QObject {
public:
    ShortcutCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShortcutCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int taken = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Shortcut)
            ++taken;
        return false;
    }
};
} // namespace

class KeyFloodTest : public ProgramTest {
protected:
    static constexpr int kStops = 300;

    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!qEnvironmentVariableIsSet(kChildVariable))
            return;
        ASSERT_TRUE(dir.isValid());
        startAndWaitForDevices();
        c = &prog->console();
        f = &prog->panel();
        o = &prog->options();
        o->routeFolder.pathEdit->setText(dir.path());
        o->onOkClicked();
        QFile out(dir.filePath(QStringLiteral("1.hy3")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(routeFile(kStops));
        out.close();
        QApplication::setActiveWindow(c);
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(c->stepForwardButton),
                                   static_cast<QAbstractButton*>(c->stepBackButton)}) {
            QObject::connect(b, &QAbstractButton::clicked, [this, b] {
                // A step's click at a deeper stack than the first: one handler inside another.
                const char here = 0;
                const auto at = reinterpret_cast<std::uintptr_t>(&here);
                if (stackTop == 0)
                    stackTop = at;
                deepest = std::max(deepest, stackTop > at ? stackTop - at : 0);
                (b == c->stepForwardButton ? forwardClicks : backClicks) += 1;
            });
        }
    }

    // Runs this very case in a child process, where a burst that overflows the
    // stack kills only the child; true when this is the child and should go on.
    bool inChild()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            return true;
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QString::fromLatin1(t->test_suite_name()) + u'.' + QString::fromLatin1(t->name());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), name);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
        EXPECT_TRUE(child.waitForStarted());
        child.waitForFinished(-1);
        const QByteArray said = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the burst killed the program:\n" << said.right(6000).constData();
        EXPECT_EQ(child.exitCode(), 0) << said.right(6000).constData();
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.right(6000).constData();
        return false;
    }

    // Keys as the window system delivers them to the active console: a press
    // and a release to its focus widget, through the shortcuts as a typed key.
    void post(int key)
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : c;
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        ++posted;
    }
    void postSteps(int pairs)
    {
        for (int i = 0; i < pairs; ++i) {
            post(Qt::Key_PageDown);
            post(Qt::Key_PageUp);
        }
    }
    // Until every key posted has been taken by its shortcut and the event loop
    // is back here, where no handler runs.
    void waitForKeys()
    {
        ASSERT_TRUE(waitFor([&] { return shortcuts.taken >= posted; }, 120000))
            << shortcuts.taken << " of " << posted << " keys taken";
        QCoreApplication::processEvents();
    }

    void setRoute(int section)
    {
        c->keypadKeys[ConsoleWindow::kSectionKey]->click();
        for (QChar d : QString::number(section))
            c->keypadKeys[size_t(d.digitValue())]->click();
        c->keypadKeys[ConsoleWindow::kRouteKey]->click();
        c->keypadKeys[1]->click();
        c->keypadResetButton->click();
        ASSERT_EQ(prog->route().stopIndex, section - 1);
    }

    DigitValue cell(int i) const { return f->fareCells[size_t(i)]->value(); }
    bool stripShows(const QString& name) const
    {
        return stripShowsAlone(*f->stopNameStrip, name);
    }
    // The panel shows stop k whole: its fares from the section up, the
    // reset's 0 below it (no 8888 left of a reset), its name on the strip.
    void expectShowsStop(int k, int section)
    {
        std::string others;
        for (int i = 1; i <= 24; ++i)
            if (!(cell(i) == DigitValue(i < section ? 0 : 100 * k + i)))
                others += " " + std::to_string(i);
        EXPECT_EQ(others, "") << "cells that do not show stop " << k;
        EXPECT_TRUE(stripShows(stopName(k))) << "the strip does not name stop " << k;
    }
    // The current stop is shown whole, where the steps taken from `start`
    // lead, and no handler ran inside another.
    void expectOneStopWhole(int start, int section)
    {
        const int k = prog->route().stopIndex + 1;
        EXPECT_EQ(k, start + forwardClicks - backClicks)
            << forwardClicks << " steps forward and " << backClicks << " back from stop " << start;
        expectShowsStop(k, section);
        expectNoHandlerInsideAnother();
    }
    void expectBlankPanel()
    {
        EXPECT_TRUE(c->clearDisplayButton->isChecked());
        std::string lit;
        for (int i = 1; i <= 24; ++i)
            if (!(cell(i) == DigitValue(QString())))
                lit += " " + std::to_string(i);
        EXPECT_EQ(lit, "") << "cells that show something on the cleared panel";
        EXPECT_TRUE(stripShows(QString())) << "a name stands on the cleared panel";
        expectNoHandlerInsideAnother();
    }
    void expectNoHandlerInsideAnother()
    {
        // One step inside another's yield lies a few kilobytes deeper; a whole
        // pile of them, megabytes.
        EXPECT_LT(deepest, std::uintptr_t(64 * 1024)) << "steps ran inside one another";
    }
    // During the reset's three seconds, run `burst`.
    void duringTheReset(std::function<void()> burst)
    {
        platform::setSleeper([this, burst = std::move(burst), done = false](int ms) mutable {
            slept.push_back(ms);
            if (ms == 3000 && !done) {
                done = true;
                burst();
            }
        });
    }

    QTemporaryDir dir;
    ConsoleWindow* c = nullptr;
    PanelWindow* f = nullptr;
    OptionsWindow* o = nullptr;
    ShortcutCount shortcuts;
    int posted = 0;
    int forwardClicks = 0, backClicks = 0;
    std::uintptr_t stackTop = 0, deepest = 0;
};

// 5,000 × (PageDown, PageUp) at once after a route set, 2,500 during a route
// set's three seconds, alone or with リセット among them.
TEST_F(KeyFloodTest, ABurstOfStepsEndsOnOneStopWhole)
{
    if (!inChild())
        return;
    struct Row {
        const char* what;
        int pairs;
        bool duringReset;
        bool withResets;
    };
    const Row rows[] = {
        {"after the route set", 5000, false, false},
        {"during the reset", 2500, true, false},
        {"during the reset, with resets among the steps", 2500, true, true},
    };
    constexpr int kSection = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setRoute(kSection);
        forwardClicks = backClicks = 0;
        int resets = 0;
        const auto counter = QObject::connect(c->keypadResetButton, &QAbstractButton::clicked, [&] { ++resets; });
        auto burst = [&] {
            for (int i = 0; i < row.pairs; ++i) {
                postSteps(1);
                if (row.withResets && i % 100 == 0)
                    post(Qt::Key_Return);
            }
        };
        if (row.duringReset) {
            duringTheReset(burst);
            c->keypadResetButton->click();
        } else {
            burst();
        }
        waitForKeys();
        QObject::disconnect(counter);
        platform::setSleeper([this](int ms) { slept.push_back(ms); });
        if (row.withResets) {
            // A reset starts again from the section's stop, so only the panel is checked.
            EXPECT_GE(resets, 2) << "the resets in the burst set the route again";
            expectShowsStop(prog->route().stopIndex + 1, kSection);
            expectNoHandlerInsideAnother();
        } else {
            EXPECT_GT(forwardClicks, 0) << "the burst never stepped";
            EXPECT_GT(backClicks, 0) << "the burst never stepped back";
            expectOneStopWhole(kSection, kSection);
        }
    }
}

// 表示消去 in the middle of a burst of steps and route sets, during a reset:
// the panel ends dark, with the button pressed in, whatever came after it.
TEST_F(KeyFloodTest, ClearingTheDisplayDuringABurstEndsDark)
{
    if (!inChild())
        return;
    setRoute(2);
    // Route sets before the clear and after it: one begun before it must not
    // light the cleared panel again.
    auto stepsAndResets = [&] {
        for (int i = 0; i < 1000; ++i) {
            postSteps(1);
            if (i % 100 == 99)
                post(Qt::Key_Return);
        }
    };
    duringTheReset([&] {
        stepsAndResets();
        post(Qt::Key_Delete);
        stepsAndResets();
    });
    c->keypadResetButton->click();
    waitForKeys();
    expectBlankPanel();
    // Nothing after the clear stepped: restored, it shows the stop the steps
    // before it led to (below the section blank now, as after any restore).
    c->clearDisplayButton->click();
    const int k = prog->route().stopIndex + 1;
    EXPECT_EQ(k, 2 + forwardClicks - backClicks);
    EXPECT_TRUE(stripShows(stopName(k)));
    for (int i = 2; i <= 24; ++i)
        EXPECT_TRUE(cell(i) == DigitValue(100 * k + i)) << "cell " << i;
}

// With the step sound played to its end, keys pressed meanwhile wait for it;
// once the keys stop, what is left runs within one step or two, however many
// keys came: a stream deck's burst at once, or a key held down that repeats
// faster than the sound lasts.
TEST_F(KeyFloodTest, AfterTheKeysStopAtMostTheStepsOfThatMomentRun)
{
    if (!inChild())
        return;
    o->stepSoundAlwaysChoice->setChecked(true);
    o->stepSound.pathEdit->setText(QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/key.wav"));
    o->stepSoundWaitChoice->setChecked(true);
    o->onOkClicked();
    struct Row {
        const char* what;
        int atOnce;      // keys posted before the first step
        int duringEach;  // keys that arrive while each of the first sounds plays
        int soundsHeld;  // how many sounds the key is held through
    };
    const Row rows[] = {{"200 keys at once", 200, 0, 0}, {"10 keys during each of 20 sounds", 1, 10, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setRoute(2);
        forwardClicks = backClicks = 0;
        bool released = row.soundsHeld == 0;
        int plays = 0, playsAfterTheKeys = 0;
        SoundChannels::setPlayObserver([&](const QString&, Channel channel, bool wait) {
            if (channel != Channel::S2)
                return;
            EXPECT_TRUE(wait) << "the step sound is played to its end";
            ++plays;
            if (released) {
                ++playsAfterTheKeys;
                return;
            }
            // Pressed while this sound plays: the keys reach the program in the middle of it.
            for (int i = 0; i < row.duringEach; ++i)
                post(Qt::Key_PageDown);
            released = plays == row.soundsHeld;
        });
        for (int i = 0; i < row.atOnce; ++i)
            post(Qt::Key_PageDown);
        waitForKeys();
        SoundChannels::setPlayObserver(nullptr);
        EXPECT_GE(plays, 2) << "the keys stepped";
        EXPECT_EQ(plays, forwardClicks) << "each step played its sound";
        EXPECT_LE(playsAfterTheKeys, 2) << "steps went on long after the last key";
        expectOneStopWhole(2, 2);
    }
}

// Toggles and the backlight pressed while a route set runs, by key and by
// mouse alike: each ends as the last press asked, and the panel agrees with
// the buttons.
TEST_F(KeyFloodTest, TogglesPressedDuringAnActionEndAsTheLastPressAsked)
{
    if (!inChild())
        return;
    auto click = [](QAbstractButton* b) {
        const QPointF at = QRectF(b->rect()).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QCoreApplication::postEvent(b, new QMouseEvent(t, at, b->mapToGlobal(at), Qt::LeftButton, held,
                                                           Qt::NoModifier));
        }
    };
    struct Row {
        const char* what;
        std::function<void()> presses;
        bool cleared, lateNight;
        int stop;
        Backlight light;
    };
    const std::vector<Row> rows = {
        {"表示消去 three times", [&] { for (int i = 0; i < 3; ++i) post(Qt::Key_Delete); }, true, false, 2,
         Backlight::Off},
        {"表示消去 twice, then a step", [&] { post(Qt::Key_Delete); post(Qt::Key_Delete); post(Qt::Key_PageDown); },
         false, false, 3, Backlight::Off},
        {"深夜料金 three times, then a step",
         [&] { for (int i = 0; i < 3; ++i) post(Qt::Key_F12); post(Qt::Key_PageDown); }, false, true, 3,
         Backlight::Off},
        {"表示消去 clicked twice, pressed once, a step after it",
         [&] { click(c->clearDisplayButton); click(c->clearDisplayButton); post(Qt::Key_Delete);
               post(Qt::Key_PageDown); },
         true, false, 2, Backlight::Off},
        {"ON1, ON2, OFF by key, ON2 clicked",
         [&] { post(Qt::Key_F10); post(Qt::Key_F11); post(Qt::Key_F9); click(c->backlightButtons[2]); }, false,
         false, 2, Backlight::On2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (c->clearDisplayButton->isChecked())
            c->clearDisplayButton->click();
        c->lateNightFareCheck->setChecked(false);
        c->backlightButtons[0]->click();
        setRoute(2);
        forwardClicks = backClicks = 0;
        bool clicksDone = false;
        duringTheReset([&] {
            row.presses();
            // Delivered after every event posted before it, the clicks among them.
            QMetaObject::invokeMethod(qApp, [&] { clicksDone = true; }, Qt::QueuedConnection);
        });
        c->keypadResetButton->click();
        waitForKeys();
        ASSERT_TRUE(waitFor([&] { return clicksDone; }, 120000));
        EXPECT_EQ(c->clearDisplayButton->isChecked(), row.cleared);
        EXPECT_EQ(c->lateNightFareCheck->isChecked(), row.lateNight);
        EXPECT_EQ(int(c->backlight()), int(row.light));
        EXPECT_EQ(prog->route().stopIndex + 1, row.stop);
        if (row.cleared) {
            expectBlankPanel();
            continue;
        }
        const int k = row.stop;
        std::string others;
        for (int i = 1; i <= 24; ++i) {
            const int fare = i < 2 ? 0 : (row.lateNight ? 2 : 1) * (100 * k + i);
            if (!(cell(i) == DigitValue(fare)))
                others += " " + std::to_string(i);
        }
        EXPECT_EQ(others, "") << "cells that do not show stop " << k;
        EXPECT_TRUE(stripShows(stopName(k)));
    }
}
