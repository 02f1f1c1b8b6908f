// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DriveRecorder.h"

#include "windows/console/ConsoleKeys.h"
#include "windows/console/ConsoleWindow.h"
#include "formats/FileWrite.h"
#include "platform/MessageBox.h"
#include "app/Program.h"
#include "formats/RouteData.h"
#include "formats/OptionsModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMenu>
#include <QStandardPaths>

namespace drive {

namespace {
// The object name by which recordingEntry finds the entry again.
const QString kEntryName = QStringLiteral("actRecordDrive");
const QString kStartCaption = QStringLiteral("運転記録を開始");
const QString kStopCaption = QStringLiteral("運転記録を停止");
} // namespace

Recorder::Recorder(Program& prog, QObject* parent) : QObject(parent), prog_(prog)
{
    // Quitting keeps what was recorded.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (recording())
            stop();
    });
}

Recorder::~Recorder()
{
    // Done here while the members that note() uses still exist; ~QObject would cut the connections
    // only after they are gone.
    for (const QMetaObject::Connection& c : watched_)
        disconnect(c);
}

// A start during a recording drops the drive so far without writing it. The old connections go
// first, as with two of them each click would be noted twice.
void Recorder::start()
{
    for (const QMetaObject::Connection& c : watched_)
        disconnect(c);
    watched_.clear();
    drive_ = Drive{};
    const Options& o = prog_.optionsModel().options();
    drive_.routeFolder = o.routeFolder;
    drive_.announcementFolder = o.announcementFolder;
    const RouteData& route = prog_.route();
    // Without a set route the header leaves out all three route lines, and a replay sets none.
    if (route.section > 0 && !route.routeNumber.isEmpty()) {
        drive_.route = route.routeNumber;
        drive_.section = route.section;
        // stopIndex counts from 0, the file from 1.
        drive_.stop = route.stopIndex + 1;
    }
    // Noted at the click, before the action runs: a replay presses each
    // control when it was pressed, not when its action (the reset's three
    // seconds, a sound played to its end) was over.
    ConsoleWindow& console = prog_.console();
    QHash<QAbstractButton*, Control> recorded;
    // Walks the enum from Digit0 to LateNightFare, so a control placed outside that range is not
    // recorded. Those without a name in kNames are passed over: write would have no word for them
    // that parse could read.
    for (int c = int(Control::Digit0); c <= int(Control::LateNightFare); ++c) {
        const Control control = Control(c);
        if (!actionName(control).isEmpty())
            recorded.insert(consolekeys::button(console, control), control);
    }
    // The digit lists' リセット is the same action: Enter presses whichever is in front.
    recorded.insert(console.listResetButton, Control::Reset);
    // The map is copied into the lambda, as the local one ends with start(). Clicks on buttons
    // that are not in it are passed over.
    watched_.push_back(connect(&console, &ConsoleWindow::controlClicked, this, [this, recorded](QAbstractButton* b) {
        const auto at = recorded.constFind(b);
        if (at != recorded.cend())
            note(*at);
    }));
    startedAt_ = QDateTime::currentDateTime();
    // From here recording() is true: the timer's validity is the whole of that state.
    timer_.start();
    emit recordingChanged(true);
}

void Recorder::note(Control action)
{
    // The timer runs only forward, so the steps stand in the order of time that parse demands.
    if (recording())
        drive_.steps.push_back({timer_.elapsed(), action});
}

QString Recorder::fileName(const QDateTime& at, int n)
{
    return fileio::datedFileName(QStringLiteral("tabrino-drive"), QStringLiteral(".txt"), at, n);
}

QString Recorder::stop(const QString& folder)
{
    if (!recording())
        return QString();
    for (const QMetaObject::Connection& c : watched_)
        disconnect(c);
    watched_.clear();
    // Makes recording() false, so a second stop() returns at once and writes nothing.
    timer_.invalidate();
    // Sent before the write, so the menu is back at its start caption even when saving fails.
    emit recordingChanged(false);

    const QString into = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) : folder;
    // The name bears the time the recording began, not the time it stopped.
    const fileio::DatedWrite saved =
        fileio::writeDated(into, [at = startedAt_](int n) { return fileName(at, n); }, write(drive_));
    if (saved.ok)
        return saved.path;
    QString text = QStringLiteral("運転記録を保存できませんでした。\n\n保存先：%1").arg(QDir::toNativeSeparators(saved.path));
    if (!saved.error.isEmpty())
        text += QStringLiteral("\n内容：%1").arg(saved.error);
    msgbox::show(text, msgbox::Exclamation);
    return QString();
}

QAction* addRecordingEntry(QMenu* menu, Program& prog, QWidget* panelWindow)
{
    auto* recorder = new Recorder(prog, panelWindow);
    QAction* entry = menu->addAction(kStartCaption);
    entry->setObjectName(kEntryName);
    entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    entry->setShortcutContext(Qt::WindowShortcut);
    panelWindow->addAction(entry); // the key works while the panel is the active window, menu closed
    QObject::connect(entry, &QAction::triggered, recorder, [recorder] {
        if (recorder->recording())
            recorder->stop();
        else
            recorder->start();
    });
    // The caption follows the recorder's signal, not the click, so it is right however the
    // recording was started or stopped.
    QObject::connect(recorder, &Recorder::recordingChanged, entry,
                     [entry](bool on) { entry->setText(on ? kStopCaption : kStartCaption); });
    return entry;
}

QAction* recordingEntry(QWidget* panelWindow)
{
    return panelWindow->findChild<QAction*>(kEntryName);
}

} // namespace drive
