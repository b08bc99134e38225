#!/usr/bin/env bash
# Makes the two packages of the Windows programs from programs already built:
# the zip a librarian unzips by hand and the Windows Installer package a
# school's IT deploys, both holding the same programs and README.txt.
#   make_package.sh --version 1.3.3.0 --readme README.txt --out dist --support-page URL \
#                   [--example] \
#                   [--sign-cert PFX --sign-password-file FILE [--timestamp-url URL]] \
#                   tavzip.exe tavzip-cli.exe
# Writes OUT/TAVZip-<version>-win64[-example].zip and .msi. With a
# certificate, copies of both programs are signed before they go into either
# package, and the package itself after it is built; the built programs are
# never changed, so a later unsigned run cannot ship programs signed before.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)

usage() {
  echo "usage: $0 --version V --readme FILE --out DIR --support-page URL [--example]" \
       "[--sign-cert PFX --sign-password-file FILE [--timestamp-url URL]] tavzip.exe tavzip-cli.exe" >&2
  exit 2
}
version="" readme="" out="" example=no support_page="" cert="" password_file="" timestamp_url=""
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --version|--readme|--out|--support-page|--sign-cert|--sign-password-file|--timestamp-url)
      [ $# -ge 2 ] || usage
      case "$1" in
        --version) version="$2" ;; --readme) readme="$2" ;; --out) out="$2" ;;
        --support-page) support_page="$2" ;; --sign-cert) cert="$2" ;;
        --sign-password-file) password_file="$2" ;; --timestamp-url) timestamp_url="$2" ;;
      esac
      shift ;;
    --example) example=yes ;;
    -*) usage ;;
    *) programs+=("$1") ;;
  esac
  shift
done
[ -n "$version" ] && [ -n "$readme" ] && [ -n "$out" ] && [ -n "$support_page" ] && [ ${#programs[@]} -eq 2 ] || usage
# Windows Installer takes at most 255.255.65535 in the parts it compares.
[[ "$version" =~ ^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,5}\.[0-9]{1,5}$ ]] || {
  echo "$0: version \"$version\" is not four numbers (1.3.3.0)" >&2; exit 2; }
# wixl puts the values into its XML as they stand: a plain address only.
[[ "$support_page" =~ ^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/-]*)?$ ]] || {
  echo "$0: support page \"$support_page\" is not a plain http(s) address" >&2; exit 2; }
[ "$(basename -a "${programs[@]}" | sort | tr '\n' ' ')" = "tavzip-cli.exe tavzip.exe " ] || usage
for program in "${programs[@]}"; do
  [ -f "$program" ] || { echo "$0: $program is missing" >&2; exit 1; }
done
[ -f "$readme" ] || { echo "$0: $readme is missing" >&2; exit 1; }

# The signing inputs: both or none, outside the source tree, the password
# in a file of its own (never on a command line, where others can read it).
if [ -n "$cert" ] || [ -n "$password_file" ]; then
  [ -n "$cert" ] && [ -n "$password_file" ] || {
    echo "$0: --sign-cert and --sign-password-file go together" >&2; exit 2; }
  for input in "$cert" "$password_file"; do
    [ -f "$input" ] || { echo "$0: $input is missing" >&2; exit 1; }
    case "$(realpath "$input")/" in "$tree"/*)
      echo "$0: $input lies in the source tree; keep the certificate and its password outside it" >&2; exit 2 ;;
    esac
  done
  if [ -n "$(find "$password_file" -perm /077)" ]; then
    echo "$0: warning: $password_file may be read by other users (chmod 600 it)" >&2
  fi
elif [ -n "$timestamp_url" ]; then
  echo "$0: --timestamp-url needs --sign-cert" >&2; exit 2
fi
tools=(zip wixl)
[ -n "$cert" ] && tools+=(osslsigncode)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install_deps.sh installs it)" >&2; exit 1; }
done

# Packages of an earlier run go first: a run that fails leaves none behind.
mkdir -p "$out"
shown="$out"
out=$(cd "$out" && pwd)
suffix=""
[ "$example" = yes ] && suffix="-example"
base="$out/TAVZip-$version-win64$suffix"
rm -f "$base.zip" "$base.msi"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/built" "$stage/package"

# Authenticode, SHA-256, with an RFC 3161 time stamp when a service is named:
# with it the signature stays valid after the certificate expires.
sign() {
  local from=$1 to=$2 extra=()
  [[ "$to" == *.msi ]] && extra+=(-add-msi-dse)
  [ -n "$timestamp_url" ] && extra+=(-ts "$timestamp_url")
  osslsigncode sign -pkcs12 "$cert" -readpass "$password_file" -h sha256 \
    -n "TAV Zip" -i "$support_page" "${extra[@]}" -in "$from" -out "$to" >/dev/null
}

for program in "${programs[@]}"; do
  name=$(basename "$program")
  if [ -n "$cert" ]; then
    cp "$program" "$stage/built/$name"
    sign "$stage/built/$name" "$stage/package/$name"
  else
    cp "$program" "$stage/package/$name"
  fi
done
cp "$readme" "$stage/package/README.txt"

(cd "$stage/package" && zip -q -X "$base.zip" tavzip.exe tavzip-cli.exe README.txt)

# wixl takes the files' sources relative to the .wxs: it builds from a copy
# beside them.
product="TAV Zip"
[ "$example" = yes ] && product="TAV Zip (example)"
cp "$here/tavzip.wxs" "$tree/src/gui_win32/tavzip.ico" "$stage/package/"
# The publisher is the company the programs' version resource names.
publisher=$(sed -n 's/.*VALUE "CompanyName", "\(.*\)"/\1/p' "$tree/cmake/version.rc.in")
[ -n "$publisher" ] || { echo "$0: no CompanyName in cmake/version.rc.in" >&2; exit 1; }
(cd "$stage/package" && wixl -a x64 -D Version="$version" -D ProductName="$product" -D Publisher="$publisher" \
   -D SupportPage="$support_page" -o "$stage/tavzip.msi" tavzip.wxs)
if [ -n "$cert" ]; then
  sign "$stage/tavzip.msi" "$base.msi"
else
  cp "$stage/tavzip.msi" "$base.msi"
fi

for package in "$base.zip" "$base.msi"; do
  echo "$shown/$(basename "$package"): $(stat -c %s "$package") bytes"
done
if [ -n "$cert" ]; then
  echo "Signed with $(basename "$cert"): tavzip.exe, tavzip-cli.exe and the installer package${timestamp_url:+,
time-stamped by $timestamp_url}"
else
  echo "Unsigned build: the programs and the installer package carry no signature, so Windows warns" \
       "about an unknown publisher (sign with --sign-cert PFX --sign-password-file FILE)."
fi
