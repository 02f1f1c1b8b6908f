// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in panel picture: the face of the fare display behind the cells,
// labels and strip. tools/mkpanel writes it to resources/panel.png; the program
// shows the stored file.
#include <QImage>

namespace panelpicture {
constexpr int kWidth = 614;
constexpr int kHeight = 270;
constexpr int kTones = 20;

// The picture, 8-bit indexed with a palette of kTones greys. Pure: the same
// image on every machine (no fonts involved).
QImage make();

// The stored picture (from the program's resources), or a freshly made one when
// the resource is missing.
QImage builtIn();
} // namespace panelpicture
