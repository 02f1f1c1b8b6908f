// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work of the start-up that a second thread does while the windows are built.
//
// Before the first caption can be measured, fontconfig reads its whole
// configuration and font cache, and Qt lists every installed face; the first
// picture read makes Qt open every image plug-in to ask whether it reads the
// file (Fusion's group-box frame is such a picture). Together some 10 ms on
// Debian, all of it on the GUI thread before either window could show. The
// thread starts at the top of main(): fontconfig first, which needs nothing of
// Qt; once the QApplication is up, Qt's face list and the image plug-ins, both
// under Qt's own locks, so a GUI-thread query that comes meanwhile waits there.
//
// fontconfig's first read is not shared: two threads that start it both do it
// whole. So whatever measures text first (the caption fitting) waits until the
// thread has read it.
class StartupPreload {
public:
    // Starts reading fontconfig's configuration at once. One at a time.
    StartupPreload();
    // Joins the thread.
    ~StartupPreload();
    StartupPreload(const StartupPreload&) = delete;
    StartupPreload& operator=(const StartupPreload&) = delete;

    // The Qt part of the work, from the QApplication's construction to the
    // guard's end: its destructor joins the thread, so it must be declared
    // after the QApplication (it ends first).
    class QtPart {
    public:
        explicit QtPart(StartupPreload& preload);
        ~QtPart();
        QtPart(const QtPart&) = delete;
        QtPart& operator=(const QtPart&) = delete;

    private:
        StartupPreload& preload_;
    };

    // Blocks until fontconfig's configuration is read, when a preload runs;
    // returns at once otherwise.
    static void waitUntilFontsConfigured();

private:
    void join();
};
