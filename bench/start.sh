#!/usr/bin/env bash
# start.sh: zelkovane-cli end to end at real scale, each run a process of its
# own measured by /usr/bin/time (elapsed seconds, peak resident memory).
# Needs the real list and the collection made by bench/gamelist.sh and
# bench/roms.sh (build/bench-data/). A stand-in emulator prints the captured
# list, so that the figures are the program's own and not the emulator's.
#   first run: version check, list read, games.dat written, the two
#              directories scanned (caches written), analysis, tree fill
#   later run: the same start from games.dat and the directory caches; the
#              first later run also writes the model image games.dat.model,
#              the others start from that image
#   refresh:   a later start, then the forced rescan, analysis and tree fill
#   tree:      a later start, then the 391,000 lines of the "All" tree printed
# The first run and the later ones must count the same sets: games.dat
# rebuilds the model the list gave.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$PWD/build/bin/zelkovane-cli
data=$PWD/build/bench-data
xml=$data/mame-listxml.xml
collection=$data/collection
[ -s "$xml" ] && [ -d "$collection/dir2" ] || {
  echo "run bench/gamelist.sh and bench/roms.sh first (they make the data)" >&2
  exit 1
}
if [ ! -x /usr/bin/time ]; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y time
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/mame" <<EOF
#!/bin/sh
case "\$1" in
  -help) echo "MAME v0.251 (bench)";;
  -listxml) exec cat '$xml';;
  *) exit 1;;
esac
EOF
chmod +x "$work/mame"
# The collection's directories, named in the settings before the first run.
mkdir -p "$work/home/.config/zelkovane"
printf '[Zelkovane]\nRomsPaths=%s/;%s/;\n' "$collection/dir1" "$collection/dir2" \
  > "$work/home/.config/zelkovane/zelkovane.ini"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
measure() {
  local what=$1
  shift
  /usr/bin/time -o "$work/time" -f "$what: %e s, peak %M KB" "$@" > "$work/out"
  echo "$(cat "$work/time")  $(grep -E '^(Complete|Partly|Missing)' "$work/out" | tr '\n' ' ')"
}

# The directory caches of an earlier bench run would make the first run a
# later one.
rm -f "$collection/dir1/zelkovane.dat" "$collection/dir2/zelkovane.dat"
measure "first run" "$cli" --yes --emulator "$work/mame" status
for i in 1 2 3; do measure "later run" "$cli" status; done
for i in 1 2; do measure "refresh" "$cli" --yes refresh; done
for i in 1 2; do measure "tree" "$cli" tree; done
