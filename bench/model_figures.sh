#!/usr/bin/env bash
# The model figures of docs/PERFORMANCE.md: pxu checksum --model and --diff on generated models
# (bench/model_gen), with their peak memory, against Python's json.load of the same file in the
# same run. Needs python3 for that ratio (it is skipped, and said so, where python3 is absent).
# Usage: bench/model_figures.sh BUILD_DIR [CORE [ITEMS]]   (BUILD_DIR: a release build)
set -euo pipefail
dir=$1
core=${2:-2}
items=${3:-1000000}
gen="$dir/bench/model_gen"
pxu="$dir/tools/pxu/pxu"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Seconds (the least of three runs) and peak resident KiB (the most) of a command on the pinned
# core, its output thrown away.
measure() {
  local best="" peak=0 t m
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$tmp/time" taskset -c "$core" "$@" >/dev/null || [ "$?" -eq 1 ]
    read -r t m < <(tail -1 "$tmp/time")
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
    if [ "$m" -gt "$peak" ]; then peak=$m; fi
  done
  echo "$best $peak"
}

"$gen" "$items" 0 1 >"$tmp/a.json"
"$gen" "$items" 5 1 >"$tmp/b.json"
"$gen" "$items" 0 1 2000 >"$tmp/inserts.json"   # 2,000 items inserted, spread evenly
"$gen" "$items" "$items" 1 >"$tmp/all.json"     # every value changed
bytes=$(stat -c %s "$tmp/a.json")
echo "model_gen $items 0 1: $bytes bytes ($((bytes / items)) per item); b.json: model_gen $items 5 1"

read -r t_model kib_model < <(measure "$pxu" checksum --model "$tmp/a.json")
read -r t_details kib_details < <(measure "$pxu" checksum --model "$tmp/a.json" --details)
read -r t_diff kib_diff < <(measure "$pxu" checksum --diff "$tmp/a.json" "$tmp/b.json")
read -r t_inserts kib_inserts < <(measure "$pxu" checksum --diff "$tmp/a.json" "$tmp/inserts.json")
read -r t_all kib_all < <(measure "$pxu" checksum --diff "$tmp/a.json" "$tmp/all.json")
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
mib() { calc "$1 / 1024"; }
echo "--model:           $t_model s, peak $(mib "$kib_model") MiB (bound 1.5 x file + 64 MiB = $(calc "1.5 * $bytes / 1048576 + 64") MiB)"
echo "--model --details: $t_details s, peak $(mib "$kib_details") MiB, $(calc "($kib_details - $kib_model) * 1024 / $items") bytes per item beyond --model"
echo "--diff a b:        $t_diff s ($(calc "$t_diff / $t_model") x --model), peak $(mib "$kib_diff") MiB (bound 2 x both files + 300 B per item = $(calc "(4 * $bytes + 300 * $items) / 1048576") MiB)"
echo "--diff 2,000 inserts: $t_inserts s ($(calc "$t_inserts / $t_diff") x the 5-item diff, bound 1.3), peak $(mib "$kib_inserts") MiB"
echo "--diff every item:   $t_all s ($(calc "$t_all / $t_diff") x the 5-item diff, bound 3), peak $(mib "$kib_all") MiB"
if command -v python3 >/dev/null; then
  read -r t_python kib_python < <(measure python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$tmp/a.json")
  echo "python3 json.load: $t_python s, peak $(mib "$kib_python") MiB; --model / json.load = $(calc "$t_model / $t_python")"
else
  echo "python3 json.load: skipped (no python3 on this machine)"
fi
