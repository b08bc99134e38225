# Pieces both demos share; sourced by demo/run_demo.sh and demo/run_signin_demo.sh
# after they have set $build.

gui="$build/src/gui/tavzip"
cli="$build/src/cli/tavzip-cli"
if [ ! -x "$gui" ] && [ ! -x "$cli" ]; then
  echo "Nothing to run in $build: build the project first (./run.sh builds it)." >&2
  exit 1
fi
if ! command -v openssl >/dev/null; then
  echo "The demo needs the openssl command (scripts/install_deps.sh installs it)." >&2
  exit 1
fi

# make_demo_certificates FOLDER NAME: a demo CA (FOLDER/ca.pem), made afresh,
# and a certificate FOLDER/NAME.pem with its key FOLDER/NAME.key for
# localhost and 127.0.0.1 signed by it, which the program then trusts
# through SSL_CERT_FILE, as a private mail server would be set up.
make_demo_certificates() {
  local tls="$1" name="$2"
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  mkdir -p "$tls"
  openssl req -x509 "${key[@]}" -keyout "$tls/ca.key" -out "$tls/ca.pem" -days 7 -subj "/CN=TAV Zip demo CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
  openssl req "${key[@]}" -keyout "$tls/$name.key" -out "$tls/$name.csr" -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$tls/$name.ext"
  openssl x509 -req -in "$tls/$name.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -set_serial 1 -days 7 \
    -extfile "$tls/$name.ext" -out "$tls/$name.pem" 2>/dev/null
  export SSL_CERT_FILE="$tls/ca.pem"
}

# use_cli: copies the built tavzip-cli into $drive/TAVZip, so that it finds
# its archives and settings next to itself as it would at a school.
use_cli() {
  cp "$cli" "$drive/TAVZip/tavzip-cli"
}

# run ARGS...: one command of that copy, shown as typed.
run() {
  echo
  echo "\$ tavzip-cli $*"
  "$drive/TAVZip/tavzip-cli" "$@"
}
