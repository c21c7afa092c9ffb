#!/usr/bin/env bash
# Set-up and build into build/ (or $QUIMBO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=${QUIMBO_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja ${QUIMBO_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
