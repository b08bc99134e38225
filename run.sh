#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
#   ./run.sh          the window program
#   ./run.sh --demo   the same on a sample installation with a local mail sink
#   ./run.sh --demo --signin   the same, sending with a sign-in (local sign-in service)
set -euo pipefail
cd "$(dirname "$0")"
# Only what the window, the command line and the demo need; ./test.sh adds the rest.
scripts/install_deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVZIP_TESTS=OFF -DTAVZIP_BENCH=OFF >/dev/null
targets=(tavzip-cli)
[ -d build/release/src/gui ] && targets+=(tavzip)  # the window, when Qt 6 was found
cmake --build build/release -j"$(nproc)" --target "${targets[@]}"

if [ "${1:-}" = "--demo" ] && [ "${2:-}" = "--signin" ]; then
  exec demo/run_signin_demo.sh build/release
fi
if [ "${1:-}" = "--demo" ]; then
  exec demo/run_demo.sh build/release
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # A server or a container: the window has nowhere to go.
  {
    echo "The TAV Zip window needs a desktop, and this session has none (DISPLAY and WAYLAND_DISPLAY are not set)."
    echo "  ./run.sh --demo                              tries everything through the command-line program"
    echo "  build/release/src/cli/tavzip-cli --help      lists the command-line program's commands"
  } >&2
  exit 1
fi
if [ -x build/release/src/gui/tavzip ]; then
  exec build/release/src/gui/tavzip
fi
echo "Built. The window program is not there yet; build/release/src/cli/tavzip-cli --help lists the commands."
