#!/usr/bin/env bash
# Release build of the programs into build/bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF
cmake --build build
