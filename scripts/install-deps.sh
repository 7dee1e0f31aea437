#!/usr/bin/env bash
# Installs the Debian packages the project builds with, when any is missing.
# Idempotent: with everything present it changes nothing and needs no network.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf   # compiler and build
  libzip-dev zlib1g-dev           # archive add, extract and delete; CRC-32
  libgtest-dev libgmock-dev       # unit tests
  libbenchmark-dev                # benchmarks
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
