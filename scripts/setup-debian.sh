#!/usr/bin/env bash
# Installs every Debian package Chipquill needs to build, run, test and package.
# Safe to run again: apt only adds what is missing, and one dpkg-query call finds out
# whether anything is, so it costs little when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git file
  qtbase5-dev qttools5-dev qttools5-dev-tools qt5-qmake qttranslations5-l10n
  libusb-1.0-0-dev
  zlib1g-dev libssl-dev
  binutils libarchive-zip-perl
  umockdev libumockdev-dev
  libbenchmark-dev
  xvfb xdotool x11-apps x11-utils libxdamage-dev imagemagick fonts-dejavu-core
  clang-format
  dpkg-dev desktop-file-utils appstream lintian
)

declare -A installed=()
while read -r status name; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
