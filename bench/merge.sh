#!/usr/bin/env bash
# merge.sh: new roms at real scale. Needs the real list and the collection
# made by bench/gamelist.sh and bench/roms.sh (build/bench-data/). Generates
# once 1,000 dropped archives with 20,000 members (build/bench-data/drops/:
# real names and CRCs of sets the collection lacks, some renamed or in a
# folder, roms the collection already holds, unknown and empty files), then,
# each run a process of its own on a fresh copy of the collection, measured
# by /usr/bin/time (elapsed, peak resident memory):
#   intake:    listing the dropped archives alone, ReadZipFiles, the "All"
#              and "New" fills of the "New roms" tree
#   merge:     the start from the caches, the intake, then MergeNewRoms of
#              what is new (its own time printed apart)
#   reference: the same additions with Info-ZIP's unzip and zip (Debian
#              packages unzip and zip, installed when missing): each source
#              archive extracted once, each target archive given all its
#              additions in one zip run
# and checks that both leave the same members in every archive.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/bin/zk_bench_merge
data=$PWD/build/bench-data
app=$data/roms-app
collection=$data/collection
drops=$data/drops
[ -s "$app/games.dat" ] && [ -d "$collection/dir2" ] || {
  echo "run bench/gamelist.sh and bench/roms.sh first (they make the data)" >&2
  exit 1
}
missing=()
for tool in zip unzip time; do
  [ -x "/usr/bin/$tool" ] || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fresh copy of the collection (with its caches) and of games.dat.
fresh() {
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1/app"
  cp -a "$collection/dir1" "$collection/dir2" "$work/$1/"
  cp "$app/games.dat" "$work/$1/app/"
}
measure() {
  local what=$1
  shift
  /usr/bin/time -o "$work/time" -f "$what: %e s elapsed, peak %M KB" "$@"
  cat "$work/time"
}

if [ ! -d "$drops" ]; then
  fresh gen
  "$bin" gen "$work/gen/app" "$work/gen/dir1/" "$work/gen/dir2/" "$drops.tmp"
  mv "$drops.tmp" "$drops"
fi
du -sh "$drops"

echo "== intake and the \"New roms\" fills"
fresh intake
for i in 1 2 3; do
  measure intake "$bin" intake "$work/intake/app" "$work/intake/dir1/" "$work/intake/dir2/" "$drops"
done

echo "== merge"
for i in 1 2; do
  fresh ours
  measure merge "$bin" merge "$work/ours/app" "$work/ours/dir1/" "$work/ours/dir2/" "$drops" \
    "$work/plan"
done

echo "== reference: the same additions with Info-ZIP unzip and zip"
for i in 1 2; do
  fresh ref
  measure reference python3 bench/merge-reference.py "$work/plan" "$work/ours" "$work/ref"
done

"$bin" list "$work/ours/dir1" "$work/ours/dir2" > "$work/ours.list"
"$bin" list "$work/ref/dir1" "$work/ref/dir2" > "$work/ref.list"
if cmp -s "$work/ours.list" "$work/ref.list"; then
  echo "same members in every archive ($(wc -l < "$work/ours.list") members)"
else
  echo "the collections differ:" >&2
  diff "$work/ours.list" "$work/ref.list" | head -20 >&2
  exit 1
fi
