// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scroll of a long stop name as a pure state machine over time, with no
// widget and no timer inside, so that it can be driven by a frame timer in the
// control and by a fake clock in the tests.
//
// A scroll runs in virtual steps of a fixed period (125 µs, 8,000 a second);
// each step moves the strip up by speed / 200 pixels. The position is a
// function of the time elapsed, not of how often advance() is called, so a late
// frame catches up instead of slowing the name down.
//
//   pause    the strip lies below the opening (top = window height) for the
//            pause (ms) in force when the pause began;
//   moving   pos starts at the window height; every step pos -= speed / 200;
//            when pos + strip height <= -window height the pass is over: the
//            strip goes back below the opening and the next pause begins.
//
// Before the first pass only, a speed of 0 is raised to 1 (the caller writes it
// back to its property). A speed set to 0 later halts the strip where it is; a
// negative one moves it downwards and no pass ends.
#include <QtGlobal>

class StripScroll {
public:
    static constexpr qint64 kStepNs = 125'000; // 8,000 steps a second

    enum class Phase { Stopped, Pausing, Moving };

    // Starts a scroll at `now` (nanoseconds) with the pause before its first
    // pass; whatever ran before is forgotten. A negative wait counts as 0.
    void start(qint64 now, qint32 waitMs);
    void stop();

    bool running() const { return phase_ != Phase::Stopped; }
    Phase phase() const { return phase_; }
    // When the current pause ends (nanoseconds); meaningful while pausing.
    qint64 pauseEnd() const { return pauseEnd_; }
    // The strip's top after the last advance: the window height while pausing,
    // the moving position otherwise, 0 when stopped.
    double top() const { return top_; }

    // Runs every step due by `now` and returns the strip's top. `speed` is the
    // speed in force for these steps (a change since the last call applies from
    // the next step on); it is set to 1 in place when the first pass starts with
    // 0. `waitMs` is the pause for a pass that ends during this call. A `now`
    // earlier than a time already run is treated as that time.
    double advance(qint64 now, int& speed, qint32 waitMs, int windowHeight, int stripHeight);

private:
    void beginPause(qint64 at, qint32 waitMs, int windowHeight);

    Phase phase_ = Phase::Stopped;
    bool firstPass_ = true;
    qint64 pauseEnd_ = 0;  // Pausing: when the pass starts
    qint64 passStart_ = 0; // Moving: time of step 0; step k falls at passStart_ + k × kStepNs
    qint64 stepsDone_ = 0; // Moving: steps of this pass already run
    qint64 baseStep_ = 0;  // Moving: the step at which basePos_ held and the speed last changed
    double basePos_ = 0;
    int speed_ = 0;        // Moving: the speed of the steps after baseStep_
    double top_ = 0;
};
