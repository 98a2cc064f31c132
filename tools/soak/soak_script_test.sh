#!/bin/sh
# Checks the soak scripts: potamop-replay runs them to the last frame without
# an error, for an even seed (ending with `end`) and an odd one (ending with
# Escape), and a 30,000-frame soak reaches every screen, game over, an entry
# into the table, RETURN from game over to the intro, the debug line and a
# full-screen switch; with STOP the same script stops after frame STOP.
#
#   soak_script_test.sh SOAKGEN REPLAY
set -eu
soakgen=$1
replay=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/potamop-soakgen.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# run FRAMES SEED [STOP]: generates and replays a script from a fresh table
# of low scores; leaves the dump in dump.jsonl.
run() {
  "$soakgen" "$@" >script.txt
  for place in 10 9 8 7 6 5 4 3 2 1; do printf '%s\r\n%s\r\n' "$place" "00/01/01 00:00"; done >hisc.dat
  rc=0
  "$replay" script.txt --dump dump.jsonl --timedemo >out.txt 2>err.txt || rc=$?
  [ "$rc" -eq 0 ] || fail "seed $2: exit status $rc: $(head -n 3 err.txt)"
  if grep '^error: ' err.txt >/dev/null; then fail "seed $2: $(grep '^error: ' err.txt | head -n 1)"; fi
  want=${3:-$1}
  grep "^$want frames in " out.txt >/dev/null || fail "seed $2: $(cat out.txt), not $want frames"
}

for seed in 4 7; do
  run 30000 "$seed"
  # One line per frame: screen, phase, rank, debug line, frame number.
  awk '{
      match($0, /"ScreenState":[0-9]+/); screen = substr($0, RSTART + 14, RLENGTH - 14)
      match($0, /"PlayPhase":[0-9]+/); phase = substr($0, RSTART + 12, RLENGTH - 12)
      match($0, /"NewRank":[0-9]+/); rank = substr($0, RSTART + 10, RLENGTH - 10)
      debug = index($0, "\"DebugOverlay\":true") > 0
      print screen, phase, rank, debug
    }' dump.jsonl >states.txt
  for screen in 1 2 3 5; do
    grep "^$screen " states.txt >/dev/null || fail "seed $seed: screen $screen never shown"
  done
  grep '^5 2 ' states.txt >/dev/null || fail "seed $seed: no game over"
  grep -E '^5 2 ([1-9]|10) ' states.txt >/dev/null || fail "seed $seed: no score entered the table"
  grep ' 1$' states.txt >/dev/null || fail "seed $seed: the debug line never shown"
  awk 'prev == "5 2" && $1 == 1 { found = 1 } { prev = $1 " " $2 } END { exit !found }' states.txt ||
    fail "seed $seed: RETURN never led from game over to the intro"
  grep ' key F8 alt' script.txt >/dev/null || fail "seed $seed: no full-screen switch"
done
tail -n 1 script.txt | grep -E '^30001 (end|key ESCAPE)$' >/dev/null || fail "last line: $(tail -n 1 script.txt)"

run 30000 4 3000
[ "$(wc -l <dump.jsonl)" -eq 3000 ] || fail "STOP 3000 ran $(wc -l <dump.jsonl) frames"
"$soakgen" 30000 4 >whole.txt
grep -v '^3001 end$' script.txt | cmp -s - whole.txt || fail "the STOP script is not the whole script with an early end"

exit "$status"
