#!/usr/bin/env bash
# The sign-in demo: TAV Zip sending with a sign-in (OAuth 2.0 and XOAUTH2),
# as for a school on Microsoft 365 or Google Workspace, against a local
# sign-in service and a local mail sink instead of the providers.
#
#   demo/run_signin_demo.sh [BUILD_DIR]   (./run.sh --demo --signin calls it)
#
# It makes a folder under /tmp holding
#   drive_d/Pelmark/  a sample installation whose PELEDIT.INI names the sink
#   drive_d/TAVZip/   the program and its TAVZip.ini ([SignIn] Provider=custom,
#                     the local service's addresses, Mailbox=office@demo.example)
#   tls/              a demo CA and the servers' certificate (for localhost)
#   sink/             what the mail sink received; transcript.log is the
#                     dialogue with the login masked
#   config/           where the sign-in is kept (XDG_CONFIG_HOME; the desktop's
#                     keyring is left alone)
# and starts the sign-in service (tests/peers/oauth_server.py, on authlib)
# and the mail sink (aiosmtpd taking AUTH XOAUTH2 after STARTTLS, checking
# each token with the service). The browser is played by a small script
# (tests/peers/play_browser.py, standing in for xdg-open for the service's
# addresses only), which signs in and agrees at once. Then it starts the
# window: Send shows the sign-in dialog for a moment and sends. Without a
# display it runs the same through tavzip-cli: check, zip, signin, send,
# check, signout.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build/release}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
python=/usr/bin/python3
mailbox=office@demo.example

. demo/demo_common.sh
if ! "$python" -c "import aiosmtpd, authlib" 2>/dev/null; then
  echo "The sign-in demo needs Debian's python3-aiosmtpd and python3-authlib (scripts/install_deps.sh installs them)." >&2
  exit 1
fi

work="$(mktemp -d /tmp/tavzip-signin-demo-XXXXXX)"
drive="$work/drive_d"
mkdir -p "$drive/TAVZip" "$work/sink" "$work/service" "$work/bin" "$work/config"

tls="$work/tls"
make_demo_certificates "$tls" localhost

# Each peer prints "PORT PID" first.
start_peer() {
  local out="$1"
  shift
  "$python" "$@" >"$out/ports" 2>"$out/stderr" &
  for _ in $(seq 100); do [ -s "$out/ports" ] && break; sleep 0.1; done
  cut -d' ' -f1 "$out/ports"
}
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

service_port="$(start_peer "$work/service" tests/peers/oauth_server.py --cert "$tls/localhost.pem" \
  --key "$tls/localhost.key" --client-id tavzip-demo --mailbox "$mailbox")"
pids+=("$(cut -d' ' -f2 "$work/service/ports")")
service="https://localhost:$service_port"
sink_port="$(start_peer "$work/sink" tests/peers/smtp_aiosmtpd_server.py --out "$work/sink" \
  --tls-cert "$tls/localhost.pem" --tls-key "$tls/localhost.key" --xoauth2 "$service/introspect" --ca "$tls/ca.pem")"
pids+=("$(cut -d' ' -f2 "$work/sink/ports")")

"$python" scripts/make_sample_installation.py "$drive/Pelmark" --host localhost --port "$sink_port" \
  --from library@demo.example --authenticate --title "Demo Primary School Library" >/dev/null
printf '[SignIn]\r\nProvider=custom\r\nClientId=tavzip-demo\r\nMailbox=%s\r\nAuthorizeUrl=%s/authorize\r\nTokenUrl=%s/token\r\nDeviceUrl=%s/devicecode\r\nScope=mail.send offline_access\r\n' \
  "$mailbox" "$service" "$service" "$service" >"$drive/TAVZip/TAVZip.ini"

# The browser: the service's addresses go to the player, the rest to the desktop.
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
case "\$1" in
  $service/*) BROWSER_LOG="$work/browser.log" $python "$root/tests/peers/play_browser.py" "\$1" </dev/null >/dev/null 2>&1 & ;;
  *) exec /usr/bin/xdg-open "\$1" ;;
esac
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
export XDG_CONFIG_HOME="$work/config"
unset DBUS_SESSION_BUS_ADDRESS  # the demo's sign-in stays out of the desktop's keyring
export TAVZIP_DRIVES="C=fixed:/;D=fixed:$drive"

show_sink() {
  echo
  echo "== The mail sink's dialogue ($work/sink/transcript.log, the login masked):"
  if [ -s "$work/sink/transcript.log" ]; then sed 's/^/   /' "$work/sink/transcript.log"; else echo "   (nothing)"; fi
  for summary in "$work"/sink/*.summary; do
    [ -e "$summary" ] || continue
    echo "== $(basename "$summary"):"
    sed 's/^/   /' "$summary"
  done
}

echo "Demo folder:     $work"
echo "Sign-in service: $service   (authlib; the user $mailbox agrees at once)"
echo "Mail sink:       localhost port $sink_port   (STARTTLS, then AUTH XOAUTH2 only)"
echo "Settings:        D:\\TAVZip\\TAVZip.ini   [SignIn] Provider=custom"
echo "Sign-in kept in: $XDG_CONFIG_HOME/tavzip/"

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x "$gui" ]; then
  cp "$gui" "$drive/TAVZip/tavzip"
  echo
  echo "Starting the window. Type a SCIS ID (e.g. 52417), Zip files, then Send: no password is asked;"
  echo "the sign-in dialog shows while the (played) browser signs in, then the mail goes."
  "$drive/TAVZip/tavzip" || true
  show_sink
  exit 0
fi

echo
echo "No display, or no window program: the same through tavzip-cli."
use_cli
status=0
run check || status=1
run zip --scis 52417 || status=1
run send || true  # not signed in yet: says to run signin
run signin || status=1
run check || status=1
run send || status=1
run signout || status=1
show_sink
exit "$status"
