#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers.sh on a small tree of its own: it passes a tree whose
# includes all run down, and names each include that runs up, past the
# include paths, or from a folder that is no layer, with its file and line.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{app,formats,platform,sound/module,windows/{console,panel}}
put() { printf '%s\n' "${@:2}" >"$tree/$1"; }

put src/formats/Csv.h '#pragma once' '#include <QString>'
put src/formats/Csv.cpp '#include "formats/Csv.h"' '#include "Csv.h"'
put src/platform/Modal.cpp '#include "formats/Csv.h"' '// #include "app/Program.h" is not an include'
put src/sound/module/Entry.cpp '#include "sound/Tape.h"' '#include "platform/Modal.h"' '#include <espeak-ng/speak_lib.h>'
put src/windows/console/Console.cpp '#include "windows/panel/Panel.h"' '#include "sound/Tape.h"'
put src/app/Program.cpp '#include "windows/console/Console.h"' '#include "formats/Csv.h"'
if ! out=$("$check" "$tree"); then
  echo "a clean tree failed:"; echo "$out"; exit 1
fi
[ -z "$out" ] || { echo "a clean tree listed: $out"; exit 1; }

put src/formats/Csv.cpp '#include "formats/Csv.h"' '' '  #  include "platform/Modal.h"'
put src/sound/module/Entry.cpp '#include "sound/Tape.h"' '#include "windows/panel/Panel.h"'
put src/windows/panel/Panel.cpp '#include "windows/console/Console.h"'
put src/platform/Faces.cpp '#include "../app/Program.h"'
mkdir -p "$tree"/src/misc
put src/misc/Stray.cpp '#include "formats/Csv.h"'
set +e
out=$("$check" "$tree")
rc=$?
set -e
[ $rc -eq 1 ] || { echo "planted includes: exit status $rc, not 1"; echo "$out"; exit 1; }
expected='src/formats/Csv.cpp:3
src/misc/Stray.cpp
src/platform/Faces.cpp:1
src/sound/module/Entry.cpp:2
src/windows/panel/Panel.cpp:1'
listed=$(printf '%s\n' "$out" | grep '^src/' | cut -d: -f1,2 | sed 's/: folder.*//' | sort -u)
[ "$listed" = "$expected" ] || { printf 'listed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
grep -q '^src/windows/panel/Panel.cpp:1: windows/panel includes windows/console/Console.h of windows/console' <<<"$out" \
  || { echo "the upward include is not named with both layers: $out"; exit 1; }
echo "ok"
