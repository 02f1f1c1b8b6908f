#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-window-includes.sh on a small tree of its own: it passes a tree
# whose window headers are included only by window files, and names each
# include a device, the settings or a plug-in file makes, whatever its spelling.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-window-includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{app,formats,sound,ticket,windows/{console,panel,options}} "$tree"/tools
put() { printf '%s\n' "${@:2}" >"$tree/$1"; }

put src/windows/console/ConsoleWindow.cpp '#include "windows/console/ConsoleWindow.h"' '#include "windows/panel/PanelWindow.h"'
put src/app/Program.cpp '#include "windows/options/OptionsWindow.h"'
put src/windows/options/OptionsWindowPluginPage.cpp '#include "windows/options/OptionsWindow.h"'
put src/sound/Tape.cpp '#include "sound/Tape.h"' '// ConsoleWindow.h is not included here' '#include "windows/console/ConsoleWindowless.h"'
if ! out=$("$check" "$tree"); then
  echo "a clean tree failed:"; echo "$out"; exit 1
fi
[ -z "$out" ] || { echo "a clean tree listed: $out"; exit 1; }

put src/sound/Tape.cpp '#include "sound/Tape.h"' '' '#include "windows/console/ConsoleWindow.h"'
put src/ticket/Plugin.h '#pragma once' '#  include <windows/panel/PanelWindow.h>'
put src/formats/Settings.cpp '#include "OptionsWindow.h"'
set +e
out=$("$check" "$tree")
rc=$?
set -e
[ $rc -eq 1 ] || { echo "planted includes: exit status $rc, not 1"; exit 1; }
expected='src/formats/Settings.cpp:1
src/sound/Tape.cpp:3
src/ticket/Plugin.h:2'
listed=$(printf '%s\n' "$out" | cut -d: -f1,2)
[ "$listed" = "$expected" ] || { printf 'listed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
echo "ok"
