#!/usr/bin/env bash
# The track programs on a placement file of 1,000,000 records (72 MB):
# zostart's peak memory against a file of 10 records (it streams, so the two
# must lie within 1 MB), zoshift against cp of the file in the same run (at
# most 2.5 times cp's median), zostart's time against the printf yardstick
# (bench/start_printf.c: the same listing, one printf call a line; zostart
# must take at most 0.4 times as long), and the share of zostart's time
# spent converting its numbers.
source "$(dirname "$0")/lib.sh"

python3 "$BENCH_ROOT/bench/make_placements.py" 1000000 "$WORK/pristine.fin"
python3 "$BENCH_ROOT/bench/make_placements.py" 10 "$WORK/small.fin"
size=$(stat -c %s "$WORK/pristine.fin")
echo "input: $WORK/pristine.fin, 1000000 records, $size bytes; $RUNS runs each"

# zoshift rewrites its file in place: every timed run starts from a fresh copy
# of the pristine file, and cp is timed with the same preparation.
prepare="cp $WORK/pristine.fin $WORK/work.fin"
cp_ms=$(bench_median_ms "$prepare" "cp $WORK/work.fin $WORK/copy.fin")
cp_kb=$(bench_peak_kb "$prepare" "cp $WORK/work.fin $WORK/copy.fin")
shift_ms=$(bench_median_ms "$prepare" "$BIN/zoshift $WORK/work.fin 1 2 3")
shift_kb=$(bench_peak_kb "$prepare" "$BIN/zoshift $WORK/work.fin 1 2 3")
start_ms=$(bench_median_ms true "$BIN/zostart $WORK/pristine.fin")
start_kb=$(bench_peak_kb true "$BIN/zostart $WORK/pristine.fin")
small_ms=$(bench_median_ms true "$BIN/zostart $WORK/small.fin")
small_kb=$(bench_peak_kb true "$BIN/zostart $WORK/small.fin")
cc -O2 -o "$WORK/start_printf" "$BENCH_ROOT/bench/start_printf.c" -lm
cmp -s <("$WORK/start_printf" "$WORK/pristine.fin") <("$BIN/zostart" "$WORK/pristine.fin") ||
    echo "the printf yardstick's listing differs from zostart's" >&2
printf_ms=$(bench_median_ms true "$WORK/start_printf $WORK/pristine.fin")
printf_kb=$(bench_peak_kb true "$WORK/start_printf $WORK/pristine.fin")

bench_header
bench_row cp pristine.fin "$cp_ms" "$cp_ms" "$cp_kb"
bench_row zoshift "pristine.fin (in place) 1 2 3" "$shift_ms" "$cp_ms" "$shift_kb"
bench_row zostart pristine.fin "$start_ms" "$cp_ms" "$start_kb"
bench_row zostart small.fin "$small_ms" "$cp_ms" "$small_kb"
bench_row printf "pristine.fin (the yardstick)" "$printf_ms" "$cp_ms" "$printf_kb"

verdict() { if python3 -c "import sys; sys.exit(0 if $1 else 1)"; then echo ok; else echo FAILED; fi; }
echo "zostart peak memory, 1000000 records against 10: $((start_kb - small_kb)) kB more" \
    "(limit 1024 kB): $(verdict "$start_kb - $small_kb <= 1024")"
echo "zostart against the printf yardstick ($printf_ms ms): $(python3 -c "print('%.2f' % ($start_ms / $printf_ms))")x" \
    "(limit 0.4x): $(verdict "$start_ms <= 0.4 * $printf_ms")"
echo "zoshift against cp: $(python3 -c "print('%.2f' % ($shift_ms / $cp_ms))")x" \
    "(limit 2.5x): $(verdict "$shift_ms <= 2.5 * $cp_ms")"

# Where zostart's time goes: the share of its samples in the number
# conversion (std::to_chars, the only code of the C++ library's shared object
# that the listing runs), in writing the lines (fwrite, inclusive) and in
# reading the records (readBlock, inclusive).
if command -v perf > /dev/null && perf record -q -o "$WORK/zostart.perf" --call-graph dwarf -F 2000 \
        -- "$BIN/zostart" "$WORK/pristine.fin" > /dev/null 2> "$WORK/perf.err"; then
    {
        perf report -i "$WORK/zostart.perf" --no-children --sort dso --stdio -g none 2> /dev/null
        perf report -i "$WORK/zostart.perf" --children --sort symbol --stdio -g none 2> /dev/null
    } | python3 -c '
import re, sys
share = {}
for line in sys.stdin:
    m = re.match(r"\s*([\d.]+)%\s+(?:[\d.]+%\s+)?(?:\[\.\]\s+)?(\S+)", line)
    if m:
        share.setdefault(m.group(2), float(m.group(1)))
def best(names):
    return max((share.get(n, 0.0) for n in names), default=0.0)
def prefixed(prefix):
    return max((v for n, v in share.items() if n.startswith(prefix)), default=0.0)
print("zostart time in number conversion: %.1f%%, writing lines: %.1f%%, record reads: %.1f%% (perf samples)" % (
    prefixed("libstdc++.so"),
    best(["__GI__IO_fwrite", "_IO_fwrite", "fwrite"]),
    best(["zo::readBlock", "readBlock"])))'
elif command -v valgrind > /dev/null; then
    # Without perf: instruction counts on a tenth of the records.
    python3 "$BENCH_ROOT/bench/make_placements.py" 100000 "$WORK/tenth.fin"
    valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" \
        "$BIN/zostart" "$WORK/tenth.fin" > /dev/null 2> /dev/null
    callgrind_annotate --inclusive=yes "$WORK/callgrind.out" 2> /dev/null | grep -E "PROGRAM TOTALS|to_chars|fwrite|readBlock" | head -n 6
else
    echo "neither perf nor valgrind: formatting share not measured"
fi
