#!/usr/bin/env bash
# The program's main job, on the demonstration that ships with the sources:
# builds the programs, gives the demo a fresh home below build/demo/ (its own
# HOME and XDG directories: nothing of the user's is read or touched), copies
# the demo emulator there, creates its rom directories, and runs
# zelkovane-cli once, told which emulator to use, printing the statistics.
# Then, when a display is there (DISPLAY or WAYLAND_DISPLAY set), it opens the
# desktop program zelkovane on the same demo; without one it runs the console
# program again and prints the "Mame roms" tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2

demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo/home"
cp -R examples/demo/emulator "$demo/mame"
python3 examples/demo/make-roms.py "$demo/mame" >&2

export HOME="$demo/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
cli="$PWD/build/bin/zelkovane-cli"

echo "\$ zelkovane-cli --yes --emulator $demo/mame/mame status"
"$cli" --yes --emulator "$demo/mame/mame" status
echo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "\$ zelkovane    (the desktop program on the same demo; close its window to end)"
  exec "$PWD/build/bin/zelkovane"
fi
echo "\$ zelkovane-cli tree    (no display: the console program shows the tree)"
"$cli" tree
