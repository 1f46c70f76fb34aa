#!/usr/bin/env bash
# Runs every benchmark executable in the given build folder (default
# build/release/bench), one after the other; extra arguments go to each.
set -euo pipefail

dir=${1:-build/release/bench}
shift || true
if [ ! -d "$dir" ]; then
  echo "run-bench: no folder $dir (build the release preset first)" >&2
  exit 1
fi

found=0
status=0
for exe in "$dir"/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" "$@" || status=$?
done
if [ "$found" -eq 0 ]; then
  echo "run-bench: no benchmark executables in $dir" >&2
  exit 1
fi
exit "$status"
