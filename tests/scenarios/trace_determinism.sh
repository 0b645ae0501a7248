#!/usr/bin/env bash
# The same seed and the same touches give the same trace, byte for byte.
set -euo pipefail
game="$1"
script="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  "$game" --headless --frames 900 --seed 4242 --data-dir "$work/data$run" --input "$script" --scene SampleScene \
          --trace "$work/trace$run.jsonl" 2>"$work/log$run.txt"
done
lines=$(wc -l < "$work/trace1.jsonl")
if [[ "$lines" -lt 10 ]]; then
  echo "trace too short ($lines lines)"; exit 1
fi
if ! cmp -s "$work/trace1.jsonl" "$work/trace2.jsonl"; then
  echo "traces differ:"; diff "$work/trace1.jsonl" "$work/trace2.jsonl" | head -20; exit 1
fi
echo "$lines identical trace lines"
