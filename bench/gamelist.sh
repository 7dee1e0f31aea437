#!/usr/bin/env bash
# gamelist.sh: the game list on the real emulator (Debian package mame,
# installed when missing). Captures its -listxml once into build/bench-data/,
# loads the list through the program with the real emulator, then measures
# (a) XML -> model -> games.dat, (b) the same machines as an old-style text
# list -> model -> games.dat, (c) games.dat -> model, each in its own process,
# beside a bare streaming parse of the XML by python3's expat binding. The
# games.dat of (b) must equal, byte for byte, the one read from the XML of
# the same machines.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/zk_bench_gamelist
data=$PWD/build/bench-data
mkdir -p "$data"
if ! command -v /usr/games/mame >/dev/null; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y mame
fi
xml=$data/mame-listxml.xml
[ -s "$xml" ] || /usr/games/mame -listxml > "$xml"

run() { echo "\$ $*" >&2; "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== reference: the emulator alone writing its list into a file"
for i in 1 2; do
  /usr/bin/time -f "emulator-alone time_s=%e peak_KB=%M" /usr/games/mame -listxml > "$work/alone.xml"
done
rm -f "$work/alone.xml"
echo "== the program on the real emulator (version check, -listinfo refused, -listxml read from a pipe)"
for i in 1 2; do
  rm -rf "$work/real"
  mkdir -p "$work/real"
  run "$bin" emulator /usr/games/mame "$work/real"
done

echo "== reference: bare streaming parse with python3 expat"
for i in 1 2 3; do python3 bench/expat_reference.py "$xml"; done

echo "== (a) XML -> model -> games.dat"
mkdir -p "$work/a"
for i in 1 2 3; do run "$bin" xml "$xml" "$work/a"; done
cmp "$work/a/games.dat" "$work/real/games.dat" && echo "same games.dat as through the emulator"

echo "== (b) old-style text list -> model -> games.dat"
run "$bin" to-text "$xml" "$work/list.txt" "$work/list.xml"
mkdir -p "$work/b" "$work/b-xml"
for i in 1 2 3; do run "$bin" text "$work/list.txt" "$work/b"; done
run "$bin" xml "$work/list.xml" "$work/b-xml"
cmp "$work/b/games.dat" "$work/b-xml/games.dat" && echo "text and XML of the same machines: identical games.dat"

echo "== (c) games.dat -> model"
for i in 1 2 3; do run "$bin" cache "$work/a"; done
ls -l "$xml" "$work/a/games.dat" "$work/list.txt"
