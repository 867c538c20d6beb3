#!/usr/bin/env bash
# Installs what is missing, builds Chipquill twice (warnings as errors; then with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the whole test suite in both;
# the first build's Debian package is built and checked as well.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir=$1; shift
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" -DCHIPQUILL_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash scripts/check-package.sh build/release
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DCHIPQUILL_SANITIZE=ON -DCHIPQUILL_BENCH=OFF
