// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's message boxes, over QMessageBox.
#include <QString>

class QWidget;

namespace msgbox {
// Buttons and icon, added together.
enum Style : int {
    OkOnly = 0,
    OkCancel = 1,
    YesNo = 4,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};
enum Result : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// The title every box carries unless the caller names its own.
QString appTitle();

// Shows the box modally (through modal::exec) and returns which button closed it.
// A box closed without a button counts as its last button (No, Cancel or OK).
// In a run nobody attends (below), shows nothing: the text goes to stderr and
// the box counts as closed without a button.
int show(const QString& prompt, int style = OkOnly, const QString& title = QString(), QWidget* owner = nullptr);

// A run nobody attends (--quit-after-start, --render, --sheet): nobody is
// there to answer a box, so none is shown; every box of such a run tells of
// a failure, and the run ends with a failure status when one was told.
void setUnattended(bool unattended);
bool unattended();
// Boxes told on stderr since the run began.
int toldOnStderr();
} // namespace msgbox
