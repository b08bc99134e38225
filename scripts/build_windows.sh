#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build/windows/ and
# writes the packages a school downloads, each with the programs and
# README.txt: dist/TAVZip-<version>-win64.zip to unzip by hand and
# dist/TAVZip-<version>-win64.msi, the Windows Installer package a school's
# IT deploys (packaging/windows/).
#   --mailbox ADDRESS    the survey's mailbox the Send button mails the archive to
#   --upload-page URL    the survey's upload page (its query is ?action=tavupload)
#   --tests              build the test programs as well (run them with ctest under Wine)
#   --sign-cert PFX --sign-password-file FILE
#                        sign both programs and the installer package with the
#                        code-signing certificate in PFX (PKCS#12), whose password
#                        is the content of FILE; both stay outside the tree
#   --timestamp-url URL  an RFC 3161 time-stamp service for the signatures
# Without --mailbox and --upload-page the build carries the placeholders in
# the example domains: its packages are named ...-win64-example.zip/.msi, its
# README.txt says so at the top, the installer names the product "TAV Zip
# (example)", and its Send button mails no server beyond the computer it
# runs on. Without a certificate the build says that it is unsigned, and the
# README.txt keeps its paragraph about Windows' warning.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [--mailbox ADDRESS] [--upload-page URL] [--tests]" \
       "[--sign-cert PFX --sign-password-file FILE [--timestamp-url URL]]" >&2
  exit 2
}
tests=OFF
example_mailbox="survey@support.example.com"
example_page="https://survey.example.com/upload?action=tavupload"
mailbox="$example_mailbox"
page="$example_page"
signing=()
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) tests=ON ;;
    --mailbox) [ $# -ge 2 ] || usage; mailbox="$2"; shift ;;
    --mailbox=*) mailbox="${1#*=}" ;;
    --upload-page) [ $# -ge 2 ] || usage; page="$2"; shift ;;
    --upload-page=*) page="${1#*=}" ;;
    --sign-cert|--sign-password-file|--timestamp-url) [ $# -ge 2 ] || usage; signing+=("$1" "$2"); shift ;;
    *) usage ;;
  esac
  shift
done

# The values are compiled into the programs as C strings: keep them plain.
if ! [[ "$mailbox" =~ ^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$ ]]; then
  echo "$0: --mailbox \"$mailbox\" is not a mail address (name@domain)" >&2; exit 2
fi
if ! [[ "$page" =~ ^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/-]*)?\?action=tavupload$ ]]; then
  echo "$0: --upload-page \"$page\" is not an http(s) address ending in ?action=tavupload" >&2; exit 2
fi

# A domain reserved for examples and tests (example.com/.net/.org, .example,
# .test, .invalid, .localhost) marks an example build.
reserved() {
  local domain=${1,,}
  domain=${domain%.}
  [[ "$domain" =~ (^|\.)(example\.(com|net|org)|example|test|invalid|localhost)$ ]]
}
page_host=${page#*://}
page_host=${page_host%%[/:?]*}
example=no
if reserved "${mailbox#*@}" || reserved "$page_host"; then example=yes; fi

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres zip wixl; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install_deps.sh installs it)" >&2; exit 1; }
done

build=build/windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVZIP_TESTS="$tests" -DTAVZIP_BENCH=OFF -DTAVZIP_GUI=ON \
  -DTAVZIP_SUPPORT_MAILBOX="$mailbox" -DTAVZIP_UPLOAD_PAGE="$page" >/dev/null
cmake --build "$build" -j"$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
programs=("$build/src/cli/tavzip-cli.exe")
programs+=("$build/src/gui_win32/tavzip.exe")

# README.txt: the paragraph on the first start says whether the programs
# are signed.
suffix=""
[ "$example" = yes ] && suffix="-example"
first_start=scripts/windows_readme_unsigned.txt
[[ " ${signing[*]} " == *" --sign-cert "* ]] && first_start=scripts/windows_readme_signed.txt
readme=$(mktemp)
trap 'rm -f "$readme"' EXIT
{
  if [ "$example" = yes ]; then
    sed "s|@MAILBOX@|$mailbox|" scripts/windows_readme_example.txt
    echo
  fi
  sed -e "/^@SIGNATURE@$/{r $first_start" -e "d}" \
      -e "s/@VERSION@/$version/" -e "s/@PACKAGE@/TAVZip-$version-win64$suffix/" -e "s|@MAILBOX@|$mailbox|" -e "s|@UPLOAD_PAGE@|$page|" scripts/windows_readme.txt
} | sed 's/$/\r/' >"$readme"

# Apps & features links to the survey's site.
page_site=${page#*://}
page_site=${page_site%%[/?]*}
options=(--version "$version" --readme "$readme" --out dist --support-page "${page%%://*}://$page_site/" "${signing[@]}")
[ "$example" = yes ] && options+=(--example)
packaging/windows/make_package.sh "${options[@]}" "${programs[@]}"
echo "dist/TAVZip-$version-win64$suffix.zip:"
unzip -l "dist/TAVZip-$version-win64$suffix.zip" | sed -n '4,$p'
if [ "$example" = yes ]; then
  echo "This is an example build (mailbox $mailbox, upload page $page): not for schools."
  echo "Build the package to hand out with: $0 --mailbox ADDRESS --upload-page URL"
fi
