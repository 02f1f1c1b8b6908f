// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Captions that keep to their boxes. The layouts were drawn for the Windows
// faces; the IPA faces that stand in for them here are wider, so a caption can
// run past its box. The boxes stay as laid out: a caption that would be cut
// takes its control's face a pixel smaller, and another, as few as make it fit.
//
// A caption fits when every run of its text, as its control lays it out,
// - lies across within the room the control's style gives the caption (a
//   push button's face less the style's button margin, so the text keeps
//   clear of the edges; a check box or option button right of its indicator;
//   a frame's title where the style sets aside room for it, inside the frame);
// - when it wraps onto several lines, lies down within that room as well (one
//   line is judged across only: a line box taller than its control loses only
//   the room above and below the glyphs);
// - lies under no control laid over it (a sibling in front that crosses it, as
//   the lists over the blanks left for them; stacked pages that share one
//   rectangle and take turns in front are not laid over each other).
class QWidget;

namespace captionfit {

// Fits every caption of the window, once it is built and before it first
// shows: a control whose caption does not fit gets its font's pixel size
// stepped down one pixel at a time, no further than three quarters of its
// size, until the caption fits; one that fits nowhere in that range keeps its
// font. Members of a control array ("Label4(1)", "Label4(2)" …) in one
// container then share the smallest size any of them took, where that size
// fits them too, so a row or column of like controls keeps one size. A frame
// whose title shrinks leaves the controls inside it at the size they had.
void fitCaptions(QWidget* window);

} // namespace captionfit
