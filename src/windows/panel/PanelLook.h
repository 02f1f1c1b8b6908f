// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The look the options give a fare board, as each commit of the options puts
// it on: the console onto its panel, the renderer onto its own board.
#include "formats/OptionTypes.h"

#include <QString>

class FareBoard;
class QWidget;
struct Options;

// The message of a failed backlight change, by the failure's number.
QString backlightErrorText(int number);

namespace panellook {

// The strip's scrolling as the console sets it: a speed of 1 (the start-up
// value) to 2000, a pause of 0 (the start-up value) to 3000 ms.
inline constexpr int kScrollSpeedMin = 1;
inline constexpr int kScrollSpeedMax = 2000;
inline constexpr int kScrollPauseMin = 0;
inline constexpr int kScrollPauseMax = 3000;

// The backlight's picture (the user's, or the built-in one of that state) and
// label colour on `board`. A user's picture that cannot be shown leaves the
// picture as it was, with a message box over `boxParent`.
void showBacklight(FareBoard& board, const Options& options, Backlight state, QWidget* boxParent);

// The look of `options` on `board`: the ticket labels (shown or not, their
// scheme, the colour of `state`), the digit and strip colours, then the
// backlight as showBacklight puts it.
void apply(FareBoard& board, const Options& options, Backlight state, QWidget* boxParent);

} // namespace panellook
