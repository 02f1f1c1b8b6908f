// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by measure_startup and its floor: prints "shown" once every window
// given has been exposed, right after the painting of the last exposure and
// before whatever that exposure queued behind it.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

class ExposureWatch : public QObject {
public:
    explicit ExposureWatch(std::initializer_list<QWidget*> windows)
    {
        // On the application, installed last: it sees an exposure before any
        // filter the program installed, so its report is queued first.
        QCoreApplication::instance()->installEventFilter(this);
        for (QWidget* w : windows) {
            QWindow* handle = w->windowHandle();
            if (!handle || !handle->isExposed())
                waiting_.push_back(handle);
        }
        if (waiting_.empty())
            reportSoon();
    }
    bool reported = false;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (e->type() != QEvent::Expose)
            return false;
        auto it = std::find(waiting_.begin(), waiting_.end(), receiver);
        if (it != waiting_.end() && *it && (*it)->isExposed()) {
            waiting_.erase(it);
            if (waiting_.empty())
                reportSoon();
        }
        return false;
    }

private:
    void reportSoon()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::puts("shown");
                std::fflush(stdout);
                reported = true;
            },
            Qt::QueuedConnection);
    }
    std::vector<QWindow*> waiting_;
};
