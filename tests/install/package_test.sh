#!/bin/sh
# package_test.sh CPACK BUILD_DIR: builds the Debian package with cpack into a
# scratch folder and checks its control data (name, section, architecture,
# the libraries and the font it depends on) and that it holds exactly the
# files of installed_files.txt, with the menu entry pointing into /usr.
# Skips (77) where dpkg's tools are missing.
set -u
here=$(dirname "$0")
cpack=$1
build=$2
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: package not checked"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
set -- "$tmp"/out/potamop_*.deb
deb=$1
[ -f "$deb" ] || { echo "FAIL: no potamop_*.deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = potamop ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# The libraries come from shlibdeps, the font and fontconfig are named.
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for want in fonts-monapo fontconfig libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libpng16-16; do
  printf '%s\n' "$depends" | grep -qx "$want" || fail "Depends lacks $want: $(field Depends)"
done

dpkg-deb -x "$deb" "$tmp/root"
actual=$(cd "$tmp/root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(cat "$here/installed_files.txt")" ]; then
  fail "packaged files differ from installed_files.txt"
  printf '%s\n' "$actual" | diff "$here/installed_files.txt" -
fi
grep -qx 'Exec=/usr/libexec/potamop/potamop-launch' "$tmp/root/usr/share/applications/potamop.desktop" ||
  fail "menu entry's Exec line"

[ "$failed" = 0 ] && echo "package OK: $(basename "$deb"), Depends: $(field Depends)"
exit "$failed"
