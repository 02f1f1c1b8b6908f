#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence line "SPDX-License-Identifier: GPL-3.0-or-later" at the top
# of every source file of the project (after a "#!" line), as a comment in the
# file's own syntax, and leaves files that have it alone.
#   scripts/spdx-headers.sh          add it where it is missing
#   scripts/spdx-headers.sh --check  list the files without it, and fail if any
set -euo pipefail
cd "$(dirname "$0")/.."

tag='SPDX-License-Identifier: GPL-3.0-or-later'
check=false
[ "${1:-}" = "--check" ] && check=true

# The project's own sources and build files; the fuzzers' corpus is data.
files() {
  find src tests tools bench fuzz scripts -path fuzz/corpus -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.S' -o -name '*.def' -o -name '*.cmake' \
       -o -name CMakeLists.txt -o -name '*.sh' -o -name '*.py' -o -name '*.supp' \) -print
  printf '%s\n' CMakeLists.txt Makefile .ci/run
}

missing=0
while IFS= read -r f; do
  case "$f" in
    *.cpp | *.h | *.S | *.def) line="// $tag" ;;
    *) line="# $tag" ;;
  esac
  first=$(head -n 1 "$f")
  if [ "${first#\#!}" != "$first" ]; then at=2; else at=1; fi
  [ "$(sed -n "${at}p" "$f")" = "$line" ] && continue
  if $check; then
    echo "$f"
    missing=1
  elif [ $at -eq 2 ]; then
    sed -i "1a $line" "$f"
  else
    sed -i "1i $line" "$f"
  fi
done < <(files | sort)
exit $missing
