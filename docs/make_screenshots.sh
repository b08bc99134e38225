#!/usr/bin/env bash
# Takes the documentation's pictures of the main window, the mail
# authentication dialog, the sign-in dialog and the folder browser under a virtual X server (Xvfb):
#   docs/make_screenshots.sh [BUILD_DIR]      (default build/release)
# The pictures are docs/main_window.png, docs/main_window_high_contrast.png,
# docs/authentication_dialog.png, docs/signin_dialog.png, docs/signin_dialog_code.png and
# docs/folder_browser.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
[ -x "$build/tests/gui_tests" ] || { echo "Build the window tests first: $build/tests/gui_tests is missing" >&2; exit 1; }
out="$(pwd)/docs"
TAVZIP_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tests/gui_tests" --gtest_filter='ScreenshotTest.*'
ls -l "$out"/main_window.png "$out"/main_window_high_contrast.png "$out"/authentication_dialog.png \
  "$out"/signin_dialog.png "$out"/signin_dialog_code.png "$out"/folder_browser.png
