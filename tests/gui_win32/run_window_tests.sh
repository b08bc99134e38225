#!/usr/bin/env bash
# Runs the Win32 window tests under Wine on a virtual X server:
#   run_window_tests.sh PROGRAM.exe [gtest options]
# A fresh Wine prefix under a temporary folder, with the fonts of fonts-wine in its Fonts folder, a
# virtual desktop that gives the windows their frames, drive T: mapped to an
# empty folder, and Debian's aiosmtpd accepting the login librarian / s3cret,
# named to the tests in TAVZIP_AIOSMTPD_PORT and TAVZIP_AIOSMTPD_OUT.
# TAVZIP_SCREENSHOT_DIR, when set, is passed on as a Windows path.
# TAVZIP_WINDOW_DPI, when set (192 for 200 %), is the prefix's screen DPI,
# on a screen and desktop large enough for the windows at that size.
set -euo pipefail
program=$(readlink -f "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)

work=$(mktemp -d "${TMPDIR:-/tmp}/tavzip-window-tests.XXXXXX")
pids=()
# A prefix of its own, with its own server: the window programs need a
# desktop on this run's display, which a prefix booted without one lacks.
export WINEPREFIX=$work/prefix
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$server" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# A display of our own.
exec 3>"$work/display"
dpi=${TAVZIP_WINDOW_DPI:-96}
screen=1280x1024 desktop=1024x768
if [ "$dpi" -gt 96 ]; then screen=2560x2048 desktop=2400x1900; fi
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

"$wine" wineboot -i >/dev/null 2>&1
"$server" -w
# Wine does not look in its own font folder by itself: "MS Sans Serif"
# renders once the fonts are in the prefix's Fonts folder.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# A virtual desktop gives the windows their frames; it is set while no
# program of the prefix runs, so that the desktop starts with it.
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop" /f >/dev/null 2>&1
if [ "$dpi" != 96 ]; then
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi
"$server" -w
"$server" -p
# One small program holds the desktop for the run, so that the window
# program started after it finds the desktop ready.
"$wine" explorer /desktop=Default,"$desktop" >/dev/null 2>&1 &
pids+=($!)

# Drive T:, the tests' drive.
mkdir -p "$work/t"
ln -sfn "$work/t" "$WINEPREFIX/dosdevices/t:"
mkdir -p "$work/mail"

python3=/usr/bin/python3
[ -x "$python3" ] || python3=$(command -v python3)
"$python3" "$here/../peers/smtp_aiosmtpd_server.py" --out "$work/mail" --user librarian --password s3cret \
  >"$work/mail.port" 2>"$work/mail.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/mail.port" ] && break; sleep 0.05; done
export TAVZIP_AIOSMTPD_PORT=$(cut -d' ' -f1 "$work/mail.port")
export TAVZIP_AIOSMTPD_OUT=$(windows_path "$work/mail")
if [ -n "${TAVZIP_SCREENSHOT_DIR:-}" ]; then
  mkdir -p "$TAVZIP_SCREENSHOT_DIR"
  export TAVZIP_SCREENSHOT_DIR=$(windows_path "$(readlink -f "$TAVZIP_SCREENSHOT_DIR")")
fi

"$wine" "$program" "$@" | tr -d '\r'
