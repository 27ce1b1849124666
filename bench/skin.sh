#!/usr/bin/env bash
# zoskin on the largest mesh the format holds, with 1, 25, 50 and 100
# specifications, against cp of the same file, in one run. zoskin changes its
# file in place, so before every timed run (of cp as well) a pristine copy is
# put in place.
source "$(dirname "$0")/lib.sh"
# The specifications hold '*': keep the shell from expanding them.
set -f

python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
size=$(stat -c %s "$WORK/largest.prm")
echo "input: $WORK/largest.prm, $size bytes; $RUNS runs each"

prepare="cp $WORK/largest.prm $WORK/skin.prm"

# A cycle of pairs of every kind (whole sheets, quarters, rotated and '*'
# targets) that keeps moving polygons around, so that later pairs still find
# work: the first N of it are one run's specifications.
cycle=(
    "a:*:*=b:*:*"
    "c:0,0:128x128=c:128,128:128x128"
    "d:*:*=e:*:*rot"
    "b:*:*=a:*:*"
    "c:128,128:128x128=c:0,0:128x128"
    "e:*:*=d:*:*"
    "f:0,0:128x256=g:128,0:*"
    "g:128,0:128x256=f:0,0:*"
    "*:0,0:64x64=*:*:*"
    "h:*:*=h:*:*rot"
)
specs() {
    local n=$1 out=() i
    for ((i = 0; i < n; ++i)); do out+=("${cycle[i % ${#cycle[@]}]}"); done
    echo "${out[*]}"
}

cp_ms=$(bench_median_ms "$prepare" "cp $WORK/largest.prm $WORK/copy.prm")
cp_kb=$(bench_peak_kb "$prepare" "cp $WORK/largest.prm $WORK/copy.prm")
bench_header
bench_row cp largest.prm "$cp_ms" "$cp_ms" "$cp_kb"
for n in 1 25 50 100; do
    cmd="$BIN/zoskin $WORK/skin.prm $(specs "$n")"
    ms=$(bench_median_ms "$prepare" "$cmd")
    kb=$(bench_peak_kb "$prepare" "$cmd")
    bench_row zoskin "largest.prm, $n spec(s)" "$ms" "$cp_ms" "$kb"
done
