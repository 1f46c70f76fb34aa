#!/usr/bin/env bash
# Runs the gallery. On a desktop (DISPLAY or WAYLAND_DISPLAY set) it opens
# the gallery window. Without one it runs the gallery headless: every dialog
# is opened once, photographed and closed, and the pictures, a picture of
# the gallery and the event log are written to a folder that is printed.
#
#   scripts/run-demo.sh build/release/apps/gallery/gallery [gallery options]
#   GALLERY_SCREENSHOTS=DIR  where the headless run writes (default build/screenshots)
set -euo pipefail

exe=${1:?usage: run-demo.sh PATH/TO/gallery [options]}
shift
repo=$(cd "$(dirname "$0")/.." && pwd)

# Qt wants a private runtime folder; a session without a login has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$exe" "$@"
  exit
fi

out=${GALLERY_SCREENSHOTS:-$repo/build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
echo "demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the gallery headless"
QT_QPA_PLATFORM=offscreen "$exe" --screenshots "$out" "$@"
echo "demo: the screenshots and the event log are in $out"
