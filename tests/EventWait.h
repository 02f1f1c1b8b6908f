// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting in a test for something the event loop brings about.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Lets events run until `done` or the time is up; true when `done`.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
