// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/StripScroll.h"

#include <algorithm>
#include <cmath>

void StripScroll::start(qint64 now, qint32 waitMs)
{
    firstPass_ = true;
    beginPause(now, waitMs, 0);
    top_ = 0; // set from the window height by the first advance
}

void StripScroll::stop()
{
    phase_ = Phase::Stopped;
    top_ = 0;
}

void StripScroll::beginPause(qint64 at, qint32 waitMs, int windowHeight)
{
    phase_ = Phase::Pausing;
    pauseEnd_ = at + qint64(std::max<qint32>(waitMs, 0)) * 1'000'000;
    top_ = windowHeight;
}

double StripScroll::advance(qint64 now, int& speed, qint32 waitMs, int windowHeight, int stripHeight)
{
    // Each round either returns or moves to a later point in time, so the loop
    // ends: a pass lasts at least one step.
    for (;;) {
        switch (phase_) {
        case Phase::Stopped: top_ = 0; return top_;

        case Phase::Pausing:
            if (now < pauseEnd_) {
                top_ = windowHeight;
                return top_;
            }
            if (firstPass_ && speed == 0)
                speed = 1;
            firstPass_ = false;
            phase_ = Phase::Moving;
            passStart_ = pauseEnd_;
            stepsDone_ = 0;
            baseStep_ = 0;
            basePos_ = windowHeight;
            speed_ = speed;
            top_ = windowHeight;
            break;

        case Phase::Moving: {
            const qint64 due = std::max(stepsDone_, (now - passStart_) / kStepNs);
            const auto posAt = [this](qint64 k) { return basePos_ - double(k - baseStep_) * (speed_ / 200.0); };
            if (speed != speed_) {
                // The steps run so far kept the old speed; the new one counts from here.
                basePos_ = posAt(stepsDone_);
                baseStep_ = stepsDone_;
                speed_ = speed;
            }
            if (speed_ > 0) {
                // The pass ends at the first step k with pos(k) + strip height <= -window height.
                const double limit = -double(windowHeight) - double(stripHeight);
                const auto over = [&](qint64 k) { return posAt(k) <= limit; };
                const double need = (basePos_ - limit) / (speed_ / 200.0);
                if (need <= double(due - baseStep_) + 1.0) {
                    qint64 k = baseStep_ + qint64(std::ceil(std::max(need, 0.0)));
                    k = std::max(k, stepsDone_ + 1);
                    while (k > stepsDone_ + 1 && over(k - 1))
                        --k;
                    while (!over(k))
                        ++k;
                    if (k <= due) {
                        beginPause(passStart_ + k * kStepNs, waitMs, windowHeight);
                        break;
                    }
                }
            }
            stepsDone_ = due;
            top_ = posAt(due);
            return top_;
        }
        }
    }
}
