#!/usr/bin/env bash
# Takes the documentation's pictures of the main window and the mail
# authentication dialog under a virtual X server (Xvfb):
#   docs/make_screenshots.sh [BUILD_DIR]      (default build/release)
# The pictures are docs/main_window.png and docs/authentication_dialog.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
[ -x "$build/tests/gui_tests" ] || { echo "Build the window tests first: $build/tests/gui_tests is missing" >&2; exit 1; }
out="$(pwd)/docs"
TAVZIP_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tests/gui_tests" --gtest_filter='ScreenshotTest.*'
ls -l "$out"/main_window.png "$out"/authentication_dialog.png
