#!/usr/bin/env bash
# A folder of many small pictures with the default settings: the first build, then the reopen of
# its cache, each timed with its peak memory, and the size of the data file; beside them, when it is
# installed, the desktop's thumbnailer (package libgdk-pixbuf2.0-bin) on every core, one process a file.
#   bench/many_pictures.sh FOLDER [COUNT]
# FOLDER is made (or emptied of pictures) and filled with COUNT (default 100000) 160x120 JPEGs, copies
# of 100 different ones. BUILD_FOLDER names the build_folder to time (default: this tree's).
set -euo pipefail

folder=${1:?usage: bench/many_pictures.sh FOLDER [COUNT]}
count=${2:-100000}
here=$(cd "$(dirname "$0")/.." && pwd)
builder=${BUILD_FOLDER:-$here/build/bin/build_folder}
[ -x "$builder" ] || { echo "many_pictures.sh: $builder is missing: run ./test.sh first" >&2; exit 1; }
for tool in /usr/bin/time convert python3; do
    command -v "$tool" >/dev/null || { echo "many_pictures.sh: $tool is missing" >&2; exit 1; }
done

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The builder's cache of the folder, in the folder and in the central store beside the program.
caches() { find "$folder/build_folder" "$(dirname "$builder")/DATA.QMB" -name 'build_folder.*' 2>/dev/null || true; }
forget_cache() { caches | xargs -r rm -f; }

find "$folder" -maxdepth 1 -name 'm*.jpg' -delete
forget_cache
for ((i = 0; i < 100; ++i)); do
    convert -size 160x120 "gradient:hsb($((i * 36 % 360)),80%,90%)-hsb($((i * 97 % 360)),60%,30%)" \
        -rotate $((i * 7)) -gravity center -extent 160x120 -quality 85 "$scratch/s$i.jpg"
done
python3 - "$scratch" "$folder" "$count" <<'EOF'
import sys
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
blobs = [open(f"{src}/s{i}.jpg", "rb").read() for i in range(100)]
for k in range(n):
    with open(f"{dst}/m{k:06d}.jpg", "wb") as f:
        f.write(blobs[k % 100])
EOF

export HKCU_FILE="$scratch/registry" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch"
run() {
    /usr/bin/time -f '%e s, peak %M KB' -o "$scratch/time" "$builder" "$folder"
    echo "  $(cat "$scratch/time")"
}
echo "first build of $count pictures:"
run
echo "reopen of the cache:"
run
caches | xargs -r ls -l | awk '{ print "  " $5 " bytes  " $9 }'
forget_cache

command -v gdk-pixbuf-thumbnailer >/dev/null || exit 0
mkdir "$scratch/out"
find "$folder" -maxdepth 1 -name 'm*.jpg' -printf '%p\0'"$scratch"'/out/%f.png\0' >"$scratch/pairs"
echo "gdk-pixbuf-thumbnailer -s 128 on $(nproc) cores:"
/usr/bin/time -f '  %e s, peak %M KB (the largest process)' \
    xargs -0 -n 2 -P "$(nproc)" -a "$scratch/pairs" gdk-pixbuf-thumbnailer -s 128
