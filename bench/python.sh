#!/usr/bin/env bash
# The Python module on the largest mesh the format holds: loading it and
# reading one field of every polygon into NumPy (timed inside the process, so
# the interpreter's start is left out), against zocount's whole run on the
# same file, in one run. The module must take at most twice zocount's time.
source "$(dirname "$0")/lib.sh"

PYTHON=${PYTHON:-/usr/bin/python3}
export PYTHONPATH=${ZO_PYTHON_PATH:-$BENCH_ROOT/build/default/python}
python3 "$BENCH_ROOT/bench/make_largest_mesh.py" "$WORK/largest.prm"
echo "input: $WORK/largest.prm, $(stat -c %s "$WORK/largest.prm") bytes; $RUNS runs each"

count_ms=$(bench_median_ms true "$BIN/zocount $WORK/largest.prm")
count_kb=$(bench_peak_kb true "$BIN/zocount $WORK/largest.prm")
load_ms=$("$PYTHON" "$BENCH_ROOT/bench/python_load.py" "$WORK/largest.prm" "$RUNS")
load_kb=$(bench_peak_kb true "$PYTHON $BENCH_ROOT/bench/python_load.py $WORK/largest.prm 1")
bench_header
bench_row zocount largest.prm "$count_ms" "$count_ms" "$count_kb"
bench_row python "largest.prm: Mesh.load, texture" "$load_ms" "$count_ms" "$load_kb"
# For scale: a whole run of the interpreter (start, import of NumPy and the
# module, four loads) on the same file.
process_ms=$(bench_median_ms true "$PYTHON $BENCH_ROOT/bench/python_load.py $WORK/largest.prm 1")
bench_row python "largest.prm: whole process" "$process_ms" "$count_ms" "$load_kb"
python3 -c 'import sys; m, b = map(float, sys.argv[1:]); print("Mesh.load and one field: %.2fx zocount (at most 2x: %s); peak is the whole interpreter with NumPy" % (m / b, "yes" if m <= 2 * b else "NO"))' "$load_ms" "$count_ms"
