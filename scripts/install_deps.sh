#!/usr/bin/env bash
# Installs the Debian packages that are missing, as root or through sudo.
#   scripts/install_deps.sh run    what the window, the command line and the demo need
#                                  (./run.sh)
#   scripts/install_deps.sh        everything: that, plus the tests, benchmarks and the
#                                  Windows build with Wine (./test.sh)
set -euo pipefail

# Building and running the window program, tavzip-cli and the demo.
run_packages=(
  cmake g++ make pkg-config
  libssl-dev openssl                  # TLS for mail; the demo's certificates
  qt6-base-dev libgl1-mesa-dev        # the window
  xdg-utils                           # the Website button opens the browser
  libcurl4-openssl-dev nlohmann-json3-dev libsecret-1-dev  # sign-in: HTTP, JSON, the desktop's secret store
  python3 python3-aiosmtpd            # the demo's sample installation and mail sink
  python3-authlib                     # the sign-in demo's local sign-in service
)
# The tests, the benchmarks and the Windows build.
test_packages=(
  libgtest-dev zlib1g-dev libdeflate-dev
  unzip zip p7zip-full
  gnome-keyring dbus-daemon           # sign-in tests: a Secret Service
  xvfb xauth
  locales
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 fonts-wine
  libgnutls30  # the TLS under Wine's Schannel; only recommended by wine, so named here
  wixl msitools osslsigncode          # the Windows installer package, its tables, the signatures
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
