#!/usr/bin/env bash
# Set-up and build into build/ (or $QUIMBO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=${QUIMBO_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja ${QUIMBO_CMAKE_ARGS:-} >/dev/null
fi
# Automoc does not notice headers added after configuring: start its output afresh when the file list changed.
files=$(git ls-files -co --exclude-standard -- '*.h' '*.cpp' 2>/dev/null | sort | md5sum)
if [ "$files" != "$(cat "$dir/.source-list" 2>/dev/null)" ]; then
  rm -rf "$dir"/*/*_autogen "$dir"/*_autogen
  cmake "$dir" >/dev/null
  echo "$files" > "$dir/.source-list"
fi
cmake --build "$dir" -j "$(nproc)"
