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

# Headless unless a display is there, as the tests run.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR=/tmp/zelbench-runtime-$(id -u)
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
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
