#!/usr/bin/env bash
# roms.sh: the rom scan, the analysis and the tree fill at real scale.
# Needs the real list captured by bench/gamelist.sh (build/bench-data/).
# Generates once a collection of 10,000 archives with 100,000 members in two
# directories, named after the real sets with their roms' names and CRCs,
# then measures, each in its own process: a minimal reference lister (end
# record and central directory of each archive), (a) ScanRoms with Force,
# (b) ScanRoms from the caches, (c) AnalyseRoms of the real-scale model, (d)
# FillTreeView "All". The archives stay in the page cache between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/zk_bench_roms
data=$PWD/build/bench-data
xml=$data/mame-listxml.xml
app=$data/roms-app
collection=$data/collection
[ -s "$xml" ] || { echo "run bench/gamelist.sh first (it captures the real list)" >&2; exit 1; }
mkdir -p "$app"
[ -s "$app/games.dat" ] || build/bin/zk_bench_gamelist xml "$xml" "$app" >/dev/null
if [ ! -d "$collection/dir2" ]; then
  "$bin" gen "$app/games.dat" "$collection/dir1" "$collection/dir2"
fi
dirs=("$collection/dir1/" "$collection/dir2/")
echo "== reference: end record and central directory of every archive"
for i in 1 2 3; do "$bin" reference "${dirs[@]}"; done
echo "== (a) ScanRoms with Force (archives read, caches written)"
for i in 1 2 3; do "$bin" scan "$app" "${dirs[@]}" force; done
echo "== (b) ScanRoms from the caches"
for i in 1 2 3; do "$bin" scan "$app" "${dirs[@]}" cache; done
echo "== (b2) the part of (b) that checks the caches against the disk (stat, stamps)"
for i in 1 2 3; do "$bin" stamps "$app" "${dirs[@]}"; done
echo "== (c) AnalyseRoms, real-scale model against the collection"
for i in 1 2 3; do "$bin" analyse "$app" "${dirs[@]}"; done
echo "== (d) FillTreeView All, real scale"
for i in 1 2 3; do "$bin" tree "$app" "${dirs[@]}"; done
