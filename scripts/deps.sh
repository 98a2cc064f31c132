#!/bin/sh
# Installs the Debian packages the game needs to build and run ("run"), or
# also those its tests need ("test"). Installs only what is missing.
set -eu

run_pkgs="cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev libzstd-dev libmd-dev fontconfig fonts-monapo libdecor-0-plugin-1-cairo"
# potamop-send, which sends game records to the ranking: Debian's libcurl
# (OpenSSL flavour), which checks TLS against the system's authorities.
run_pkgs="$run_pkgs libcurl4-openssl-dev ca-certificates"
test_pkgs="googletest libssl-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool x11-utils imagemagick openbox python3-xlib weston xfonts-base desktop-file-utils appstream strace"

# The score-ranking server (ranking/) and its tests (a PostgreSQL of their
# own, the page in headless Chromium).
# The server's HTTP side is Boost.Beast; cpp-httplib is the tests' and the
# load bench's client.
run_pkgs="$run_pkgs libboost1.81-dev libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev libutf8proc-dev zlib1g-dev"
test_pkgs="$test_pkgs postgresql sqlite3 chromium chromium-driver python3-selenium w3m"
# Its counts for the operator (--metrics) are kept and written out by
# prometheus-cpp's core library; promtool checks a scrape in the tests.
run_pkgs="$run_pkgs prometheus-cpp-dev"
test_pkgs="$test_pkgs prometheus"

# The server's game viewer and the game in the browser: the rules built for
# WebAssembly by Debian's clang (wasi-libc and libc++ for wasm32), the
# typeface cut down by fontTools, the files packed by Brotli as well as gzip.
run_pkgs="$run_pkgs clang lld wasi-libc libc++-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-dev-wasm32 python3-fonttools python3-brotli"
# Its script's layout of the module's memory and the game's steps are
# checked in Node; the game's records against the bench's unpacked by zstd.
test_pkgs="$test_pkgs nodejs zstd"

# The Debian package's test (dpkg-shlibdeps, and git archive for a tree
# without history) and the Flatpak manifest's: flatpak-builder reads it back
# and its manual, flatpak-manifest(5), gives the schema python3-jsonschema
# checks it against.
test_pkgs="$test_pkgs dpkg-dev git flatpak-builder python3-jsonschema"

case "${1:-run}" in
  run) want="$run_pkgs" ;;
  test) want="$run_pkgs $test_pkgs" ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=""
for p in $want; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
