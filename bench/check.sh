#!/usr/bin/env bash
# Holds the benchmarks to the bounds in bench/bounds.tsv: runs each program that the table names
# once, for just the benchmarks it lists (medians of REPETITIONS repetitions, pinned to the core
# BENCH_CPU with taskset where the machine allows), and prints one line per bound: figure,
# median, bound, pass or FAIL. Exits 1 when any bound fails or a figure is missing.
# Usage: bench/check.sh BUILD_DIR/bench. Needs jq (scripts/install-deps.sh installs it).
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
table="$here/bounds.tsv"
repetitions=${REPETITIONS:-5}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}

command -v jq >/dev/null || { echo "bench-check: jq is needed (scripts/install-deps.sh)" >&2; exit 2; }
pin=()
if command -v taskset >/dev/null && taskset -c "$cpu" true 2>/dev/null; then
  pin=(taskset -c "$cpu")
fi
echo "bench-check: ${pin[*]:-not pinned}, medians of $repetitions, load average $(cut -d' ' -f1-3 /proc/loadavg)"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
rows=$(grep -v '^#' "$table" | grep -v '^[[:space:]]*$')

# One run per program, filtered to its benchmarks.
for program in $(cut -f2 <<<"$rows" | sort -u); do
  names=$(awk -F'\t' -v p="$program" '$2 == p { print $3 }' <<<"$rows" | sort -u | paste -sd'|')
  echo "bench-check: running $program" >&2
  "${pin[@]}" "$dir/$program" --benchmark_filter="^($names)\$" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out/$program.json" 2>"$out/$program.err" ||
    { echo "bench-check: $program failed:" >&2; cat "$out/$program.err" >&2; exit 1; }
done

failed=0
printf '%-44s %10s %4s %6s  %s\n' figure median "" bound result
while IFS=$'\t' read -r figure program name counter direction bound; do
  value=$(jq -r --arg n "$name" --arg c "$counter" \
    '[.benchmarks[] | select(.run_name == $n and .aggregate_name == "median") | .[$c]][0] // empty' \
    "$out/$program.json")
  error=$(jq -r --arg n "$name" '[.benchmarks[] | select(.run_name == $n) | .error_message // empty][0] // empty' \
    "$out/$program.json")
  if [ -z "$value" ]; then
    printf '%-44s %10s %4s %6s  %s\n' "$figure" missing "$direction" "$bound" "FAIL ${error:-no such benchmark or counter}"
    failed=1
    continue
  fi
  if awk -v v="$value" -v b="$bound" -v d="$direction" 'BEGIN { exit !(d == "max" ? v <= b : v >= b) }'; then
    result=pass
  else
    result=FAIL
    failed=1
  fi
  printf '%-44s %10.3f %4s %6s  %s\n' "$figure" "$value" "$direction" "$bound" "$result"
done <<<"$rows"
exit $failed
