#!/usr/bin/env bash
# zoexport and zoimport on the largest mesh the format holds (the height-field
# grid, a real model's shape), in both glTF containers, against cp of the
# .prm, in one run. Each must take at most 10 times as long as cp and at most
# 16 times the .prm's size in memory, and at most 1.25 times the floor of its
# own job: one cat of the files it reads and the files it writes, into one
# file (reading the input and writing the output of both sizes, with nothing
# done in between). The same jobs on the degenerate mesh (no polygon with
# area: the worst case of the import, which drops most triangles of a
# compressed copy) are held to twice their floor.
source "$(dirname "$0")/lib.sh"

python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/degenerate.prm" --degenerate
for mesh in largest degenerate; do
    for container in glb gltf; do
        "$BIN/zoexport" "$WORK/$mesh.prm" "$WORK/$mesh.$container" > /dev/null
    done
done
size=$(stat -c %s "$WORK/largest.prm")
echo "input: $WORK/largest.prm, $size bytes; $RUNS runs each; peak limit $((16 * size / 1024)) kB"

cp_ms=$(bench_median_ms true "cp $WORK/largest.prm $WORK/copy.prm")
cp_kb=$(bench_peak_kb true "cp $WORK/largest.prm $WORK/copy.prm")
bench_header
bench_row cp largest.prm "$cp_ms" "$cp_ms" "$cp_kb"
# The files each job reads and writes, beside its command line: a .gltf's
# buffer lies in the .bin beside it.
files_of() {
    case "$1" in
        *.gltf) echo "$WORK/${1%.gltf}.gltf $WORK/${1%.gltf}.bin" ;;
        *) echo "$WORK/$1" ;;
    esac
}
notes=()
for step in "zoexport largest.prm out.glb 1.25" "zoexport largest.prm out.gltf 1.25" \
    "zoimport largest.glb out.prm 1.25" "zoimport largest.gltf out.prm 1.25" \
    "zoexport degenerate.prm out.glb 2" "zoexport degenerate.prm out.gltf 2" \
    "zoimport degenerate.glb out.prm 2" "zoimport degenerate.gltf out.prm 2"; do
    read -r program input output limit <<< "$step"
    cmd="$BIN/$program $WORK/$input $WORK/$output"
    # Into new files, as the floor's cat writes one: replacing the last run's
    # would add the freeing of its pages.
    # shellcheck disable=SC2046
    fresh="rm -f $(files_of "$output")"
    ms=$(bench_median_ms "$fresh" "$cmd")
    kb=$(bench_peak_kb "$fresh" "$cmd")
    bench_row "$program" "$input>${output##*.}" "$ms" "$cp_ms" "$kb"
    # shellcheck disable=SC2046
    floor=$(floor_ms $(files_of "$input") $(files_of "${output/out/${input%.*}}"))
    ratio=$(python3 -c "print('%.2f' % ($ms / $floor))")
    verdict=$(python3 -c "print('ok' if $ms <= $limit * $floor else 'FAILED')")
    notes+=("$program $input>${output##*.} against its floor ($floor ms): ${ratio}x (limit ${limit}x): $verdict")
done
printf '%s\n' "${notes[@]}"
