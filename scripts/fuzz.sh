#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each one
# for a given time over its seed corpus, tests/fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60); the targets default to every
# tests/fuzz/*_fuzz.cpp. The seeds in the tree are only read: inputs the
# fuzzer finds that reach new code go to build/fuzz/corpus/<target>/ and are
# used again by the next run. An input that crashes, hangs or leaks is kept
# in build/fuzz/findings/<target>/; the script then names it and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
case $seconds in '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

build=$PWD/build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVZIP_FUZZ=ON -DTAVZIP_GUI=OFF -DTAVZIP_TESTS=OFF -DTAVZIP_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  seeds=$PWD/tests/fuzz/corpus/$target
  found=$build/corpus/$target
  findings=$build/findings/$target
  [ -d "$seeds" ] || { echo "$0: no seed corpus $seeds" >&2; exit 1; }
  mkdir -p "$found" "$findings"
  echo "== $target: $seconds s over $(ls "$seeds" | wc -l) seeds and $(ls "$found" | wc -l) found inputs"
  # -timeout: one input taking longer than 10 s is a hang.
  if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$found" "$seeds" 2>"$build/$target.log"; then
    failed+=("$target")
    tail -n 40 "$build/$target.log" >&2
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (inputs under $build/findings/)" >&2
  exit 1
fi
echo "no findings"
