#!/usr/bin/env bash
# The bench command: release build, then every benchmark. Each scale of the
# model benchmark runs in a process of its own, so that its peak memory is
# its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
for scale in 25 50 100; do
  build/bin/zk_bench_model --benchmark_filter="/${scale}\$" "$@"
done
build/bin/zk_bench_zip_list "$@"
bench/gamelist.sh
bench/roms.sh
bench/start.sh
bench/qt.sh
bench/repair.sh
bench/merge.sh
