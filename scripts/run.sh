#!/usr/bin/env bash
# Installs what is missing, builds Chipquill and starts it.
#   scripts/run.sh                              with a real CH341A adapter
#   scripts/run.sh --virtual 24c02 [image.bin] [launcher flags]
#                                               against a virtual adapter holding that chip;
#                                               flags such as --write-protect or --empty-socket
#                                               go to chipquill-virtual (see its --help)
# An already built program starts at once: the set-up costs one dpkg-query, an existing
# build tree is not configured again (the build re-runs CMake itself when a CMakeLists.txt
# changed) and an up-to-date build is a no-op (bench/startup measures it:
# bench_startup "$PWD/scripts/run.sh" build/release/src/chipquill).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

build=build/release
targets=(chipquill)
[ "${1:-}" = "--virtual" ] && targets+=(chipquill-virtual)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIPQUILL_TESTS=ON \
    -DCHIPQUILL_BENCH=OFF
fi
if [ -f "$build/build.ninja" ]; then
  ninja -C "$build" --quiet "${targets[@]}" # a tenth of a second less than through cmake
else
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
fi

if [ "${1:-}" = "--virtual" ]; then
  shift
  chip=24c02
  if [ $# -gt 0 ] && [[ $1 != --* ]]; then chip=$1; shift; fi
  args=(--chip "$chip")
  if [ $# -gt 0 ] && [[ $1 != --* ]]; then args+=(--image "$1"); shift; fi
  exec "$build/emulator/chipquill-virtual" "${args[@]}" "$@" -- "$build/src/chipquill"
fi
exec "$build/src/chipquill" "$@"
