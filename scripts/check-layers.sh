#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The folders under src/ are layers, listed below from the bottom up: a file
# may include headers of its own folder and of the folders below it, never of
# one above. Reads every #include "folder/File.h" of src/, lists each upward
# include as file:line, each folder that is no layer, and every loop of
# folders the includes make, and fails if there is one.
#   scripts/check-layers.sh [ROOT]   ROOT: the source tree (default: this one)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# Bottom to top; a folder's subfolders belong to it (sound/module is sound).
layers=(
  formats          # file formats and rules over bytes and values, QtCore only
  gtfs             # GTFS feeds for hy3tool (QtCore and libzip)
  platform         # the small layer over Qt and X that the rest uses
  companion        # the old companion library's dialogs and byte-wise text
  controls         # the display controls: segment digits, the dot-matrix strip
  sound            # the devices: sound channels, speech, the announcement tape
  ticket           # the ticket plug-ins: their format, calls and drawing
  windows/panel    # the fare display
  windows/options  # the options window
  windows/console  # the console, which drives the panel
  remote           # the remote control's server, which presses the console through app
  app              # one run of the program: start-up, settings, --render, main()
)

# The layer of a path under src/ ("windows/panel/FareBoard.h"): its index, or
# nothing for a file of no layer.
layerOf() {
  local i
  for i in "${!layers[@]}"; do
    [[ $1 == "${layers[$i]}"/* ]] && { echo "$i"; return 0; }
  done
  return 0
}

found=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=${file#src/}
  [[ $from == */* ]] || { echo "$file: lies in no layer's folder"; found=1; continue; }
  low=$(layerOf "$from")
  if [ -z "$low" ]; then
    echo "$file: folder ${from%/*} is no layer (scripts/check-layers.sh lists them)"
    found=1
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    target=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${hit#*:}")
    [[ $target == */* ]] || continue # beside the file: its own folder
    if [[ $target == ../* || $target == */../* ]]; then
      echo "$file:$line: includes $target past the layers' include paths"
      found=1
      continue
    fi
    high=$(layerOf "$target")
    [ -n "$high" ] || continue # another library's header (espeak-ng/…)
    echo "${layers[$low]} ${layers[$high]} $file:$line" >>"$edges"
    if [ "$high" -gt "$low" ]; then
      echo "$file:$line: ${layers[$low]} includes $target of ${layers[$high]}, a layer above it"
      found=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

# Loops among the folders: tsort names the folders of each, and the includes
# that run up between two of them close it.
loops=$(awk '$1 != $2 { print $1, $2 }' "$edges" | sort -u | tsort 2>&1 >/dev/null | sed -n 's/^tsort: //p' || true)
if grep -q . <<<"$loops"; then
  mapfile -t inLoop < <(grep -v 'loop' <<<"$loops" | sort -u)
  echo "the folders include each other in a loop: ${inLoop[*]}"
  while read -r a b where; do
    [[ " ${inLoop[*]} " == *" $a "* && " ${inLoop[*]} " == *" $b "* ]] || continue
    [ "$(layerOf "$b/")" -gt "$(layerOf "$a/")" ] && echo "$where: $a includes $b"
  done <"$edges"
  found=1
fi
exit $found
