#!/bin/sh
# package_test.sh CPACK BUILD_DIR CMAKE SOURCE_DIR: builds the Debian package
# with cpack into a scratch folder and checks its control data (name,
# section, architecture, the libraries and the font it depends on), that it
# holds exactly the files of installed_files.txt, with the menu entry
# pointing into /usr, and that it is reproducible (SOURCE_DATE_EPOCH
# honoured, two builds byte-identical). Then packages the last commit as a
# packager gets it, a tree without git history (`git archive`), twice without
# SOURCE_DATE_EPOCH: the two are byte-identical too, stamped with the newest
# release date of the AppStream entry. Skips (77) where dpkg's tools are
# missing.
set -u
here=$(dirname "$0")
cpack=$1
build=$2
cmake=$3
source=$4
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: package not checked"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# package OUT: builds the package into $tmp/OUT with a fixed SOURCE_DATE_EPOCH.
epoch=1765843200 # 2025-12-16 00:00:00 UTC
package() {
  if ! SOURCE_DATE_EPOCH=$epoch "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/$1" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack"
    exit 1
  fi
}
package out
set -- "$tmp"/out/potamop_*.deb
deb=$1
[ -f "$deb" ] || { echo "FAIL: no potamop_*.deb"; exit 1; }

# Reproducible: every time stamp inside is SOURCE_DATE_EPOCH, and a second
# build a second later is the same byte for byte.
stamps=$(dpkg-deb --fsys-tarfile "$deb" | tar -t --full-time -v -f - | awk '{print $4 " " $5}' | sort -u)
[ "$stamps" = "2025-12-16 00:00:00" ] || fail "file times in the package are not SOURCE_DATE_EPOCH: $stamps"
sleep 1 # the pause is the point: a time stamp taken from the clock would differ
package again
cmp "$deb" "$tmp"/again/potamop_*.deb || fail "two package builds differ"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = potamop ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# The libraries come from shlibdeps (libcurl4 for potamop-send among them);
# the font, fontconfig, the libraries loaded at run time (SDL_ttf,
# fontconfig's) and the certificate authorities are named.
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for want in fonts-monapo fontconfig libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libpng16-16 libcurl4 ca-certificates; do
  printf '%s\n' "$depends" | grep -qx "$want" || fail "Depends lacks $want: $(field Depends)"
done

dpkg-deb -x "$deb" "$tmp/root"
actual=$(cd "$tmp/root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(cat "$here/installed_files.txt")" ]; then
  fail "packaged files differ from installed_files.txt"
  printf '%s\n' "$actual" | diff "$here/installed_files.txt" -
fi
grep -qx 'Exec=/usr/libexec/potamop/potamop-launch' "$tmp/root/usr/share/applications/org.example.potamop.desktop" ||
  fail "menu entry's Exec line"

# From a release tarball. Only what the package holds is built (tests off,
# cpack not bringing every target up to date), with CMAKE_BUILD_PARALLEL_LEVEL
# jobs if set, else one a core. git must not find a repository above the
# tree, as none is above a packager's. Tried where SOURCE_DIR is given and is
# the top of a checkout with a commit.
if [ -n "$source" ] && git -C "$source" rev-parse -q --verify HEAD >/dev/null 2>&1 &&
  [ -z "$(git -C "$source" rev-parse --show-prefix)" ]; then
  tree="$tmp/potamop-$(field Version)"
  mkdir "$tree"
  git -C "$source" archive HEAD | tar -x -C "$tree" || fail "git archive"
  export GIT_CEILING_DIRECTORIES="$tmp"
  if ! { "$cmake" -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DPOTAMOP_TESTS=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &&
    "$cmake" --build "$tree/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
      --target potamop potamop-replay potamop-pass potamop-send potamop-ranking potamop-icons potamop-man; } >"$tmp/tree.log" 2>&1; then
    cat "$tmp/tree.log"
    echo "FAIL: building the exported tree"
    exit 1
  fi
  for run in first second; do
    [ "$run" = second ] && sleep 1 # as above: a clock read in the second build would show
    if ! env -u SOURCE_DATE_EPOCH "$cpack" -G DEB --config "$tree/build/CPackConfig.cmake" -B "$tmp/$run" \
      >"$tmp/cpack.log" 2>&1; then
      cat "$tmp/cpack.log"
      echo "FAIL: cpack in the exported tree"
      exit 1
    fi
  done
  set -- "$tmp"/first/potamop_*.deb "$tmp"/second/potamop_*.deb
  echo "exported tree's packages: $(sha256sum "$@" | sed "s|$tmp/||g" | tr '\n' ' ')"
  cmp "$1" "$2" || fail "two packages of the exported tree differ"
  release=$(sed -n 's/.*<release [^>]*date="\([0-9-]*\)".*/\1/p' "$tree/dist/org.example.potamop.metainfo.xml" | head -n 1)
  stamps=$(dpkg-deb --fsys-tarfile "$1" | tar -t --full-time -v -f - | awk '{print $4 " " $5}' | sort -u)
  [ "$stamps" = "$release 00:00:00" ] || fail "exported tree's package stamped $stamps, not the release date $release"
else
  echo "SOURCE_DIR '$source' is not the top of a checkout: packages of an exported tree not tried"
fi

[ "$failed" = 0 ] && echo "package OK: $(basename "$deb"), Depends: $(field Depends)"
exit "$failed"
