#!/usr/bin/env bash
# zocheck on the largest mesh the format holds and on a track of 1,000,000
# placements (72 MB) with its models, each against one read of the files it
# reads (cat of them all, in the same run): at most 2 times that for the
# model, 3 times for the track, whose placements twice are found by a pass
# of their own (over their hashes, kept in buckets as the records are read).
source "$(dirname "$0")/lib.sh"

python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
python3 "$BENCH_ROOT/bench/make_placements.py" 1000000 "$WORK/check.fin"
# The track's models: the sample's tree under every name it places.
mkdir -p "$WORK/check-models"
for model in tree barrel02 lamppost fence house_big; do
    cp "$BENCH_ROOT/examples/tree.prm" "$WORK/check-models/$model.prm"
done
models=("$WORK"/check-models/*.prm)
echo "input: $WORK/largest.prm, $(stat -c %s "$WORK/largest.prm") bytes;" \
    "$WORK/check.fin, 1000000 records, $(stat -c %s "$WORK/check.fin") bytes, and ${#models[@]} models;" \
    "$RUNS runs each"

mesh_read_ms=$(bench_median_ms true "cat $WORK/largest.prm")
mesh_read_kb=$(bench_peak_kb true "cat $WORK/largest.prm")
mesh_ms=$(bench_median_ms true "$BIN/zocheck $WORK/largest.prm")
mesh_kb=$(bench_peak_kb true "$BIN/zocheck $WORK/largest.prm")
track_read="cat $WORK/check.fin ${models[*]}"
track_read_ms=$(bench_median_ms true "$track_read")
track_read_kb=$(bench_peak_kb true "$track_read")
track_cmd="$BIN/zocheck --track $WORK/check.fin --models $WORK/check-models"
track_ms=$(bench_median_ms true "$track_cmd")
track_kb=$(bench_peak_kb true "$track_cmd")

bench_header
bench_row cat largest.prm "$mesh_read_ms" "$mesh_read_ms" "$mesh_read_kb"
bench_row zocheck largest.prm "$mesh_ms" "$mesh_read_ms" "$mesh_kb"
bench_row cat "check.fin + models" "$track_read_ms" "$track_read_ms" "$track_read_kb"
bench_row zocheck "--track check.fin" "$track_ms" "$track_read_ms" "$track_kb"

verdict() { if python3 -c "import sys; sys.exit(0 if $1 else 1)"; then echo ok; else echo FAILED; fi; }
echo "zocheck on the model against one read: $(python3 -c "print('%.2f' % ($mesh_ms / $mesh_read_ms))")x" \
    "(limit 2x): $(verdict "$mesh_ms <= 2 * $mesh_read_ms")"
echo "zocheck on the track against one read: $(python3 -c "print('%.2f' % ($track_ms / $track_read_ms))")x" \
    "(limit 3x): $(verdict "$track_ms <= 3 * $track_read_ms")"
