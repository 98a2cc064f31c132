#!/bin/sh
# play_script_test.sh SOURCE_DIR: ./scripts/play.sh in a scratch checkout of
# its own, with stand-ins for the package installer, the build and the game
# (which writes hisc.dat and a game record where it runs, as the game does).
# The game must run in $XDG_DATA_HOME/potamop (or ~/.local/share/potamop)
# with the script's arguments, and the checkout must stay clean.
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

repo="$tmp/check out"
mkdir -p "$repo/scripts"
cp "$src/scripts/play.sh" "$src/.gitignore" "$repo/" 2>/dev/null
mv "$repo/play.sh" "$repo/scripts/play.sh"
cat >"$repo/scripts/deps.sh" <<'STUB'
#!/bin/sh
[ "$1" = run ] || { echo "deps.sh called with '$*'" >&2; exit 9; }
STUB
cat >"$repo/scripts/build.sh" <<'STUB'
#!/bin/sh
# The build writes only below build/.
mkdir -p build/app
cat >build/app/potamop <<'GAME'
#!/bin/sh
printf '%s|%s\n' "$PWD" "$*" >"$POTAMOP_TEST_NOTE"
printf '0\r\n' >hisc.dat
mkdir -p replays && : >replays/20261216-093012-0.pmr
GAME
chmod +x build/app/potamop
STUB
chmod +x "$repo/scripts/"*.sh
git -C "$repo" init -q
git -C "$repo" -c user.name=t -c user.email=t@t add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit -qm start

note="$tmp/note"
# check NAME WANT_DIR [ENV...]: runs play.sh from another folder with a clean
# environment plus ENV.
check() {
  name=$1 want=$2
  shift 2
  rm -f "$note"
  (cd "$tmp" && env -i PATH=/usr/bin:/bin POTAMOP_TEST_NOTE="$note" "$@" "$repo/scripts/play.sh" --scale 2) ||
    fail "$name: play.sh failed"
  got=$(cat "$note" 2>/dev/null)
  [ "$got" = "$want|--scale 2" ] || fail "$name: game ran as '$got', wanted '$want|--scale 2'"
  [ -f "$want/hisc.dat" ] || fail "$name: no hisc.dat in $want"
  status=$(git -C "$repo" status --porcelain --ignored=no)
  [ -z "$status" ] || fail "$name: the checkout is not clean: $status"
}
check "XDG_DATA_HOME set" "$tmp/xdg data/potamop" HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg data"
check "XDG_DATA_HOME unset" "$tmp/home/.local/share/potamop" HOME="$tmp/home"

[ "$failed" = 0 ] && echo "play.sh OK"
exit "$failed"
