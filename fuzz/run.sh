#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its seed corpus.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
dir=$1; seconds=$2
root=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
for bin in "$dir"/*_fuzz; do
  name=$(basename "$bin")
  work=$(mktemp -d)
  [ -d "$root/corpus/$name" ] && cp -r "$root/corpus/$name/." "$work/"
  echo "fuzz: $name for ${seconds}s"
  "$bin" -max_total_time="$seconds" -print_final_stats=0 -timeout=10 -rss_limit_mb=2048 \
    "$work" >"$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
  tail -1 "$work.log"
  rm -rf "$work" "$work.log"
done
