#!/usr/bin/env bash
# The ABI of libpx_utility.so as built by the release preset, against the baseline kept in
# abi/libpx_utility.abi (an abidw dump of the public types and the exported symbols).
#
#   scripts/abi.sh baseline [BUILD_DIR]   rewrite the baseline from BUILD_DIR's library
#   scripts/abi.sh check [BUILD_DIR]      compare BUILD_DIR's library with the baseline
#
# BUILD_DIR defaults to build/release (`make abi-baseline` builds it and runs the first form).
# check fails when the library exports a symbol of the standard library, Boost or a detail
# namespace, or when abidiff finds an incompatible change (removed or changed interfaces) and
# the SONAME stayed the same. Added interfaces and compatible changes are listed, not failed.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:?usage: scripts/abi.sh baseline|check [BUILD_DIR]}
build=${2:-build/release}
library="$build/px_utility/libpx_utility.so"
baseline=abi/libpx_utility.abi

dump() {
  abidw --no-corpus-path --no-show-locs --drop-private-types --exported-interfaces-only --no-comp-dir-path \
    --headers-dir px_utility --headers-dir host --headers-dir "$build/generated/include" \
    --out-file "$2" "$1"
}
soname() {
  sed -n "s/.*soname='\([^']*\)'.*/\1/p" "$1" | head -n 1
}

case "$mode" in
baseline)
  dump "$library" "$baseline"
  echo "abi: wrote $baseline ($(soname "$baseline"))"
  ;;
check)
  # The name of each exported symbol, without its parameter list.
  foreign=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt | sed 's/(.*//' |
    grep -E '^(((typeinfo|typeinfo name|vtable|VTT|guard variable|construction vtable) for )|((non-)?virtual thunk to ))?(std::|boost::|__gnu_cxx::)|^pxu::detail::' || true)
  if [ -n "$foreign" ]; then
    echo "abi: $library exports symbols that are not its own:" >&2
    echo "$foreign" >&2
    exit 1
  fi
  current=$(mktemp)
  trap 'rm -f "$current"' EXIT
  dump "$library" "$current"
  status=0
  abidiff --no-added-syms "$baseline" "$current" || status=$?
  # abidiff's exit status is a bit set: 1 error, 2 usage, 4 ABI change, 8 incompatible change.
  if [ $((status & 3)) -ne 0 ]; then
    echo "abi: abidiff failed (status $status)" >&2
    exit 1
  fi
  if [ $((status & 8)) -ne 0 ]; then
    if [ "$(soname "$baseline")" != "$(soname "$current")" ]; then
      echo "abi: incompatible changes with a new SONAME ($(soname "$current")): run make abi-baseline"
    else
      echo "abi: incompatible change against $baseline with the same SONAME $(soname "$current")." >&2
      echo "abi: keep the interface, or raise the major version (and so the SONAME), then run make abi-baseline" >&2
      exit 1
    fi
  fi
  echo "abi: libpx_utility is compatible with $baseline"
  ;;
*)
  echo "usage: scripts/abi.sh baseline|check [BUILD_DIR]" >&2
  exit 2
  ;;
esac
