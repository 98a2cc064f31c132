#!/bin/sh
# Makes the README's screenshots with the replay bench, from the golden
# replay scripts, so every picture is the game's own back surface:
#   docs/make-screenshots.sh path/to/potamop-replay
set -eu
replay=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
golden=$root/tests/replay/golden
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shoot CASE FRAME:NAME...: runs a golden script and keeps the named frames.
shoot() {
  name=$1
  shift
  hisc=$(sed -n 's/^# hisc: //p' "$golden/$name.script")
  rm -rf "$work/run" && mkdir "$work/run"
  [ -z "$hisc" ] || cp "$golden/$hisc" "$work/run/hisc.dat"
  args=""
  for shot in "$@"; do args="$args --shot ${shot%%:*}:$out/${shot#*:}.png"; done
  # shellcheck disable=SC2086
  (cd "$work/run" && "$replay" "$golden/$name.script" $args 2>/dev/null)
}

shoot intro 300:intro
shoot title-hover 63:title
shoot whole-game 565:play 3201:game-over
shoot ranking-today 2330:ranking
echo "screenshots written to docs/screenshots/"
