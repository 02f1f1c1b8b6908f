// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive file: the console's actions of one drive with their times, as plain
// UTF-8 text a person can edit. A header names the data folders and the route
// set when the recording began; then one action a line, its time since the
// start first:
//
//   # タブリノ 運転記録
//   運賃データ: /home/user/routes
//   放送データ: /home/user/tape
//   系統: 1
//   区間: 1
//   停留所: 1
//   00:00.000 系統
//   00:12.340 データ送り
//   00:20.000 終了
//
// "終了" marks where the drive ends (the recorder writes it when it stops; a
// video of the drive is that long); it stands last, at or after every action.
// "#" starts a comment (to the end of the line); blank lines are nothing. The
// header's lines may be left out (the options in force hold then, and a drive
// without 系統 starts with no route set); they stand before the first action.
// Times do not go back: a drive replays in the order it is written.
#include "windows/console/ConsoleKeys.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace drive {

using consolekeys::Control;

struct Step {
    qint64 ms = 0; // since the start of the drive
    Control action = Control::Digit0;
    bool operator==(const Step&) const = default;
};

struct Drive {
    QString routeFolder;        // 運賃データ; empty: the options' folder
    QString announcementFolder; // 放送データ; empty: the options' folder
    QString route;              // 系統 set at the start; empty: none
    int section = 0;            // 区間, 1..300 with a route
    int stop = 0;               // 停留所, 1-based, with a route
    std::vector<Step> steps;
    std::optional<qint64> endMs; // 終了; none: the drive ends with its last action's effects
    bool operator==(const Drive&) const = default;
};

// The name of an action as the file writes it ("データ送り", "7"), or the empty
// text for a control a drive does not hold (調整, which opens a dialog).
QString actionName(Control action);
std::optional<Control> actionNamed(const QString& name);

// "mm:ss.mmm" (minutes as many digits as they need, at least two).
QString timeText(qint64 ms);
std::optional<qint64> parseTime(const QString& text);

struct Parsed {
    std::optional<Drive> drive;
    int line = 0;  // the first bad line, 1-based; 0 when the text is not UTF-8 at all
    QString error; // "3行目: …", in Japanese
};
Parsed parse(const QByteArray& text);

QByteArray write(const Drive& drive);

} // namespace drive
