#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build/windows/ and
# writes dist/TAVZip-<version>-win64.zip (the programs and README.txt).
#   --tests   build the test programs as well (run them with ctest under Wine)
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
for argument in "$@"; do
  case "$argument" in
    --tests) tests=ON ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres zip; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install_deps.sh installs it)" >&2; exit 1; }
done

build=build/windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVZIP_TESTS="$tests" -DTAVZIP_BENCH=OFF -DTAVZIP_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
programs=("$build/src/cli/tavzip-cli.exe")
programs+=("$build/src/gui_win32/tavzip.exe")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "${programs[@]}" "$stage/"
sed "s/@VERSION@/$version/" scripts/windows_readme.txt | sed 's/$/\r/' >"$stage/README.txt"
mkdir -p dist
archive="dist/TAVZip-$version-win64.zip"
rm -f "$archive"
(cd "$stage" && zip -q -X "$OLDPWD/$archive" ./*)
echo "$archive:"
unzip -l "$archive" | sed -n '4,$p'
