#!/usr/bin/env bash
# Installs the Debian packages that building, testing, fuzzing, benchmarking, the API reference,
# the ABI check and the Debian package need.
# Idempotent: packages already present are left alone; apt-get update runs at most once.
set -euo pipefail

packages=(
  build-essential g++ cmake make pkg-config git
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  libboost-dev libboost-log1.74-dev libboost-regex1.74-dev libboost-stacktrace1.74-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libsimdjson-dev libxxhash-dev libssl-dev
  doxygen abigail-tools python3 dpkg-dev jq
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
