#!/bin/sh
# The expert record the window bench watches: expert_game writes it through
# the game's own recorder, potamop-replay proves it, and it holds 40 drops or
# more for at least 8 s (the stretch bench/run.sh measures).
#
#   expert_record_test.sh EXPERT_GAME REPLAY
set -eu
expert=$1
replay=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/potamop-expert.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$expert" "$work" >"$work/out.txt"
record=$work/replays/$(awk '$1 == "record" { print $2 }' "$work/out.txt")
"$replay" --verify "$record" >"$work/verify.txt"
grep -q '"verified":true' "$work/verify.txt" || {
  echo "FAIL: the expert record does not prove: $(cat "$work/verify.txt")" >&2
  exit 1
}
awk '$1 == "drops" && $2 == 40 { ok = $4 - $3 >= 480 } END { exit !ok }' "$work/out.txt" || {
  echo "FAIL: no 8 s stretch with 40 drops or more:" >&2
  cat "$work/out.txt" >&2
  exit 1
}
echo "expert record proved: $(grep -E '^(most_drops|game_over)' "$work/out.txt" | tr '\n' ' ')"
