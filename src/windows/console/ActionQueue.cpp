// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/console/ActionQueue.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

ActionQueue::ActionQueue(QObject* parent) : QObject(parent) {}

void ActionQueue::press(const void* group, Joins joins, Action action)
{
    if (busy())
        join(group, joins, std::move(action));
    else
        runAndDrain(action);
}

void ActionQueue::run(const Action& action)
{
    if (busy())
        action();
    else
        runAndDrain(action);
}

void ActionQueue::join(const void* group, Joins joins, Action action)
{
    const auto same = [group](const Waiting& w) { return w.group == group; };
    switch (joins) {
    case Joins::InTurn:
        break;
    case Joins::Once:
        if (std::any_of(waiting_.begin(), waiting_.end(), same))
            return;
        break;
    case Joins::Latest:
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), same), waiting_.end());
        break;
    case Joins::Toggle:
        if (!waiting_.empty() && same(waiting_.back())) {
            waiting_.pop_back();
            return;
        }
        break;
    }
    waiting_.push_back({group, joins, std::move(action)});
}

void ActionQueue::runOne(const Action& action)
{
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(depth_);
    ++actionsRun_;
    action();
}

void ActionQueue::runAndDrain(const Action& first)
{
    // One action after another, never one inside another: each may yield and
    // so gather more presses, which wait behind it.
    runOne(first);
    while (!waiting_.empty()) {
        const Action next = std::move(waiting_.front().action);
        waiting_.pop_front();
        runOne(next);
    }
    emit idle();
}

void ActionQueue::gate(QAbstractButton* button, const void* group, Joins joins)
{
    gated_.push_back({button, button, nullptr, group, joins});
    button->installEventFilter(this);
}

void ActionQueue::gate(QListWidget* list)
{
    // Clicks reach the list's viewport, keys the list itself.
    gated_.push_back({list->viewport(), nullptr, list, list, Joins::Latest});
    gated_.push_back({list, nullptr, list, list, Joins::InTurn});
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
}

const ActionQueue::Gated* ActionQueue::gatedAt(QObject* watched) const
{
    for (const Gated& g : gated_)
        if (g.widget == watched)
            return &g;
    return nullptr;
}

bool ActionQueue::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseButtonRelease;
    if (!mouse && type != QEvent::KeyPress)
        return false;
    const Gated* g = gatedAt(watched);
    if (!g)
        return false;
    QWidget* const widget = g->widget;
    // A press held back finishes as a click here, even when the running action
    // has ended before the release.
    if (!busy() && !(type == QEvent::MouseButtonRelease && pressedOn_ == widget))
        return false;

    if (type == QEvent::KeyPress) {
        if (watched != g->list)
            return false; // a button's own keys are the console's keys, handled as presses already
        // A key typed into a digit list moves its choice once its turn comes.
        std::shared_ptr<QEvent> key(static_cast<QKeyEvent*>(event)->clone());
        QPointer<QListWidget> list = g->list;
        join(g->group, Joins::InTurn, [list, key] {
            if (list)
                QCoreApplication::sendEvent(list, key.get());
        });
        return true;
    }

    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return true;
    if (type != QEvent::MouseButtonRelease) {
        pressedOn_ = widget;
        return true;
    }
    const bool heldBack = pressedOn_ == widget;
    pressedOn_ = nullptr;
    const QPoint at = me->position().toPoint();
    if (!widget->rect().contains(at))
        return true;
    if (QAbstractButton* button = g->button) {
        // A press that reached the button before the action began leaves it down.
        if (!heldBack && !button->isDown())
            return true;
        button->setDown(false);
        QPointer<QAbstractButton> target = button;
        press(g->group, g->joins, [target] {
            if (target)
                target->click();
        });
        return true;
    }
    const int row = g->list->indexAt(at).row();
    if (heldBack && row >= 0) {
        QPointer<QListWidget> list = g->list;
        press(g->group, Joins::Latest, [list, row] {
            if (list)
                list->setCurrentRow(row);
        });
    }
    return true;
}
