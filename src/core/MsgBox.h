#pragma once
// The program's message boxes: the old MsgBox call, over QMessageBox.
#include <QString>

class QWidget;

namespace vb {
// Buttons and icon, added together as in the old call.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum MsgResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// The title every box carries unless the caller names its own.
QString appTitle();

// Shows the box modally (through modal::exec) and returns which button closed it.
// A box closed without a button counts as its last button (No, Cancel or OK).
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString(),
           QWidget* owner = nullptr);
} // namespace vb
