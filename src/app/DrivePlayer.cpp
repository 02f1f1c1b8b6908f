// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DrivePlayer.h"

#include "windows/console/ConsoleKeys.h"
#include "windows/console/ConsoleWindow.h"
#include "formats/FileRead.h"
#include "app/Program.h"
#include "formats/RouteData.h"
#include "formats/OptionsModel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>

namespace drive {

// Both failures share the head line; below it stands either the file error or parse's message,
// which already names the bad line.
std::variant<Drive, QString> readDriveFile(const QString& path)
{
    const QString head = QStringLiteral("運転記録を読めません: %1\n").arg(QDir::toNativeSeparators(path));
    const fileio::ReadResult read = fileio::readFile(path);
    if (!read.ok())
        return head + fileio::describe(read);
    Parsed parsed = parse(read.bytes);
    if (!parsed.drive)
        return head + parsed.error;
    return std::move(*parsed.drive);
}

Player::Player(Program& prog, Drive drive, QObject* parent) : QObject(parent), prog_(prog), drive_(std::move(drive))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Player::playDue);
    // Queued: the queue signals idle from inside the press that ran.
    connect(
        &prog_.console().actionQueue, &ActionQueue::idle, this,
        [this] {
            // The clock is started only when the prelude is over, so its validity tells the phase:
            // before that, idle means the next press of the prelude; afterwards, a look for due
            // steps.
            if (!clock_.isValid())
                advance();
            else
                playDue();
        },
        Qt::QueuedConnection);
}

bool Player::consoleIdle() const
{
    const ActionQueue& q = prog_.console().actionQueue;
    return !q.busy() && q.waiting() == 0;
}

std::deque<Control> prepareReplay(Program& prog, const Drive& drive)
{
    Options o = prog.optionsModel().options();
    const Options before = o;
    if (!drive.routeFolder.isEmpty())
        o.routeFolder = drive.routeFolder;
    if (!drive.announcementFolder.isEmpty())
        o.announcementFolder = drive.announcementFolder;
    if (!(o == before))
        prog.optionsModel().commit(o);
    // A drive is keyed on the keypad.
    ConsoleWindow& console = prog.console();
    if (console.frontPanel() != ConsoleWindow::EntryPanel::Keypad)
        console.sendPanelToBack(ConsoleWindow::EntryPanel::DigitLists);
    // Route 12, section 3 gives 系統 1 2 区間 3 リセット. The digit keys are reached by adding to Digit0,
    // so Digit0 to Digit9 must stay consecutive in Control.
    std::deque<Control> presses;
    if (!drive.route.isEmpty()) {
        presses.push_back(Control::RouteKey);
        for (QChar d : drive.route)
            presses.push_back(Control(int(Control::Digit0) + d.digitValue()));
        presses.push_back(Control::SectionKey);
        for (QChar d : QString::number(drive.section))
            presses.push_back(Control(int(Control::Digit0) + d.digitValue()));
        presses.push_back(Control::Reset);
    }
    return presses;
}

std::optional<Control> towardStop(const RouteData& route, const Drive& drive)
{
    // stopIndex counts from 0, the header's stop from 1: index 2 is stop 3, and with stop 5 wanted
    // the answer is StepForward. It gives one step at a time; the callers ask again after each
    // press.
    const int at = route.stopIndex + 1;
    if (drive.route.isEmpty() || at == drive.stop || route.routeNumber != drive.route || route.section <= 0)
        return std::nullopt;
    return at < drive.stop ? Control::StepForward : Control::StepBack;
}

void pressAction(Program& prog, Control action)
{
    ConsoleWindow& console = prog.console();
    if (QAbstractButton* control = consolekeys::pressedControl(console, action))
        console.press(control);
}

void Player::start()
{
    prelude_ = prepareReplay(prog_, drive_);
    seeking_ = !drive_.route.isEmpty();
    // The first press comes from the event loop, after start() has returned.
    QTimer::singleShot(0, this, &Player::advance);
}

// Goes through the prelude, then the steps toward the stop, and last starts the clock. It returns
// while a press is still running; the queue's idle signal then calls it again.
void Player::advance()
{
    // One press at a time, each once the one before it has run, so that none
    // is joined away as a press made while another runs would be.
    while (consoleIdle()) {
        if (!prelude_.empty()) {
            const Control action = prelude_.front();
            prelude_.pop_front();
            pressAction(prog_, action);
            continue;
        }
        if (seeking_) {
            // Toward the stop until there, or until a step moves no more (the
            // route has fewer stops, or its set failed).
            const RouteData& route = prog_.route();
            // Copied before the press, since `route` is a reference and is read again afterwards
            // to see whether the stop moved.
            const int at = route.stopIndex;
            if (const std::optional<Control> step = towardStop(route, drive_)) {
                pressAction(prog_, *step);
                if (route.stopIndex != at)
                    continue;
            }
        }
        seeking_ = false;
        // Time 0 of the drive is here, so what the prelude took does not count. playDue then
        // presses steps at 00:00.000 at once.
        clock_.start();
        playDue();
        return;
    }
}

void Player::playDue()
{
    const qint64 now = clock_.elapsed();
    // next_ moves on before the press is made, so a call of playDue from within it would not press
    // the same step twice.
    while (next_ < drive_.steps.size() && drive_.steps[next_].ms <= now)
        pressAction(prog_, drive_.steps[next_++].action);
    if (next_ < drive_.steps.size()) {
        // A wait is cut to 1 << 30 ms, about 12 days, to fit the timer's int. If it ends early,
        // playDue finds nothing due and sets the timer again.
        timer_.start(int(std::min<qint64>(drive_.steps[next_].ms - clock_.elapsed(), 1 << 30)));
        return;
    }
    // Done once the last press has run (at idle when it waited).
    if (consoleIdle() && !done_) {
        // Both the timer and the queue's idle signal lead here; done_ lets finished() out only
        // once.
        done_ = true;
        emit finished();
    }
}

void playOnceStarted(Program& prog, Drive drive)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    // Shared so that the lambda, whose captures are const, can still move the drive out.
    auto shared = std::make_shared<Drive>(std::move(drive));
    QObject::connect(poll, &QTimer::timeout, poll, [&prog, poll, shared] {
        if (!prog.devicesStarted())
            return;
        poll->deleteLater();
        auto* player = new Player(prog, std::move(*shared), QCoreApplication::instance());
        QObject::connect(player, &Player::finished, player, &QObject::deleteLater);
        player->start();
    });
    poll->start(10);
}

} // namespace drive
