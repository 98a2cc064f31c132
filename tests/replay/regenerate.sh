#!/bin/sh
# Rewrites the reference shots of the golden replays (golden/CASE-F.png for
# every frame F on a script's "# shots:" line) with the given bench:
#   tests/replay/regenerate.sh path/to/potamop-replay [CASE...]
# Never run by the tests themselves. Look at each picture before committing.
set -eu
replay=$(realpath "$1")
shift
golden=$(cd "$(dirname "$0")/golden" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$#" -eq 0 ]; then
  set -- $(cd "$golden" && ls *.script | sed 's/\.script$//')
fi
for name in "$@"; do
  script="$golden/$name.script"
  shots=$(sed -n 's/^# shots: //p' "$script")
  [ -n "$shots" ] || continue
  hisc=$(sed -n 's/^# hisc: //p' "$script")
  rm -rf "$work/run" && mkdir "$work/run"
  [ -z "$hisc" ] || cp "$golden/$hisc" "$work/run/hisc.dat"
  set --
  for f in $shots; do set -- "$@" --shot "$f:$golden/$name-$f.png"; done
  (cd "$work/run" && "$replay" "$script" "$@" 2>/dev/null)
  echo "$name: $shots"
done
