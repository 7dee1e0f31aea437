#!/usr/bin/env bash
# repair.sh: the audit and the repair at real scale, beside a reference that
# makes the same archive changes with Info-ZIP's unzip, zip and zip -d.
# Needs the real list captured by bench/gamelist.sh (build/bench-data/).
# Generates once a collection of the first 10,000 sets of the real list
# (their roms under their real names, data with their real CRCs, stored),
# with faults in about one set in ten (badly named archives, members under
# wrong names, clones' roms in clone archives, roms in another set's archive,
# unknown members, second copies in the later directory). Then, each on a
# fresh copy of it whose caches a first start has written (warm page cache):
#   (a) the audit on top of a start from the caches (both options)
#   (b) the repair of the audit's lines (the rebuild at its end included)
#   (c) the reference: the same lines as a shell script of unzip, zip -9 -j,
#       zip -d, mv, cp and rm
# After (b) a second audit must plan nothing. Each prints its time and the
# peak memory of its process.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/bin/zk_bench_repair
data=$PWD/build/bench-data
xml=$data/mame-listxml.xml
app=$data/roms-app
pristine=$data/repair-collection
work=$data/repair-work
[ -s "$xml" ] || { echo "run bench/gamelist.sh first (it captures the real list)" >&2; exit 1; }
for tool in zip unzip; do
  command -v $tool >/dev/null || { echo "$tool missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -x /usr/bin/time ]; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y time
fi
mkdir -p "$app"
[ -s "$app/games.dat" ] || build/bin/zk_bench_gamelist xml "$xml" "$app" >/dev/null
if [ ! -d "$pristine/dir2" ]; then
  rm -rf "$pristine"
  mkdir -p "$pristine/app"
  cp "$app/games.dat" "$pristine/app/"
  "$bin" gen "$pristine/app" "$pristine/dir1" "$pristine/dir2"
fi

# A fresh copy at the same place every time (the plan names its paths), with
# its caches written by a first start.
fresh() {
  rm -rf "$work"
  mkdir -p "$work"
  cp -a "$pristine/dir1" "$pristine/dir2" "$pristine/app" "$work/"
  "$bin" start "$work/app" "$work/dir1" "$work/dir2" >/dev/null
}
measure() {
  /usr/bin/time -o "$work.time" -f "%e s, peak %M KB" "$@"
  echo "    process: $(cat "$work.time")"
}

echo "== (a) audit (on top of a start from the caches)"
for i in 1 2 3; do
  fresh
  measure "$bin" audit "$work/app" "$work/dir1" "$work/dir2" "$data/repair-plan.txt"
done
echo "== (b) repair of those lines"
for i in 1 2 3; do
  fresh
  measure "$bin" repair "$work/app" "$work/dir1" "$work/dir2" "$data/repair-plan.txt"
done
echo "   then a second audit:"
"$bin" audit "$work/app" "$work/dir1" "$work/dir2" "$work/plan-again.txt"
echo "== (c) reference: the same archive changes with Info-ZIP's tools"
for i in 1 2 3; do
  fresh
  "$bin" reference "$data/repair-plan.txt" "$work/hand-over" "$work/reference.sh" >/dev/null
  /usr/bin/time -o "$work.time" -f "%e s, peak %M KB" bash "$work/reference.sh" 2>"$work.errors" || true
  echo "reference time: $(cat "$work.time") ($(wc -l < "$work.errors") lines on standard error)"
done
rm -rf "$work" "$work.time" "$work.errors"
