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
int show(const QString& prompt, int style = OkOnly, const QString& title = QString(), QWidget* owner = nullptr);
} // namespace msgbox
