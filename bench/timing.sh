# Shared by the benchmark scripts, sourced after they set builder (the build_folder timed), folder,
# scratch (a private folder), count (the pictures) and rounds.

# The builder's cache of the folder, in the folder and in the central store beside the program, with
# the store's subfolders that this leaves empty (each run would otherwise leave one more to search).
forget_cache() {
    local store
    store="$(dirname "$builder")/DATA.QMB"
    rm -rf "${folder:?}/build_folder"
    find "$store" -name 'build_folder.*' -delete 2>/dev/null || true
    find "$store" -mindepth 1 -type d -empty -delete 2>/dev/null || true
}

# timed NAME COMMAND...: appends "seconds peak_kb" of one run to $scratch/NAME.
timed() {
    local name=$1
    shift
    /usr/bin/time -f '%e %M' -o "$scratch/one" "$@" >/dev/null 2>"$scratch/err" ||
        { echo "$(basename "$0"): $name failed:" >&2; cat "$scratch/err" >&2; exit 1; }
    cat "$scratch/one" >>"$scratch/$name"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { cut -d' ' -f1 "$scratch/$1" | median; }
peak_mb() { cut -d' ' -f2 "$scratch/$1" | median | awk '{ printf "%.0f", $1 / 1024 }'; }
rate() { awk -v n="$count" -v s="$1" 'BEGIN { printf "%.1f", (s > 0 ? n / s : 0) }'; }

# The table of medians: table_head TITLE, then table_row LABEL NAME for each NAME timed.
table_head() {
    echo "$1, $rounds rounds, medians of whole-process wall time and peak memory"
    printf '%-48s %10s %10s %10s\n' "" seconds files/s "peak MB"
}
table_row() {
    local s
    s=$(seconds "$2")
    printf '%-48s %10s %10s %10s\n' "$1" "$s" "$(rate "$s")" "$(peak_mb "$2")"
}
# ratio A B: A's median time divided by B's.
ratio() { awk -v a="$(seconds "$1")" -v b="$(seconds "$2")" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
