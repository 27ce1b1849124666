#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a given
# time, all side by side, so that the whole run takes that long however many
# targets there are (with fewer cores than processes they share the cores and
# each makes fewer executions). Exits non-zero when any target
# crashes, leaks, trips a sanitizer or fails one of its checks; the input that
# showed it is kept under <build>/artifacts/<target>/.
#
#   fuzz/run.sh SECONDS [TARGET...]      (default: every target)
#
# Settings: ZO_FUZZ_BUILD (build folder, default build/fuzz), ZO_FUZZ_WORKERS
# (processes per target through libFuzzer's fork mode, default 1),
# ZO_FUZZ_CXX (compiler, default clang++), ZO_FUZZ_TMP (where the targets'
# temporary folders go; default /dev/shm when there is one, for speed, else
# <build>/tmp). The corpus each target grows stays
# in <build>/corpus/<target>/ and is used again by the next run. A target with
# a dictionary, fuzz/<target>.dict, is given it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ || "$1" -eq 0 ]]; then
    echo "Usage: fuzz/run.sh SECONDS [TARGET...]" >&2
    exit 2
fi
seconds="$1"
shift
build="${ZO_FUZZ_BUILD:-$root/build/fuzz}"
workers="${ZO_FUZZ_WORKERS:-1}"
if [[ -n "${ZO_FUZZ_TMP:-}" ]]; then
    tmpbase="$ZO_FUZZ_TMP"
elif [[ -d /dev/shm && -w /dev/shm ]]; then
    tmpbase="/dev/shm/zofuzz-$$"
else
    tmpbase="$build/tmp"
fi

# The build's own output only when it fails, to say why.
mkdir -p "$build"
if ! { cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${ZO_FUZZ_CXX:-clang++}" &&
       cmake --build "$build"; } >"$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    echo "fuzz/run.sh: the fuzz targets did not build (above)" >&2
    exit 1
fi

if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    targets=()
    for bin in "$build"/bin/fuzz_*; do
        name="${bin##*/fuzz_}"
        [[ "$name" == seeds ]] || targets+=("$name")
    done
fi

rm -rf "$build/seeds"
"$build/bin/fuzz_seeds" "$build/seeds"

# One target's run. Its temporary files go to a folder of its own, removed
# afterwards; libFuzzer writes new corpus entries and any failing input.
run_target() {
    local target="$1"
    local tmp="$tmpbase/$target"
    mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs" "$tmp"
    local fork=()
    (( workers > 1 )) && fork=(-fork="$workers")
    # A target's dictionary, fuzz/<target>.dict, when it has one.
    local dict=()
    [[ -f "$root/fuzz/$target.dict" ]] && dict=(-dict="$root/fuzz/$target.dict")
    local status=0
    TMPDIR="$tmp" "$build/bin/fuzz_$target" "${fork[@]}" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target/" \
        "$build/corpus/$target" "$build/seeds/$target" >"$build/logs/$target.log" 2>&1 || status=$?
    rm -rf "$tmp"
    echo "$status" >"$build/logs/$target.status"
}

started="$(date +%s)"
for target in "${targets[@]}"; do
    if [[ ! -x "$build/bin/fuzz_$target" ]]; then
        echo "No fuzz target '$target'" >&2
        exit 2
    fi
    rm -f "$build/logs/$target.status"
    run_target "$target" &
done
wait
rmdir "$tmpbase" 2>/dev/null || true

failed=0
printf '%-16s %-8s %12s %8s %8s  %s\n' target result executions seconds corpus kept
for target in "${targets[@]}"; do
    log="$build/logs/$target.log"
    status="$(cat "$build/logs/$target.status" 2>/dev/null || echo 1)"
    # The plain mode ends with "Done N runs in S second(s)"; fork mode's last
    # status line starts "#N:" and ends with the time.
    runs="$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 \2/p' "$log" | tail -1)"
    if [[ -z "$runs" ]]; then
        runs="$(sed -n 's/^#\([0-9]*\):.* time: \([0-9]*\)s.*/\1 \2/p' "$log" | tail -1)"
    fi
    # A run cut short by a failure has only its progress lines "#N ...".
    if [[ -z "$runs" ]]; then
        runs="$(sed -n 's/^#\([0-9][0-9]*\)[^0-9].*/\1 ?/p' "$log" | tail -1)"
    fi
    read -r executions took <<<"${runs:-? ?}"
    corpus="$(find "$build/corpus/$target" -type f | wc -l)"
    kept="$(find "$build/artifacts/$target" -type f | tr '\n' ' ')"
    result=ok
    if [[ "$status" != 0 ]]; then
        result=FAILED
        failed=1
    fi
    printf '%-16s %-8s %12s %8s %8s  %s\n' "$target" "$result" "$executions" "$took" "$corpus" "$kept"
    if [[ "$status" != 0 ]]; then
        echo "--- end of $log:"
        tail -40 "$log"
    fi
done
echo "wall time: $(( $(date +%s) - started )) s"
exit "$failed"
