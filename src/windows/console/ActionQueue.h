// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's actions, one at a time. An action yields to the event loop
// (a composition before the stop name, the strip's scroll) and waits (the
// reset's three seconds, a sound played to its end); a press that arrives
// meanwhile, by key or by mouse, must not run inside it. It waits here and
// runs once the running action has ended, in the order of the presses. No
// action ever starts inside another, so a burst of keys never piles one
// handler on another's stack, and after a blocking wait only the presses of
// that moment are left to run, joined as follows:
//
// - InTurn: every press waits its turn (the keypad's digits, 系統, 区間, a key
//   typed into a digit list).
// - Once: a press adds nothing while a press of the same control waits (the
//   steps, the tape buttons, 設定..., ﾊﾞｰｼﾞｮﾝ); a held key or a stream deck steps
//   as fast as each step allows, and stops with at most one step after it.
// - Latest: a press takes the place of the waiting press of its group and
//   waits at the end (both リセット, as one group: the route is set once, from
//   the entry as every key before it left it; the three backlight buttons;
//   each digit list's choice).
// - Toggle: a press cancels the waiting press of the same control when that
//   is the last one waiting, and otherwise waits its turn (表示消去, 深夜料金).
//   The control flips only when its press runs, so its checked state and
//   what the panel shows never disagree, and it ends as the last press asked.
//
// While an action runs, a mouse click on a control given to gate() becomes
// that control's press here instead of reaching the control.
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;
class QListWidget;
class QWidget;

class ActionQueue : public QObject {
    Q_OBJECT
public:
    enum class Joins { InTurn, Once, Latest, Toggle };
    using Action = std::function<void()>;

    explicit ActionQueue(QObject* parent = nullptr);

    // A press, by key or by a click the gate turned into one: runs now when
    // nothing runs, else waits as `joins` says. `group` names what it joins
    // with (a control, or one object for a group of controls).
    void press(const void* group, Joins joins, Action action);
    // What a control's handler runs: now and within the running action when
    // one runs (it is that action's own click, or code of it), else as an
    // action of its own, after which whatever waits runs.
    void run(const Action& action);

    // While an action runs, a click on `button` waits as its press; a click on
    // an item of `list` waits as the choice of that item.
    void gate(QAbstractButton* button, const void* group, Joins joins);
    void gate(QListWidget* list);

    bool busy() const { return depth_ > 0; }
    int waiting() const { return int(waiting_.size()); }
    // Actions run since the start, those that waited included.
    quint64 actionsRun() const { return actionsRun_; }

signals:
    // The last waiting action has run and nothing runs.
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Waiting {
        const void* group;
        Joins joins;
        Action action;
    };
    struct Gated {
        QPointer<QWidget> widget; // the button, or the list's viewport
        QAbstractButton* button;  // null for a list
        QListWidget* list;        // null for a button
        const void* group;
        Joins joins;
    };
    void join(const void* group, Joins joins, Action action);
    void runAndDrain(const Action& first);
    void runOne(const Action& action);
    const Gated* gatedAt(QObject* watched) const;

    std::deque<Waiting> waiting_;
    std::vector<Gated> gated_;
    QPointer<QWidget> pressedOn_; // where a held-back mouse press went
    int depth_ = 0;
    quint64 actionsRun_ = 0;
};
