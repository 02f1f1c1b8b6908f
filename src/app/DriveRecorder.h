// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 運転記録: while on, every console action that runs is noted with its time
// since the start, whether a key, a click or a drive being played pressed it;
// at the end the drive is written to the user's Videos folder.
//
// An action is noted when its control's click runs: a press that waited
// behind a running action at the moment it runs, one that the queue joined
// with another or a disabled control ignored not at all. So the file holds
// what the console did, and a replay presses the same controls at the same
// moments.
#include "app/DriveFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <vector>

class Program;
class QAction;
class QMenu;
class QWidget;

namespace drive {

class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(Program& prog, QObject* parent = nullptr);
    ~Recorder() override;

    bool recording() const { return timer_.isValid(); }
    // Starts afresh: the header from the options and the route in force.
    void start();
    // Ends the recording and writes it into `folder` (the Videos folder when
    // empty) under a dated name. The file's path, or the empty text after a
    // message box told why it could not be written.
    QString stop(const QString& folder = QString());
    // The drive so far.
    const Drive& drive() const { return drive_; }

    // The file name of a drive recorded at `at`; n > 1 when that name is taken.
    static QString fileName(const QDateTime& at, int n);

signals:
    void recordingChanged(bool on);

private:
    void note(Control action);
    void noteListedRoute(const QString& route, const QString& section);

    Program& prog_;
    Drive drive_;
    QElapsedTimer timer_;
    QDateTime startedAt_;
    std::vector<QMetaObject::Connection> watched_;
};

// The panel menu's 運転記録を開始 / 運転記録を停止 and its key (Ctrl+R), on the
// panel window; the recorder belongs to the window. Gives the entry, which the
// console adds too so the key works from either window.
QAction* addRecordingEntry(QMenu* menu, Program& prog, QWidget* panelWindow);
// The panel window's recording entry (null before addRecordingEntry).
QAction* recordingEntry(QWidget* panelWindow);

} // namespace drive
