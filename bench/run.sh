#!/usr/bin/env bash
# Runs every benchmark program. Usage: bench/run.sh BUILD_DIR [extra benchmark flags]
set -euo pipefail
dir=$1; shift
for bin in "$dir"/*_bench; do
  echo "== $(basename "$bin")"
  "$bin" --benchmark_counters_tabular=true "$@"
done
