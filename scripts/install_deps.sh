#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# any is missing. Works as root or through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config libdeflate-dev
  libgtest-dev zlib1g-dev
  libssl-dev openssl
  qt6-base-dev libgl1-mesa-dev
  unzip zip p7zip-full
  python3 python3-aiosmtpd
  libcurl4-openssl-dev nlohmann-json3-dev libsecret-1-dev  # sign-in: HTTP, JSON, the desktop's secret store
  python3-authlib gnome-keyring dbus-daemon  # sign-in tests: the local sign-in service, a Secret Service
  xvfb xauth
  xdg-utils
  locales
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 fonts-wine
  libgnutls30  # the TLS under Wine's Schannel; only recommended by wine, so named here
)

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
