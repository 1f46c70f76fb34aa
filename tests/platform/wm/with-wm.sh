#!/bin/sh
# Runs a program on a private X server (Xvfb) with a window manager
# (openbox), both started here and stopped afterwards, so tests that need
# frames, stacking and focus between windows need no display from outside.
#   with-wm.sh PROGRAM [ARGS...]
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zelwm-XXXXXX") || exit 1
xvfb=; wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with-wm.sh: $tool is not installed" >&2; exit 1; }
done

# Xvfb picks a free display and writes its number to the fd we give it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-wm.sh: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n1 "$tmp/display")"
export DISPLAY

# A config of our own: the distribution's defaults, no session autostart.
HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm=$!
# The window manager is ready once it announces itself on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1))
  if [ $i -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "with-wm.sh: openbox did not start" >&2; cat "$tmp/openbox.log" >&2; exit 1
  fi
  sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
