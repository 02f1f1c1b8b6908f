#include "core/Modal.h"

#include <QPointer>
#include <QTimer>

namespace {
modal::Responder& responderSlot()
{
    static modal::Responder r;
    return r;
}
int& unansweredSlot()
{
    static int n = 0;
    return n;
}
} // namespace

void modal::setResponder(Responder responder) { responderSlot() = std::move(responder); }
void modal::clearResponder() { responderSlot() = nullptr; }
bool modal::hasResponder() { return bool(responderSlot()); }
int modal::unanswered() { return unansweredSlot(); }
void modal::resetUnanswered() { unansweredSlot() = 0; }

int modal::exec(QDialog* dialog)
{
    if (Responder r = responderSlot()) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard, r] {
            if (!guard)
                return;
            r(guard);
            if (guard && guard->isVisible()) {
                ++unansweredSlot();
                guard->reject();
            }
        });
    }
    return dialog->exec();
}
