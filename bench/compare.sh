#!/usr/bin/env bash
# The first build of a folder's thumbnails side by side with the libvips thumbnailer and the desktop's
# thumbnailer, in one run:
#   bench/compare.sh FOLDER [ROUNDS]
# Each round runs, one after the other: build_folder on a fresh cache;
# `gdk-pixbuf-thumbnailer -s 128 IN OUT.png` (package libgdk-pixbuf2.0-bin), one process a file through
# `xargs -P` on every core, as file managers run it; `vipsthumbnail -s 128` the same way; and
# `vipsthumbnail -s 128` one file after another. Prints each one's files/s and peak memory (the
# largest single process), medians over the rounds (default 3), and the ratios. The pictures are the
# folder's *.jpg files.
# BUILD_FOLDER names the build_folder to time (default: build/bin/build_folder of this tree).
set -euo pipefail

folder=${1:?usage: bench/compare.sh FOLDER [ROUNDS]}
rounds=${2:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
builder=${BUILD_FOLDER:-$here/build/bin/build_folder}
[ -d "$folder" ] || { echo "compare.sh: $folder is not a folder" >&2; exit 1; }
[ -x "$builder" ] || { echo "compare.sh: $builder is missing: run ./test.sh first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }
command -v vipsthumbnail >/dev/null || { echo "compare.sh: vipsthumbnail is missing (package libvips-tools)" >&2; exit 1; }
command -v gdk-pixbuf-thumbnailer >/dev/null ||
    { echo "compare.sh: gdk-pixbuf-thumbnailer is missing (package libgdk-pixbuf2.0-bin)" >&2; exit 1; }

folder=$(cd "$folder" && pwd)
cores=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mapfile -d '' files < <(find "$folder" -maxdepth 1 -type f -name '*.jpg' -print0 | sort -z)
count=${#files[@]}
[ "$count" -gt 0 ] || { echo "compare.sh: no *.jpg in $folder" >&2; exit 1; }

. "$here/bench/timing.sh"

run_builder() {
    forget_cache
    HKCU_FILE="$scratch/registry" QT_QPA_PLATFORM=offscreen timed builder "$builder" "$folder"
    forget_cache
}

# run_vips NAME PROCESSES
run_vips() {
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    timed "$1" xargs -0 -n 1 -P "$2" -a "$scratch/list" vipsthumbnail -s 128 -o "$scratch/out/%s.jpg"
}

# Each file with the name of its thumbnail, so that xargs starts the thumbnailer itself, with no shell.
run_gdk() {
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    timed gdk_parallel xargs -0 -n 2 -P "$cores" -a "$scratch/pairs" gdk-pixbuf-thumbnailer -s 128
}

printf '%s\0' "${files[@]}" >"$scratch/list"
for ((i = 0; i < count; ++i)); do printf '%s\0%s\0' "${files[i]}" "$scratch/out/$i.png"; done >"$scratch/pairs"

# The all-core runs follow each other, so that a change in the machine's load meets them alike.
for ((r = 0; r < rounds; ++r)); do
    run_builder
    run_gdk
    run_vips vips_parallel "$cores"
    run_vips vips_serial 1
done

table_head "folder: $folder ($count files)"
table_row build_folder builder
table_row "vipsthumbnail -s 128, serial" vips_serial
table_row "vipsthumbnail -s 128, xargs -P$cores" vips_parallel
table_row "gdk-pixbuf-thumbnailer, xargs -P$cores" gdk_parallel
echo "build_folder is $(ratio vips_serial builder)x as fast as vipsthumbnail serial," \
    "$(ratio vips_parallel builder)x as fast as it on all cores" \
    "and $(ratio gdk_parallel builder)x as fast as gdk-pixbuf-thumbnailer on all cores"
