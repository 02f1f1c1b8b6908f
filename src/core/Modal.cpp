// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Modal.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {
modal::Responder& responderSlot()
{
    static modal::Responder r;
    return r;
}
modal::WindowResponder& windowResponderSlot()
{
    static modal::WindowResponder r;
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

void modal::setWindowResponder(WindowResponder responder) { windowResponderSlot() = std::move(responder); }

namespace {
// Ends a local loop when the window it watches is hidden.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* w, QEventLoop& loop) : loop_(loop) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};
} // namespace

void modal::execWindow(QWidget* window)
{
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(window, loop);
    window->show();
    window->raise();
    if (WindowResponder r = windowResponderSlot()) {
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, window, [guard, r] {
            if (!guard)
                return;
            r(guard);
            if (guard && guard->isVisible()) {
                ++unansweredSlot();
                guard->hide();
            }
        });
    }
    if (window->isVisible())
        loop.exec();
    window->setWindowModality(Qt::NonModal);
}
