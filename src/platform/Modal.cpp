// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Modal.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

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

namespace {
// A dialog comes above every window of the program, also one kept on top (the
// panel at a large zoom may cover the whole screen and the console): while one
// is, the dialog is kept on top too and belongs to that window, as window
// managers stack a dialog with the window it belongs to.
void comeAboveKeptOnTop(QWidget* dialog)
{
    QWidget* keptOnTop = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != dialog && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            keptOnTop = w;
    if (bool(dialog->windowFlags() & Qt::WindowStaysOnTopHint) != bool(keptOnTop))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, bool(keptOnTop));
    if (keptOnTop) {
        dialog->winId(); // its window now, so that the owner set below is the one it is shown with
        dialog->windowHandle()->setTransientParent(keptOnTop->windowHandle());
    } else if (dialog->windowHandle()) {
        // A window shown again (the options window) goes back to its own owner.
        QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        dialog->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
    }
}
} // namespace

int modal::exec(QDialog* dialog)
{
    comeAboveKeptOnTop(dialog);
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
    comeAboveKeptOnTop(window);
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
