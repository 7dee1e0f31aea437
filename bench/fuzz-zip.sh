#!/usr/bin/env bash
# fuzz-zip.sh [SECONDS] [libFuzzer options...]: builds the central-directory
# reader's libFuzzer target with clang and runs it (default 600 seconds) on
# the corpus in build/fuzz/corpus, with the seed archives that
# bench/fuzz-zip-seeds.py writes afresh into build/fuzz/seeds-zip on every
# run (plain, UTF-8 flagged and zip64 archives).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
bench/fuzz-build.sh zk_fuzz_read_directory
corpus=build/fuzz/corpus
seeds=build/fuzz/seeds-zip
mkdir -p "$corpus"
rm -rf "$seeds"
python3 bench/fuzz-zip-seeds.py "$seeds"
# New inputs go to the first directory, the corpus; the seeds are read only.
exec build/fuzz/bin/zk_fuzz_read_directory -max_total_time="$seconds" -dict=fuzz/zip.dict -max_len=70000 \
  -print_final_stats=1 "$@" "$corpus" "$seeds"
