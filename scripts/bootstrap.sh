#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those that are missing.
# Idempotent: when everything is present it checks and returns in about a second.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev libpq-dev postgresql libcrypt-dev
  libcanberra-dev
  xvfb xauth x11-apps openbox x11-utils
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  poppler-utils cups-client
  clang libclang-rt-14-dev
  fonts-liberation2 fonts-dejavu-core
  xdg-utils
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "bootstrap: missing packages (${missing[*]}) and not root; install them with apt-get" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }; then
  echo "bootstrap: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
echo "bootstrap: done"
