#!/usr/bin/env bash
# Takes the documentation's pictures of the Windows program's main window and
# mail authentication dialog and sign-in dialog under Wine (virtual desktop on Xvfb):
#   docs/make_windows_screenshots.sh [BUILD_DIR [OUT_DIR]]   (default build/windows, docs)
# The pictures are docs/windows_main_window.png,
# docs/windows_authentication_dialog.png, docs/windows_signin_dialog.png,
# docs/windows_signin_code.png (the sign-in with a code),
# docs/windows_main_window_high_contrast.png,
# docs/windows_sending.png (the window while it mails, its byte count moving) and
# docs/windows_stop_question.png (the question closing it then asks). Build the window tests first:
# scripts/build_windows.sh --tests. With TAVZIP_WINDOW_DPI=192 the windows are
# drawn at 200 % (into an OUT_DIR of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/windows}"
program="$build/tests/gui_win32/gui_win32_tests.exe"
[ -f "$program" ] || { echo "Build the window tests first: $program is missing" >&2; exit 1; }
out="$(readlink -f "${2:-docs}")"
mkdir -p "$out"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
TAVZIP_SCREENSHOT_DIR="$shots" tests/gui_win32/run_window_tests.sh "$program" --gtest_filter='ScreenshotWin32Test.*'
python3 - "$shots" "$out" <<'PY'
import struct, sys, zlib
shots, out = sys.argv[1], sys.argv[2]
for name in ("windows_main_window", "windows_authentication_dialog", "windows_signin_dialog", "windows_signin_code",
             "windows_main_window_high_contrast", "windows_sending", "windows_stop_question"):
    data = open(f"{shots}/{name}.bmp", "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]
        rows.append(b"\0" + bytes(rgb))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(f"{out}/{name}.png", "wb").write(png)
PY
ls -l "$out"/windows_*.png
