#!/usr/bin/env bash
# A folder of many small pictures with the default settings, in rounds (default 7), one after the
# other in each: the first build; vipsthumbnail -s 128 (package libvips-tools) on every core, 200 files
# a process; and the bound that decoding alone sets, libjpeg's whole decode of each file through
# `picture_decode --decode` of this tree, 200 files a process on every core. Prints their medians and
# ratios, then the reopen of the cache with the size of the data file, and last, when it is installed,
# the desktop's thumbnailer (package libgdk-pixbuf2.0-bin) on every core, one process a file.
#   bench/many_pictures.sh FOLDER [COUNT [ROUNDS]]
# FOLDER is made (or emptied of pictures) and filled with COUNT (default 100000) 160x120 JPEGs, copies
# of 100 different ones. BUILD_FOLDER names the build_folder to time (default: this tree's).
set -euo pipefail

folder=${1:?usage: bench/many_pictures.sh FOLDER [COUNT [ROUNDS]]}
count=${2:-100000}
rounds=${3:-7}
here=$(cd "$(dirname "$0")/.." && pwd)
builder=${BUILD_FOLDER:-$here/build/bin/build_folder}
decoder=$here/build/bin/picture_decode
for tool in "$builder" "$decoder"; do
    [ -x "$tool" ] || { echo "many_pictures.sh: $tool is missing: run ./test.sh first" >&2; exit 1; }
done
for tool in /usr/bin/time convert python3 vipsthumbnail; do
    command -v "$tool" >/dev/null || { echo "many_pictures.sh: $tool is missing" >&2; exit 1; }
done

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
cores=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$here/bench/timing.sh"

find "$folder" -maxdepth 1 -name 'm*.jpg' -delete
forget_cache
for ((i = 0; i < 100; ++i)); do
    convert -size 160x120 "gradient:hsb($((i * 36 % 360)),80%,90%)-hsb($((i * 97 % 360)),60%,30%)" \
        -rotate $((i * 7)) -gravity center -extent 160x120 -quality 85 "$scratch/s$i.jpg"
done
python3 - "$scratch" "$folder" "$count" <<'PY'
import sys
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
blobs = [open(f"{src}/s{i}.jpg", "rb").read() for i in range(100)]
for k in range(n):
    with open(f"{dst}/m{k:06d}.jpg", "wb") as f:
        f.write(blobs[k % 100])
PY
find "$folder" -maxdepth 1 -name 'm*.jpg' -print0 >"$scratch/list"

export HKCU_FILE="$scratch/registry" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch"
run_vips() {
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    timed vips xargs -0 -n 200 -P "$cores" -a "$scratch/list" vipsthumbnail -s 128 -o "$scratch/out/%s.jpg"
}
for ((r = 0; r < rounds; ++r)); do
    forget_cache
    timed builder "$builder" "$folder"
    run_vips
    timed decode xargs -0 -n 200 -P "$cores" -a "$scratch/list" "$decoder" --decode
done
rm -rf "$scratch/out"

table_head "first build of $count pictures"
table_row build_folder builder
table_row "vipsthumbnail -s 128, xargs -n 200 -P$cores" vips
table_row "libjpeg decode alone, xargs -n 200 -P$cores" decode
echo "build_folder is $(ratio vips builder)x as fast as vipsthumbnail on all cores" \
    "and takes $(ratio builder decode)x the time of decoding alone"

echo "reopen of the cache:"
timed reopen "$builder" "$folder"
awk '{ printf "  %s s, peak %.0f MB\n", $1, $2 / 1024 }' "$scratch/reopen"
{ find "$folder/build_folder" "$(dirname "$builder")/DATA.QMB" -name 'build_folder.*' 2>/dev/null || true; } |
    xargs -r ls -l | awk '{ print "  " $5 " bytes  " $9 }'
forget_cache

command -v gdk-pixbuf-thumbnailer >/dev/null || exit 0
mkdir "$scratch/out"
find "$folder" -maxdepth 1 -name 'm*.jpg' -printf '%p\0'"$scratch"'/out/%f.png\0' >"$scratch/pairs"
echo "gdk-pixbuf-thumbnailer -s 128 on $cores cores:"
/usr/bin/time -f '  %e s, peak %M KB (the largest process)' \
    xargs -0 -n 2 -P "$cores" -a "$scratch/pairs" gdk-pixbuf-thumbnailer -s 128
