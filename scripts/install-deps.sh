#!/usr/bin/env bash
# install-deps.sh [fuzz]: installs the Debian packages the project builds
# and tests with, when any is missing; "fuzz" adds clang and its fuzzing
# runtime.
# Idempotent: with everything present it changes nothing and needs no network.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf   # compiler and build
  libzip-dev zlib1g-dev           # archive add, extract and delete; CRC-32
  libexpat1-dev                   # streaming XML game lists
  libgtest-dev libgmock-dev       # unit tests
  zip p7zip-full libarchive-tools advancecomp  # archives made by real tools, listed by a test
  libbenchmark-dev                # benchmarks
  qt6-base-dev libqt6svg6         # the desktop program; its pictures are SVG
  python3                         # the demonstration's rom maker
  xvfb xauth                      # screenshots on a virtual display
  desktop-file-utils              # checks the desktop entry
  dpkg-dev file                   # the Debian package and its computed dependencies
  unzip                           # the repair benchmark's reference (with zip)
)

if [ "${1:-}" = fuzz ]; then
  packages+=(clang-14 libclang-rt-14-dev python3)  # python3 writes the zip seeds
fi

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
