#!/usr/bin/env bash
# Installs what is missing, builds Chipquill and starts it.
#   scripts/run.sh                              with a real CH341A adapter
#   scripts/run.sh --virtual 24c02 [image.bin]  against a virtual adapter holding that chip
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIPQUILL_TESTS=ON -DCHIPQUILL_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target chipquill chipquill-virtual

if [ "${1:-}" = "--virtual" ]; then
  chip=${2:-24c02}
  image=${3:-}
  args=(--chip "$chip")
  [ -n "$image" ] && args+=(--image "$image")
  exec build/release/tests/virtual_adapter/chipquill-virtual "${args[@]}" -- build/release/src/chipquill
fi
exec build/release/src/chipquill "$@"
