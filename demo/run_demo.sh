#!/usr/bin/env bash
# The demo: TAV Zip on a sample library installation, mailing to a local
# SMTP sink, without a real library installation or mail server.
#
#   demo/run_demo.sh [BUILD_DIR]        (./run.sh --demo calls it with build/release)
#
# It makes a folder under /tmp holding
#   drive_d/Pelmark/  a sample installation (scripts/make_sample_installation.py)
#                     whose PELEDIT.INI names the sink below
#   drive_d/TAVZip/   the program, copied there, so archives are written there
#   drive_d/Copies/   a folder to try "Copy file" on
#   sink.log          what the SMTP sink received
#   tls/              the demo CA (ca.pem) and the sink's certificate
# maps that folder as drive D: through TAVZIP_DRIVES (so the drive scan at
# start finds D:\Pelmark), starts Debian's aiosmtpd on 127.0.0.1 at a free
# port, requiring STARTTLS with a certificate from the demo CA (the program
# trusts that CA through SSL_CERT_FILE, as a private mail server would be
# set up), and starts the window. Without a display ($DISPLAY empty) it runs
# the same steps through tavzip-cli instead: check, zip, send, list.
# The sink is stopped on exit; the folder is left for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build/release}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
python=/usr/bin/python3

. demo/demo_common.sh
if ! "$python" -c "import aiosmtpd" 2>/dev/null; then
  echo "The demo needs Debian's python3-aiosmtpd (scripts/install_deps.sh installs it)." >&2
  exit 1
fi

work="$(mktemp -d /tmp/tavzip-demo-XXXXXX)"
drive="$work/drive_d"
mkdir -p "$drive/TAVZip" "$drive/Copies"

# A free loopback port for the sink, written into the sample's PELEDIT.INI.
port="$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$python" scripts/make_sample_installation.py "$drive/Pelmark" --host 127.0.0.1 --port "$port" \
  --title "Demo Primary School Library" >/dev/null

# A demo CA and the sink's certificate signed by it, made afresh.
tls="$work/tls"
make_demo_certificates "$tls" sink

# The SMTP sink: aiosmtpd's debugging handler prints every message it gets;
# it refuses everything but EHLO and STARTTLS before TLS.
PYTHONUNBUFFERED=1 "$python" -m aiosmtpd -n -l "127.0.0.1:$port" --tlscert "$tls/sink.pem" --tlskey "$tls/sink.key" \
  >"$work/sink.log" 2>&1 &
sink=$!
cleanup() { kill "$sink" 2>/dev/null || true; wait "$sink" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 50); do
  "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2).close()" 2>/dev/null && break
  sleep 0.1
done

export TAVZIP_DRIVES="C=fixed:/;D=fixed:$drive"

# What the sink received: the headers and text, the attachment's base64 left out.
show_sink() {
  echo
  echo "== What the SMTP sink on 127.0.0.1:$port received ($work/sink.log):"
  if [ ! -s "$work/sink.log" ]; then echo "   (nothing)"; return; fi
  awk 'length($0) >= 60 && /^[A-Za-z0-9+\/=]+$/ { hidden++; next }
       { if (hidden) { printf "   [%d lines of base64 attachment data]\n", hidden; hidden = 0 } print "   " $0 }
       END { if (hidden) printf "   [%d lines of base64 attachment data]\n", hidden }' "$work/sink.log"
}

echo "Demo folder:   $work"
echo "Drive table:   TAVZIP_DRIVES=$TAVZIP_DRIVES"
echo "Installation:  D:\\Pelmark   (mail settings: 127.0.0.1 port $port, no login, STARTTLS)"
echo "Trusted CA:    SSL_CERT_FILE=$SSL_CERT_FILE"
echo "Program:       D:\\TAVZip\\   (archives are written here)"

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x "$gui" ]; then
  cp "$gui" "$drive/TAVZip/tavzip"
  echo
  echo "Starting the window. Type a SCIS ID (e.g. 52417), then Zip files, Send,"
  echo "Copy file (try D:\\Copies, i.e. $drive/Copies) or Website. Close it to end the demo."
  "$drive/TAVZip/tavzip" || true
  show_sink
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are empty): running the same demo through tavzip-cli."
else
  echo
  echo "The window program is not built: running the same demo through tavzip-cli."
fi
if [ ! -x "$cli" ]; then
  echo "tavzip-cli is not built in $build either." >&2
  exit 1
fi
use_cli
status=0
run check || status=1
run zip --scis 52417 || status=1
run send || status=1
run list || status=1
run copy --to 'D:\Copies' || status=1
show_sink
echo
echo "Archives: $(ls "$drive/TAVZip"/*.ZIP 2>/dev/null | xargs -r -n1 basename | tr '\n' ' ')"
echo "Copies:   $(ls "$drive/Copies" 2>/dev/null | tr '\n' ' ')"
exit "$status"
