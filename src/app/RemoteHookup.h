// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control wired to one run: each press is the console control's
// own click (ConsoleWindow::press, the keys' path), the state is read from
// the route, the console, the panel and the tape, and the state goes to the
// remotes whenever an action ends, the tape moves or the options change.
#include <memory>

class Program;
class QMenu;
class QWidget;
namespace remote {
class Control;
}

namespace remotehookup {

std::unique_ptr<remote::Control> make(Program& program);
// リモート操作… in the panel's menu, opening the control's dialog over the panel window.
void addMenuEntry(QMenu* menu, remote::Control& control, QWidget* panelWindow);

} // namespace remotehookup
