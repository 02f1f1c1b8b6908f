// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StartupPreload.h"

#include <QFontDatabase>
#include <QImageReader>
#include <condition_variable>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

// Never destroyed: an exit() from inside the start-up (--help) leaves the
// thread running, and it must still find its state.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool readingFonts = false; // started, fontconfig not yet read
    bool qtReady = false;      // the QApplication is up: go on with Qt's part
    bool leaving = false;      // no Qt part after all
    std::thread thread;
};

State& state()
{
    static State* s = new State;
    return *s;
}

void preload()
{
    State& s = state();
    FcInit();
    {
        std::unique_lock lock(s.mutex);
        s.readingFonts = false;
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return s.qtReady || s.leaving; });
        if (!s.qtReady)
            return;
    }
    QFontDatabase::families();
    QImageReader::supportedImageFormats();
}

} // namespace

StartupPreload::StartupPreload()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.readingFonts = true;
    s.qtReady = s.leaving = false;
    s.thread = std::thread(preload);
    // On any processor but the one the GUI thread is on: a new thread often
    // waits there behind the GUI thread for several milliseconds before the
    // scheduler moves it, and the two would take turns instead of running at once.
    cpu_set_t others;
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof others, &others) == 0 && CPU_ISSET(here, &others)
        && CPU_COUNT(&others) > 1) {
        CPU_CLR(here, &others);
        pthread_setaffinity_np(s.thread.native_handle(), sizeof others, &others);
    }
}

StartupPreload::~StartupPreload()
{
    join();
}

void StartupPreload::join()
{
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.leaving = true;
        s.changed.notify_all();
    }
    if (s.thread.joinable())
        s.thread.join();
}

StartupPreload::QtPart::QtPart(StartupPreload& preload) : preload_(preload)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.qtReady = true;
    s.changed.notify_all();
}

StartupPreload::QtPart::~QtPart()
{
    preload_.join();
}

void StartupPreload::waitUntilFontsConfigured()
{
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return !s.readingFonts; });
}
