# Shared helpers of the benchmarks; sourced by each bench/*.sh script.
# Needs hyperfine and GNU time (Debian packages hyperfine and time) and python3.
set -euo pipefail

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=${BIN:-$BENCH_ROOT/build/default/bin}
# A tmpfs keeps the disk out of the figures.
WORK=${BENCH_DIR:-/dev/shm/zobench}
RUNS=${RUNS:-30}
mkdir -p "$WORK"

# bench_median_ms PREPARE COMMAND: median wall time of COMMAND in milliseconds,
# PREPARE run before every timed run (use true for nothing). COMMAND runs without
# a shell, so it is a program with plain arguments and absolute paths.
bench_median_ms() {
    local json="$WORK/.hyperfine.json"
    hyperfine --style none --warmup 3 --runs "$RUNS" -N --output=null --prepare "$1" "$2" \
        --export-json "$json" > /dev/null 2>&1
    python3 -c 'import json,sys; print("%.3f" % (1000*json.load(open(sys.argv[1]))["results"][0]["median"]))' "$json"
}

# bench_peak_kb PREPARE COMMAND: peak resident memory of one run, in kB.
bench_peak_kb() {
    bash -c "$1" > /dev/null 2>&1
    # shellcheck disable=SC2086
    /usr/bin/time -f %M $2 2>&1 > /dev/null | tail -n 1
}

# Run on its own, a script prints its table: bench_header, then its rows.
# Run by bench/all.sh (BENCH_ALL set), its rows go to file descriptor
# BENCH_ROW_FD, into the one table that all.sh heads, and whatever else it
# prints becomes that script's notes below the table.

# bench_row PROGRAM INPUT MEDIAN_MS BASELINE_MS PEAK_KB: one line of the table.
bench_row() {
    python3 -c 'import sys; p,i,m,b,k=sys.argv[1:]; print("%-10s %-34s %9.3f ms %6.2fx %8d kB" % (p,i,float(m),float(m)/float(b),int(k)))' "$@" >&"${BENCH_ROW_FD:-1}"
}

bench_table_header() {
    printf '%-10s %-34s %12s %7s %11s\n' program input median ratio peak
}

bench_header() {
    if [[ -z ${BENCH_ALL:-} ]]; then bench_table_header; fi
}

# floor_ms FILE...: median time of one cat of the files into a new file (run
# by a shell, whose own start hyperfine takes off), after BENCH_FLOOR_WARMUP
# runs (default 3) not counted.
floor_ms() {
    local json="$WORK/.hyperfine.json"
    hyperfine --style none --warmup "${BENCH_FLOOR_WARMUP:-3}" --runs "$RUNS" --output=null \
        --prepare "rm -f $WORK/floor.out" "cat $* > $WORK/floor.out" \
        --export-json "$json" > /dev/null 2>&1
    python3 -c 'import json,sys; print("%.3f" % (1000*json.load(open(sys.argv[1]))["results"][0]["median"]))' "$json"
}
