#!/usr/bin/env bash
# fuzz-gamelist.sh [SECONDS] [libFuzzer options...]: builds the game-list
# readers' libFuzzer target with clang and runs it (default 600 seconds) on
# the corpus in build/fuzz/corpus-gamelist, seeded with a small text and a
# small XML list.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
bench/fuzz-build.sh zk_fuzz_game_list
corpus=build/fuzz/corpus-gamelist
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  printf '0game (\n\tname a\n\tdescription "A"\n\tcloneof b\n\tromof b\n\trom ( name a.bin size 1 crc 0000000a )\n\trom ( name ng-sfix.rom size 1 crc 00000000 flags nodump )\n)\n' \
    > "$corpus/text"
  printf '1<?xml version="1.0"?>\n<!DOCTYPE mame [\n<!ELEMENT mame (machine+)>\n]>\n<mame build="x"><machine name="a" cloneof="b"><description>A &amp; B</description><rom name="a.bin" crc="0000000a" sha1="x"/><rom name="n" status="nodump"/><input players="1"><control type="joy"/></input></machine></mame>\n' \
    > "$corpus/xml"
fi
exec build/fuzz/bin/zk_fuzz_game_list -max_total_time="$seconds" -dict=fuzz/gamelist.dict \
  -print_final_stats=1 "$@" "$corpus"
