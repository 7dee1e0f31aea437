#!/usr/bin/env bash
# Pictures of the desktop program's windows on the demonstration, taken on a
# virtual X display (Xvfb) and written to docs/screenshots/: the main window
# after the start, the start-up progress window during the load, the options
# dialog, the audit-options dialog and the about box. The demo gets a home of
# its own in a scratch directory; the console program names the emulator
# first, as a user would in the chooser.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
cmake --build build --target zk_qt_screenshots >&2

demo="${TMPDIR:-/tmp}/zelkovane-demo"
rm -rf "$demo"
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/home"
cp -R examples/demo/emulator "$demo/mame"
python3 examples/demo/make-roms.py "$demo/mame" >/dev/null
export HOME="$demo/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$demo/run"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
build/bin/zelkovane-cli --yes --emulator "$demo/mame/mame" status >/dev/null

mkdir -p docs/screenshots
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  build/bin/zk_qt_screenshots "$PWD/docs/screenshots"
