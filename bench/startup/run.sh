#!/usr/bin/env bash
# Runs the start-up benchmark on the X server BENCH_DISPLAY (default :99), starting an Xvfb
# there when none answers.
#   bench/startup/run.sh [program] [rounds]    program defaults to build/release/src/chipquill;
#                                               give /usr/bin/chipquill for the installed one
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BENCH_BUILD:-build/release}
program=${1:-$build/src/chipquill}
rounds=${2:-10}
display=${BENCH_DISPLAY:-:99}
cmake --build "$build" --target chipquill bench_startup bare_window >/dev/null

if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb"' EXIT
  for _ in $(seq 50); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/bench/startup/bench_startup" --rounds "$rounds" \
  "$program" "$build/bench/startup/bare_window"
