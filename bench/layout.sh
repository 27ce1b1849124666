#!/usr/bin/env bash
# zolayout on the largest mesh the format holds (the height-field grid), with
# no specification and with ten, against cp of the same file and against its
# floor (one cat of the mesh and the picture it writes into one file: at most
# 2.5 times with no specification, 3 times with ten); the same on the
# degenerate mesh (every polygon over its neighbours), the worst case, held
# to no bound; then the picture's size for a
# quarter, a half and all of the mesh's polygons, which must grow in
# proportion (no more than 5% off the bytes per polygon of the whole mesh).
source "$(dirname "$0")/lib.sh"
# The specifications hold '*': keep the shell from expanding them.
set -f

python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/degenerate.prm" --degenerate
size=$(stat -c %s "$WORK/largest.prm")
echo "input: $WORK/largest.prm, $size bytes; $RUNS runs each"

specs="a:*:*=b:*:* c:0,0:128x128=c:128,128:128x128 d:*:*=e:*:*rot b:*:*=a:*:*
c:128,128:128x128=c:0,0:128x128 e:*:*=d:*:* f:0,0:128x256=g:128,0:*
g:128,0:128x256=f:0,0:* *:0,0:64x64=*:*:* h:*:*=h:*:*rot"

cp_ms=$(bench_median_ms true "cp $WORK/largest.prm $WORK/copy.prm")
cp_kb=$(bench_peak_kb true "cp $WORK/largest.prm $WORK/copy.prm")
bench_header
bench_row cp largest.prm "$cp_ms" "$cp_ms" "$cp_kb"
for mesh in largest degenerate; do
    for n in 0 10; do
        if [[ $n -eq 0 ]]; then args=""; limit=2.5; else args=$(echo $specs); limit=3; fi
        cmd="$BIN/zolayout $WORK/$mesh.prm $WORK/layout.svg $args"
        # Into a new file, as the floor's cat writes one.
        ms=$(bench_median_ms "rm -f $WORK/layout.svg" "$cmd")
        kb=$(bench_peak_kb "rm -f $WORK/layout.svg" "$cmd")
        bench_row zolayout "$mesh.prm, $n spec(s)" "$ms" "$cp_ms" "$kb"
        floor=$(floor_ms "$WORK/$mesh.prm" "$WORK/layout.svg")
        ratio=$(python3 -c "print('%.2f' % ($ms / $cp_ms))")
        against=$(python3 -c "print('%.2f' % ($ms / $floor))")
        if [[ $mesh == largest ]]; then
            verdict=$(python3 -c "print('ok' if $ms <= $limit * $floor else 'FAILED')")
            echo "zolayout $mesh.prm with $n spec(s): $ratio x cp (at most 20x), ${against}x its floor ($floor ms, limit ${limit}x): $verdict"
        else
            echo "zolayout $mesh.prm with $n spec(s) (worst case): $ratio x cp, ${against}x its floor ($floor ms)"
        fi
    done
done

# The first N polygons of the largest mesh, all its vertices.
python3 - "$WORK" <<'PY'
import struct, sys
work = sys.argv[1]
data = open(work + "/largest.prm", "rb").read()
polygons, vertices = struct.unpack_from("<HH", data)
body, tail = data[4:4 + 60 * polygons], data[4 + 60 * polygons:]
for share in (4, 2, 1):
    n = polygons // share
    with open("%s/part-%d.prm" % (work, share), "wb") as f:
        f.write(struct.pack("<HH", n, vertices) + body[:60 * n] + tail)
PY
whole=""
for share in 1 2 4; do
    "$BIN/zolayout" "$WORK/part-$share.prm" "$WORK/part-$share.svg" $specs > /dev/null
    bytes=$(stat -c %s "$WORK/part-$share.svg")
    polygons=$((65535 / share))
    echo "picture of $polygons polygons with 10 specs: $bytes bytes, $((bytes / polygons)) per polygon"
    if [[ -z $whole ]]; then whole=$((bytes / polygons)); fi
    python3 -c "import sys; w,b=$whole,$((bytes / polygons)); sys.exit(abs(b-w) > 0.05*w)" ||
        { echo "the picture's size is not in proportion to the polygons" >&2; exit 1; }
done
