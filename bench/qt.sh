#!/usr/bin/env bash
# qt.sh: the desktop program at real scale beside the console program, on the
# same data and settings as bench/start.sh (the real list through a stand-in
# emulator, the 10,000-archive collection). A first console run writes
# games.dat and the directory caches; then, each in a process of its own
# measured by /usr/bin/time: zelkovane-cli status (a later start), and
# zk_bench_qt_tree, the same start in the desktop program's windows
# (offscreen), the "All" fill of the "Mame roms" tree with its first paint,
# and scrolling. Target: the desktop program's peak at most 1.5 times the
# console program's.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$PWD/build/bin/zelkovane-cli
qt=$PWD/build/bin/zk_bench_qt_tree
data=$PWD/build/bench-data
xml=$data/mame-listxml.xml
collection=$data/collection
[ -s "$xml" ] && [ -d "$collection/dir2" ] || {
  echo "run bench/gamelist.sh and bench/roms.sh first (they make the data)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/mame" <<EOS
#!/bin/sh
case "\$1" in
  -help) echo "MAME v0.251 (bench)";;
  -listxml) exec cat '$xml';;
  *) exit 1;;
esac
EOS
chmod +x "$work/mame"
mkdir -p "$work/home/.config/zelkovane"
printf '[Zelkovane]\nRomsPaths=%s/;%s/;\n' "$collection/dir1" "$collection/dir2" \
  > "$work/home/.config/zelkovane/zelkovane.ini"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
rm -f "$collection/dir1/zelkovane.dat" "$collection/dir2/zelkovane.dat"
"$cli" --yes --emulator "$work/mame" status > /dev/null
# A first start in the windows: the list read from the emulator, every
# archive read.
rm -f "$XDG_DATA_HOME/zelkovane/games.dat" "$collection/dir1/zelkovane.dat" \
  "$collection/dir2/zelkovane.dat"
echo "== first start in the desktop program (list and archives read)"
/usr/bin/time -f "zk_bench_qt_tree: %e s, peak %M KB" "$qt" 1 2>&1 | grep -v '^This plugin'
echo "== later starts, from games.dat and the directory caches"
for i in 1 2; do
  /usr/bin/time -f "zelkovane-cli status: %e s, peak %M KB" "$cli" status > /dev/null
done
for i in 1 2; do
  /usr/bin/time -f "zk_bench_qt_tree: %e s, peak %M KB" "$qt" 2>&1 | grep -v '^This plugin'
done
