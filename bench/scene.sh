#!/usr/bin/env bash
# zoscene and zoplace on a track of 2,000 placements of 40 models of 1,000
# polygons each. zoscene to .glb must take at most 1.5 times the sum of
# zoexport's times on the 40 models, zoplace at most 3 times cp of the scene
# file; memory must not grow with the placements beyond their records (the
# same runs on 20,000 placements show it).
source "$(dirname "$0")/lib.sh"

models=40
python3 "$BENCH_ROOT/bench/make_scene_track.py" "$WORK" "$models" 1000 2000 20000
cd "$WORK"
for count in 2000 20000; do
    cp "track-$count.fin" "place-$count.fin"
    "$BIN/zoscene" "track-$count.fin" "scene-$count.glb" > /dev/null
done
size=$(stat -c %s "scene-2000.glb")
echo "input: $models models of 1000 polygons, track-2000.fin; scene-2000.glb $size bytes; $RUNS runs each"

bench_header
export_ms=0
for ((m = 0; m < models; m++)); do
    name=$(printf 'm%02d' "$m")
    ms=$(bench_median_ms true "$BIN/zoexport $WORK/$name.prm $WORK/$name.glb")
    export_ms=$(python3 -c "print($export_ms + $ms)")
done
export_kb=$(bench_peak_kb true "$BIN/zoexport $WORK/m00.prm $WORK/m00.glb")
bench_row "zoexport" "40 models, the sum" "$export_ms" "$export_ms" "$export_kb"
cp_ms=$(bench_median_ms true "cp $WORK/scene-2000.glb $WORK/copy.glb")
cp_kb=$(bench_peak_kb true "cp $WORK/scene-2000.glb $WORK/copy.glb")
bench_row cp scene-2000.glb "$cp_ms" "$cp_ms" "$cp_kb"
for count in 2000 20000; do
    cmd="$BIN/zoscene $WORK/track-$count.fin $WORK/out-$count.glb"
    ms=$(bench_median_ms true "$cmd")
    kb=$(bench_peak_kb true "$cmd")
    bench_row zoscene "track-$count.fin>glb (/ export)" "$ms" "$export_ms" "$kb"
done
for count in 2000 20000; do
    cmd="$BIN/zoplace $WORK/scene-$count.glb $WORK/place-$count.fin"
    ms=$(bench_median_ms true "$cmd")
    kb=$(bench_peak_kb true "$cmd")
    bench_row zoplace "scene-$count.glb>fin (/ cp)" "$ms" "$cp_ms" "$kb"
done
cmp -s "track-2000.fin" "place-2000.fin" || echo "zoplace changed the untouched track-2000.fin" >&2
