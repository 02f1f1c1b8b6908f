// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every modal dialog of the program runs through here, so that a test (or any
// headless driver) can answer it without a person.
#include <QDialog>
#include <functional>

namespace modal {
// Called from inside the dialog's own event loop, once it is shown; it is
// expected to fill the dialog and close it (accept, reject or a button click).
using Responder = std::function<void(QDialog*)>;

void setResponder(Responder responder);
void clearResponder();
bool hasResponder();

// Shows the dialog modally and returns QDialog::exec()'s result. With a
// responder set, a dialog the responder leaves open is rejected and counted.
int exec(QDialog* dialog);

// Shows a window that is not a dialog (the options window) modally and returns
// when it is hidden again. A window responder, if set, is called from inside.
using WindowResponder = std::function<void(QWidget*)>;
void setWindowResponder(WindowResponder responder);
void execWindow(QWidget* window);

// Dialogs a responder left open since the last reset.
int unanswered();
void resetUnanswered();
} // namespace modal
