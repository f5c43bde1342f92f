#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its seed corpus, as many targets at a
# time as there are cores (FUZZ_JOBS to choose). A target that finds a fault prints the end of
# its log; the script then fails once the others have finished.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
dir=$1; seconds=$2
root=$(cd "$(dirname "$0")" && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}
shopt -s nullglob

run_one() {
  local bin=$1 name work
  name=$(basename "$bin")
  work=$(mktemp -d)
  [ -d "$root/corpus/$name" ] && cp -r "$root/corpus/$name/." "$work/"
  if "$bin" -max_total_time="$seconds" -print_final_stats=0 -timeout=10 -rss_limit_mb=2048 \
    "$work" >"$work.log" 2>&1; then
    echo "fuzz: $name for ${seconds}s: $(tail -1 "$work.log")"
    rm -rf "$work" "$work.log"
  else
    echo "fuzz: $name FAILED (log $work.log)"
    tail -50 "$work.log"
    return 1
  fi
}

failed=0
running=0
for bin in "$dir"/*_fuzz; do
  if (( running >= jobs )); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$bin" &
  running=$((running + 1))
done
while (( running > 0 )); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
