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

// Dialogs a responder left open since the last reset.
int unanswered();
void resetUnanswered();
} // namespace modal
