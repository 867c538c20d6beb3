#!/usr/bin/env bash
# Installs every Debian package Chipquill needs to build, run and test.
# Safe to run again: apt only adds what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qtbase5-dev qttools5-dev-tools qt5-qmake
  libusb-1.0-0-dev
  umockdev libumockdev-dev
  libbenchmark-dev
  xvfb xdotool x11-apps imagemagick fonts-dejavu-core
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
