#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# a normal build, then a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh

jobs=$(nproc)

echo "== normal build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVZIP_TESTS=ON -DTAVZIP_BENCH=ON >/dev/null
cmake --build build/release -j"$jobs"
(cd build/release && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

echo "== sanitizer build"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVZIP_SANITIZE=ON -DTAVZIP_GUI=OFF -DTAVZIP_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
(cd build/sanitize && TAVZIP_SANITIZED=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs")

echo "== Windows build, suite under Wine"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
  TAVZIP_LINUX_CLI="$PWD/build/release/src/cli/tavzip-cli" scripts/test_windows.sh
else
  echo "mingw-w64 or Wine missing: the Windows build is skipped"
fi
