#!/usr/bin/env bash
# The mesh converters and the statistics report on the largest mesh the format
# holds, against cp of the same file, in one run.
source "$(dirname "$0")/lib.sh"

python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
"$BIN/zoexpand" "$WORK/largest.prm" "$WORK/largest.i-p" > /dev/null
size=$(stat -c %s "$WORK/largest.prm")
echo "input: $WORK/largest.prm, $size bytes; $RUNS runs each"

cp_ms=$(bench_median_ms true "cp $WORK/largest.prm $WORK/copy.prm")
cp_kb=$(bench_peak_kb true "cp $WORK/largest.prm $WORK/copy.prm")
bench_header
bench_row cp largest.prm "$cp_ms" "$cp_ms" "$cp_kb"
for step in "zoexpand largest.prm out.i-p" "zocompact largest.i-p out.prm" "zocount largest.prm" "zocount largest.i-p"; do
    read -r program input output <<< "$step"
    cmd="$BIN/$program $WORK/$input${output:+ $WORK/$output}"
    ms=$(bench_median_ms true "$cmd")
    kb=$(bench_peak_kb true "$cmd")
    bench_row "$program" "$input" "$ms" "$cp_ms" "$kb"
done
