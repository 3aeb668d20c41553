#!/usr/bin/env bash
# Installs the Debian packages the client needs, then configures build/ and
# builds the programs, the pages and the message catalogue into it. Runs as
# root on a fresh Debian 12 machine.
#   tools/setup.sh [--tests] [CMAKE OPTIONS...]
# --tests also builds the tests, the benchmarks and the fuzz input replays
# (everything ctest runs). Every other argument goes to cmake; the build is
# optimised without debug information unless -DCMAKE_BUILD_TYPE=... asks
# for another (RelWithDebInfo, Debug).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=0
cmake_options=()
for argument in "$@"; do
  if [[ $argument == --tests ]]; then tests=1; else cmake_options+=("$argument"); fi
done
packages=(
  build-essential cmake pkg-config gettext
  zlib1g-dev libglib2.0-dev libgtk-3-dev
  libwebkit2gtk-4.1-dev libjavascriptcoregtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjs-chart.js
  python3
  libayatana-appindicator3-dev librsvg2-bin librsvg2-common
  desktop-file-utils appstream dpkg-dev
  xvfb xdotool x11-utils dbus-daemon python3-gi gir1.2-gtk-3.0
  openbox at-spi2-core gir1.2-atspi-2.0
  locales fonts-ipafont-gothic
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
# The GUI tests run the client under a Japanese locale too.
if ! locale -a | grep -qix 'ja_JP\.utf-\?8'; then
  sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${cmake_options[@]}"
if ((tests)); then
  cmake --build build -j2
else
  cmake --build build -j2 --target programs
fi
