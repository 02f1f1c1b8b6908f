// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive replayed live in the windows: each action pressed at its time
// through the console's own press path, as its key presses it, so its limits,
// its sounds and the joining of presses made while another action runs are
// the key's. A drive that names a route first sets it on the keypad and steps
// to its stop; its clock starts once that is done.
#include "app/DriveFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <optional>
#include <variant>

class Program;
struct RouteData;

namespace drive {

// The drive in a file, or why it cannot be read ("運転記録を読めません: …").
std::variant<Drive, QString> readDriveFile(const QString& path);

// What every replay does before its clock starts: the header's folders become
// the options in force and the keypad comes in front; returned are the
// presses that set the header's route (none without one).
std::deque<Control> prepareReplay(Program& prog, const Drive& drive);
// Then, once those have run: the step toward the header's stop, or none once
// there, or when the route set did not give the drive's route.
std::optional<Control> towardStop(const RouteData& route, const Drive& drive);
// Presses `action` through the console's own press path, as its key does.
void pressAction(Program& prog, Control action);

class Player : public QObject {
    Q_OBJECT
public:
    Player(Program& prog, Drive drive, QObject* parent = nullptr);

    // The header's folders become the options in force, then the route, then the clock.
    void start();
    bool done() const { return done_; }

signals:
    // The last action has been pressed and has run.
    void finished();

private:
    // The route of the header, then the clock.
    void advance();
    void playDue();
    bool consoleIdle() const;

    Program& prog_;
    Drive drive_;
    std::deque<Control> prelude_;
    bool seeking_ = false;
    size_t next_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
    bool done_ = false;
};

// --play: once the program has started, plays the drive.
void playOnceStarted(Program& prog, Drive drive);

} // namespace drive
