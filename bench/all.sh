#!/usr/bin/env bash
# Runs every benchmark script bench/*.sh and prints one table of all their
# rows, followed by each script's notes (its input, the number of runs).
source "$(dirname "$0")/lib.sh"

notes=$(mktemp)
trap 'rm -f "$notes"' EXIT

bench_table_header
for script in "$BENCH_ROOT"/bench/*.sh; do
    name=$(basename "$script")
    case $name in all.sh | lib.sh) continue ;; esac
    if [[ -s $notes ]]; then echo >> "$notes"; fi
    echo "$name:" >> "$notes"
    if ! BENCH_ALL=1 BENCH_ROW_FD=3 bash "$script" 3>&1 >> "$notes" 2>&1; then
        cat "$notes" >&2
        echo "bench/all.sh: $name failed" >&2
        exit 1
    fi
done
echo
cat "$notes"
