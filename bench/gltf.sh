#!/usr/bin/env bash
# zoexport and zoimport on the largest mesh the format holds, in both glTF
# containers, against cp of the .prm, in one run. Each must take at most 10
# times as long as cp and at most 16 times the .prm's size in memory.
source "$(dirname "$0")/lib.sh"

python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
for container in glb gltf; do
    "$BIN/zoexport" "$WORK/largest.prm" "$WORK/largest.$container" > /dev/null
done
size=$(stat -c %s "$WORK/largest.prm")
echo "input: $WORK/largest.prm, $size bytes; $RUNS runs each; peak limit $((16 * size / 1024)) kB"

cp_ms=$(bench_median_ms true "cp $WORK/largest.prm $WORK/copy.prm")
cp_kb=$(bench_peak_kb true "cp $WORK/largest.prm $WORK/copy.prm")
bench_header
bench_row cp largest.prm "$cp_ms" "$cp_ms" "$cp_kb"
for step in "zoexport largest.prm out.glb" "zoexport largest.prm out.gltf" \
    "zoimport largest.glb out.prm" "zoimport largest.gltf out.prm"; do
    read -r program input output <<< "$step"
    cmd="$BIN/$program $WORK/$input $WORK/$output"
    ms=$(bench_median_ms true "$cmd")
    kb=$(bench_peak_kb true "$cmd")
    bench_row "$program" "$input>${output##*.}" "$ms" "$cp_ms" "$kb"
done
