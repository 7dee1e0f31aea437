#!/usr/bin/env bash
# The program's main job. Until the console front end exists this builds the
# game model at one quarter of the real emulator list's size and resolves
# every rom of it, printing the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
exec build/bin/zk_bench_model --benchmark_filter='/25$'
