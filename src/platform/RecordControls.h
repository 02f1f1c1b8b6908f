// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying between the settings record's fields and the controls that hold the
// options. Setting a control from here runs the same handling as the user's
// click or move, so the states that follow the controls (enabled frames, the
// strip's scrolling, the console's width) follow the loaded values. A value a
// control does not take is the old runtime's error 380.
#include <QPoint>
#include <cstdint>

class QAbstractButton;
class QComboBox;
class QWidget;
class HScrollBar;

namespace recordio {
// The error 380 of a value a control does not take.
[[noreturn]] void refuseValue();
// A check box's state 0 / 1 (2 for grey), a push-faced one's 0 / 1.
std::int16_t checkValue(const QAbstractButton* b);
// A check box takes 0 or 1; the grey state is never ours, so it is refused with the rest.
void setCheck(QAbstractButton* b, std::int16_t v);
// An option button's state: -1 selected, 0 not.
std::int16_t optionValue(const QAbstractButton* b);
// Any non-zero value selects. Clearing the selected button of a group is
// refused by the group itself: its partner's later selection does that.
void setOption(QAbstractButton* b, std::int16_t v);
// -1 (nothing selected) up to the last item.
void setListIndex(QComboBox* c, std::int16_t v);
// A long narrows to the bar's 16-bit value (overflow beyond), then the bar
// takes it only within its bounds.
void setScroll(HScrollBar* bar, std::int32_t v);

std::int32_t toTwips(double pixels);
int toPixels(std::int32_t twips);
// Where a window stands on the screen, its frame included, in twips.
void storePosition(const QWidget* w, std::int32_t& left, std::int32_t& top);
} // namespace recordio
