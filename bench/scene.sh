#!/usr/bin/env bash
# zoscene and zoplace on tracks of 1,000 to 1,000,000 placements (the most a
# scene holds) of 40 models of 1,000 polygons each, spread over a plane and
# turned about every axis. zoscene's floor is one cat of the files it reads
# (the .fin and the models) and the .glb it writes, into one file; zoplace's
# is cp of the scene. Each must take at most 3 times its floor; zoplace's
# peak memory at most 16 MB and 200 bytes a placement, on the untouched scene
# and on the scene with every placement moved (bench/move_scene_nodes.py).
source "$(dirname "$0")/lib.sh"

models=40
counts=${SCENE_COUNTS:-1000 10000 100000 1000000}
# Runs of the largest tracks, which take seconds each.
large_runs=${RUNS_LARGE:-5}
# shellcheck disable=SC2086
python3 "$BENCH_ROOT/bench/make_scene_track.py" "$WORK" "$models" 1000 $counts --any-axis
cd "$WORK"
model_files=$(for ((m = 0; m < models; m++)); do printf "$WORK/m%02d.prm " "$m"; done)
for count in $counts; do
    cp "track-$count.fin" "place-$count.fin"
    "$BIN/zoscene" "track-$count.fin" "scene-$count.glb" > /dev/null || true
done
echo "input: $models models of 1000 polygons; tracks of $counts placements, turned about every axis;" \
    "$RUNS runs each ($large_runs from 100000 placements)"

verdict() { if python3 -c "import sys; sys.exit(0 if $1 else 1)"; then echo ok; else echo FAILED; fi; }

bench_header
notes=()
for count in $counts; do
    saved_runs=$RUNS
    if ((count >= 100000)); then RUNS=$large_runs; fi
    if [[ ! -s scene-$count.glb ]]; then
        notes+=("zoscene refuses track-$count.fin: $("$BIN/zoscene" "track-$count.fin" "$WORK/out-$count.glb" 2>&1 | head -n 1)")
        RUNS=$saved_runs
        continue
    fi
    size=$(stat -c %s "scene-$count.glb")
    cp_ms=$(bench_median_ms true "cp $WORK/scene-$count.glb $WORK/copy.glb")
    cp_kb=$(bench_peak_kb true "cp $WORK/scene-$count.glb $WORK/copy.glb")
    bench_row cp "scene-$count.glb" "$cp_ms" "$cp_ms" "$cp_kb"
    # shellcheck disable=SC2086
    floor=$(BENCH_FLOOR_WARMUP=1 floor_ms "$WORK/track-$count.fin" $model_files "$WORK/scene-$count.glb")
    # The last run's output removed first, as the floor's is: replacing it
    # would add the freeing of its pages to the run.
    cmd="$BIN/zoscene $WORK/track-$count.fin $WORK/out-$count.glb"
    ms=$(bench_median_ms "rm -f $WORK/out-$count.glb" "$cmd")
    kb=$(bench_peak_kb "rm -f $WORK/out-$count.glb" "$cmd")
    bench_row zoscene "track-$count.fin>glb (/ cp)" "$ms" "$cp_ms" "$kb"
    notes+=("zoscene track-$count.fin against its floor ($floor ms): $(python3 -c "print('%.2f' % ($ms / $floor))")x (limit 3x): $(verdict "$ms <= 3 * $floor")")
    cmd="$BIN/zoplace $WORK/scene-$count.glb $WORK/place-$count.fin"
    if "$BIN/zoplace" "scene-$count.glb" "place-$count.fin" > "$WORK/place.out" 2>&1; then
        ms=$(bench_median_ms true "$cmd")
        kb=$(bench_peak_kb true "$cmd")
        bench_row zoplace "scene-$count.glb>fin (/ cp)" "$ms" "$cp_ms" "$kb"
        limit_kb=$(((16 * 1024 * 1024 + 200 * count) / 1024))
        notes+=("zoplace scene-$count.glb ($size bytes): $(python3 -c "print('%.2f' % ($ms / $cp_ms))")x cp (limit 3x): $(verdict "$ms <= 3 * $cp_ms"); peak $kb kB (limit $limit_kb kB): $(verdict "$kb <= $limit_kb")")
        cmp -s "track-$count.fin" "place-$count.fin" || notes+=("zoplace changed the untouched track-$count.fin: FAILED")
        # Every placement moved half a metre, as a modeller's drag leaves it;
        # each run on a fresh copy of the track.
        python3 "$BENCH_ROOT/bench/move_scene_nodes.py" "scene-$count.glb" "moved-$count.glb"
        cmd="$BIN/zoplace $WORK/moved-$count.glb $WORK/place-$count.fin"
        prep="cp $WORK/track-$count.fin $WORK/place-$count.fin"
        ms=$(bench_median_ms "$prep" "$cmd")
        kb=$(bench_peak_kb "$prep" "$cmd")
        bench_row zoplace "moved-$count.glb>fin (/ cp)" "$ms" "$cp_ms" "$kb"
        notes+=("zoplace moved-$count.glb (every placement moved): $(python3 -c "print('%.2f' % ($ms / $cp_ms))")x cp; peak $kb kB (limit $limit_kb kB): $(verdict "$kb <= $limit_kb")")
        rm -f "moved-$count.glb"
        cp "track-$count.fin" "place-$count.fin"
    else
        notes+=("zoplace refuses scene-$count.glb ($size bytes): $(head -n 1 "$WORK/place.out")")
    fi
    RUNS=$saved_runs
done
printf '%s\n' "${notes[@]}"
