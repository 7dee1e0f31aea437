#!/usr/bin/env bash
# package.sh: the Debian package of both programs, made by CPack from the
# Release build in build/ (scripts/build.sh). Its dependencies are computed
# from the programs' libraries (dpkg-shlibdeps), plus the SVG plugin that Qt
# loads at run time for the pictures. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
(cd build && cpack -G DEB >&2)
ls -1 "$PWD"/build/zelkovane_*.deb
