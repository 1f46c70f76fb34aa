#!/usr/bin/env bash
# Installs what the start-up benchmark compares against: the dialog tools
# that Debian packages for shell scripts (zenity, yad, kdialog), and the X
# server it runs them on. Not part of the project's bootstrap: only this
# benchmark needs them. Idempotent: returns at once when all are present.
set -euo pipefail

packages=(zenity yad kdialog xvfb)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "startup_bench_setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "startup_bench_setup: missing ${missing[*]} and not root; install them with apt-get" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "startup_bench_setup: done"
