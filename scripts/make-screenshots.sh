#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the pictures of the user guide (docs/images/*.png) anew: the program's
# own windows, offscreen, on the sample routes, with fixed settings, so the
# files change only when a window does.
#
# usage: scripts/make-screenshots.sh [build folder]   (default: build, or $BUILD)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-${BUILD:-build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The sample routes (examples/*.hy3) are built from their CSV sources.
cmake --build "$build" -j "$(nproc)" --target tabrino_screenshots sample_routes >/dev/null
mkdir -p docs/images
QT_QPA_PLATFORM=offscreen "$build/tabrino_screenshots" examples docs/images
