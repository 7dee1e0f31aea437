#!/usr/bin/env bash
# configure.sh BUILD_DIR [CMAKE ARGS...]: configures a build tree with Ninja.
set -euo pipefail
dir=$1
shift
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "$@"
