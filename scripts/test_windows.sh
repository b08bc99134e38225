#!/usr/bin/env bash
# Builds the Windows programs and their tests with mingw-w64, and the
# packages (zip and installer) as a release build makes them, and runs the
# suite under Wine, in a fresh Wine prefix below build/windows/: the
# installer test installs, upgrades and removes packages of its own there.
#   WINE64 (default /usr/lib/wine/wine64) picks the Wine loader.
set -euo pipefail
cd "$(dirname "$0")/.."

wine64=${WINE64:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wine64" ] || { echo "$0: $wine64 is missing (scripts/install_deps.sh installs wine64)" >&2; exit 1; }

scripts/build_windows.sh --tests

build=$PWD/build/windows
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"   # no Mono or Gecko prompts, no menus
"$wineserver" -k >/dev/null 2>&1 || true   # a server left from an earlier run
rm -rf "$WINEPREFIX" "$build/drive_t"
mkdir -p "$WINEPREFIX" "$build/drive_t"
# One server for the whole run: each test program then starts in a fraction
# of a second. It is stopped on every way out.
"$wineserver" -p >/dev/null 2>&1 </dev/null
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine64" wineboot -i >/dev/null 2>&1
# T: is the test drive of the suite; the programs share it, so they run one
# after another.
ln -sfn "$build/drive_t" "$WINEPREFIX/dosdevices/t:"

(cd "$build" && ctest --output-on-failure -j1 "$@")
