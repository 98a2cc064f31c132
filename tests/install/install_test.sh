#!/bin/sh
# install_test.sh CMAKE BUILD_DIR: installs the build into a scratch folder
# (with a space in its path) as the package would (prefix /usr), then checks
# the exact list of files (installed_files.txt), the icon sizes, the menu
# entry, the AppStream metadata, the manual pages, the ranking server's unit
# and its exposure rating, the installed check-number command, and that the
# menu's launcher starts the game in the player's data folder.
set -u
here=$(dirname "$0")
cmake=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root="$tmp/dest dir"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  fail "cmake --install"
  exit 1
fi

# Every installed file, and nothing else (sorted as LC_ALL=C sort does).
expected=$(cat "$here/installed_files.txt")
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the expected list"
  printf '%s\n' "$expected" >"$tmp/expected"
  printf '%s\n' "$actual" >"$tmp/actual"
  diff "$tmp/expected" "$tmp/actual"
fi
for f in usr/bin/potamop usr/bin/potamop-pass usr/bin/potamop-ranking usr/bin/potamop-replay \
  usr/bin/potamop-send usr/libexec/potamop/potamop-launch; do
  [ -x "$root/$f" ] || fail "$f is not executable"
done

# Each PNG is the size its folder names: the IHDR width and height bytes.
for size in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/org.example.potamop.png"
  [ -f "$png" ] || continue
  got=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //;s/ $//')
  want="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
  [ "$got" = "$want" ] || fail "${size}x${size} icon has IHDR bytes '$got'"
  # And it shows the drop: clear corners, amber low in the middle where the
  # drop is widest, the night-blue tile (not the sheet's blue key) on both
  # sides of its tip.
  if command -v convert >/dev/null 2>&1; then
    c=$((size / 2)) y=$((size * 6 / 10)) t=$((size / 5)) l=$((size / 2 - size / 6)) r=$((size / 2 + size / 6))
    tile() { echo "p{$1,$t}.a>0.99 && p{$1,$t}.b<0.6 && p{$1,$t}.b>=p{$1,$t}.r"; }
    looks=$(convert "$png" -format "%[fx:p{0,0}.a<0.01 && p{$c,$y}.a>0.99 && p{$c,$y}.r>0.8 && p{$c,$y}.b<0.4 && $(tile $l) && $(tile $r)]" info:)
    [ "$looks" = 1 ] || fail "${size}x${size} icon does not show an amber drop on a blue tile"
  fi
done

# The menu entry starts the launcher at its installed place (not the scratch
# folder) and passes the desktop validator when it is installed.
desktop="$root/usr/share/applications/org.example.potamop.desktop"
grep -qx 'Exec=/usr/libexec/potamop/potamop-launch' "$desktop" || fail "menu entry's Exec line: $(grep '^Exec' "$desktop")"
grep -qx 'Icon=org.example.potamop' "$desktop" || fail "menu entry's Icon line"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate not installed: menu entry not validated"
fi

# The software centres' metadata is valid on its own and together with the
# menu entry it names (appstreamcli from Debian's appstream; --no-net: the
# screenshots' addresses are not fetched).
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.example.potamop.metainfo.xml" ||
    fail "appstreamcli validate"
  appstreamcli validate-tree --no-net --pedantic "$root" || fail "appstreamcli validate-tree"
else
  echo "appstreamcli not installed: metainfo not validated"
fi

# The manual pages unpack and format without a single troff warning.
if command -v groff >/dev/null 2>&1; then
  for page in "$root"/usr/share/man/man6/*.6.gz "$root"/usr/share/man/man8/*.8.gz; do
    warnings=$(gzip -dc "$page" | groff -k -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
fi

# The ranking server's unit starts the installed server.
unit="$root/usr/lib/systemd/system/potamop-ranking.service"
grep -q '^ExecStart=/usr/bin/potamop-ranking --listen 127.0.0.1:8080 ' "$unit" || fail "unit's ExecStart: $(grep '^ExecStart' "$unit")"

# And keeps its walls: systemd's own rating of the unit file, read offline
# (no running systemd needed), stays at an exposure of 2.0 or lower. A key
# it does not know is reported on stderr and counts as a failure too.
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze security --offline=true --threshold=20 --no-pager "$unit" >"$tmp/security.txt" 2>"$tmp/security.err"
  status=$?
  exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p' "$tmp/security.txt")
  echo "unit's exposure level: ${exposure:-none}"
  if [ "$status" != 0 ] || [ -z "$exposure" ]; then
    fail "unit's exposure level '${exposure:-none}' is over 2.0 or unread"
  fi
  if [ -s "$tmp/security.err" ]; then
    cat "$tmp/security.err"
    fail "systemd-analyze complained about the unit"
  fi
else
  echo "systemd-analyze not installed: unit's exposure not rated"
fi

pass=$("$root/usr/bin/potamop-pass" 1234)
[ "$pass" = 63241 ] || fail "installed potamop-pass 1234 printed '$pass'"

# The launcher, with a stand-in game that notes where it ran and with what.
cat >"$root/usr/bin/potamop" <<'FAKE'
#!/bin/sh
printf '%s|%s\n' "$PWD" "$*" >"$POTAMOP_TEST_NOTE"
exit 7
FAKE
chmod +x "$root/usr/bin/potamop"
launch="$root/usr/libexec/potamop/potamop-launch"
ln -s "$launch" "$tmp/menu link"
note="$tmp/note"

# check_launch NAME WANT_DIR LAUNCHER [ENV...]: runs the launcher with a
# clean environment plus ENV and checks the game ran in WANT_DIR with the
# arguments "a b" and its exit status came back.
check_launch() {
  name=$1 want=$2 launcher=$3
  shift 3
  rm -f "$note"
  env -i PATH=/usr/bin:/bin POTAMOP_TEST_NOTE="$note" "$@" "$launcher" a b
  status=$?
  [ "$status" = 7 ] || fail "$name: launcher returned $status, not the game's 7"
  [ -d "$want" ] || fail "$name: $want was not made"
  got=$(cat "$note" 2>/dev/null)
  [ "$got" = "$want|a b" ] || fail "$name: game ran as '$got', wanted '$want|a b'"
}
check_launch "XDG_DATA_HOME set" "$tmp/xdg data/potamop" "$launch" HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg data"
check_launch "XDG_DATA_HOME unset" "$tmp/home/.local/share/potamop" "$launch" HOME="$tmp/home"
check_launch "through a symbolic link" "$tmp/home/.local/share/potamop" "$tmp/menu link" HOME="$tmp/home"

[ "$failed" = 0 ] && echo "install tree OK"
exit "$failed"
