#!/usr/bin/env bash
# fuzz-build.sh TARGET: builds one libFuzzer target with clang 14 (address
# and undefined-behaviour sanitizers, CMake option ZK_FUZZ) in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz
CXX=clang++-14 scripts/configure.sh build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON \
  -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCH=OFF
cmake --build build/fuzz --target "$1"
