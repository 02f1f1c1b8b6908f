// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console from the keyboard: one fixed table of keys, each pressing one
// console control exactly as a click on it does (its sound, its limits, its
// disabled state), from the console and from the panel window alike. The
// tooltips and the user guide's key table are made from the same table.
//
// The keys of route entry act on the entry panel in front: the keypad's keys
// only while the keypad is in front, Enter on the リセット of the panel in
// front. A list or drop-down list with the keyboard focus keeps the keys it
// uses itself (its type-ahead characters, Space, PageUp and PageDown), an
// open drop-down list or menu every key; a modal dialog, every key.
#include <QString>
#include <Qt>
#include <array>
#include <initializer_list>
#include <vector>

class ConsoleWindow;
class QAbstractButton;
class QWidget;

namespace consolekeys {

// The console controls that have keys.
enum class Control {
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    RouteKey,     // 系統
    SectionKey,   // 区間
    Reset,        // the keypad panel's リセット
    StepBack,     // データ戻し
    StepForward,  // データ送り
    ClearDisplay, // 表示消去
    TapeBack,     // 戻し
    TapeNext,     // 送り
    TapeStop,     // ■
    TapeAdjust,   // 調整
    BacklightOff,
    BacklightOn1,
    BacklightOn2,
    LateNightFare, // 深夜料金
};

struct Key {
    int key = 0;                  // a Qt::Key; 0 ends the row's keys
    const char* name = nullptr;   // as tooltips and the guide show it; null: not shown (keypad Enter)
};

struct Binding {
    Control control;
    const char* tip; // what a press does, for the tooltip and the guide (UTF-8)
    std::array<Key, 2> keys;
};

// Every key, by control. The keypad's digits and signs match without their
// keypad modifier, so each digit works from the main row and the keypad.
const std::vector<Binding>& table();
const Binding* bindingOf(Control control);

// "PageDown / Space": the shown names of a binding's keys.
QString keyNames(const Binding& binding);
// The tooltip of a control that has keys: what it does, and its keys in brackets.
QString tooltip(Control control);
// The 送り button's tooltip: the announcement a press speaks next, given the
// index last spoken (0 before the first), the count and the next entry's text.
QString nextAnnouncementTooltip(long index, long count, const QString& nextText);

// The user guide's key table, Markdown rows under a header.
QString guideTable();

// The console control a binding stands for (its tooltip names the keys).
QAbstractButton* button(ConsoleWindow& console, Control control);
// The control a press of the binding's key clicks as the console stands: the
// front entry panel's リセット for Enter; no control (null) for the keypad's
// keys while the digit lists are in front; otherwise button().
QAbstractButton* pressedControl(ConsoleWindow& console, Control control);

// Puts the keys on the windows (the console and the panel window): while one
// of them is active and no modal dialog is up, a key clicks its console control.
void install(ConsoleWindow& console, std::initializer_list<QWidget*> windows);

} // namespace consolekeys
