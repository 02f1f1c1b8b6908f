#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists every #include of a window header (ConsoleWindow.h, PanelWindow.h,
# OptionsWindow.h) from a file that is no window's, as file:line, and fails
# if there is one. The devices, the options model, the settings file and the
# ticket plug-ins know no window: the windows observe them.
#   scripts/check-window-includes.sh [ROOT]   ROOT: the source tree (default: this one)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# Files that may include a window header, and why.
allowed=(
  'src/windows/console/ConsoleWindow*' 'src/windows/console/ConsoleKeys.cpp' # the console
  'src/windows/panel/PanelWindow*' 'src/windows/panel/TicketLabels.cpp'      # the panel
  'src/windows/options/OptionsWindow*'                     # the options window
  'src/app/Program.*'                                      # owns and connects all three
  'tools/screenshots.cpp'                                  # photographs the windows
  'bench/*'                                                # drives the windows, as tests/ does
  'src/app/SettingsSession.*'                              # Program's part: the windows' state to and from the settings file
  'src/app/Drive*.cpp'                                     # note and press the console's controls, as its keys do
  'src/app/RemoteHookup.cpp'                               # presses the console's controls for a remote, as its keys do
)

isAllowed() {
  local pattern
  for pattern in "${allowed[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?(ConsoleWindow|PanelWindow|OptionsWindow)\.h[">]'
found=0
while IFS= read -r hit; do
  file=${hit%%:*}
  isAllowed "$file" && continue
  line=${hit#*:}
  echo "${file}:${line%%:*}: includes a window header: ${line#*:}"
  found=1
done < <(find src tools bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null | sort \
         | xargs -r grep -nHE "$include" || true)
exit $found
