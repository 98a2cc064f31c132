#!/bin/bash
# The X server goes away under a running game whose standard error is a pipe
# nobody reads: the game is killed neither by the lost display nor by the
# closed pipe; it saves hisc.dat and ends with status 1. Exits 77 (skipped)
# where the X tools are missing.
#
# usage: display_lost.sh POTAMOP HISC.dat
set -u

game=$(realpath "$1")
table=$(realpath "$2")

. "$(dirname "$0")/x_session.sh"

cp "$table" hisc.dat
# A pipe whose reader is gone: every write to it fails (tried from a
# subshell that ignores SIGPIPE, until one fails).
exec 4> >(exit 0)
wait_for '! (trap "" PIPE; printf x >&4) 2>/dev/null' 100 || fail "the pipe's reader is still there"
"$game" 2>&4 >/dev/null &
game_pid=$!
exec 4>&-
if wait_for 'w=$(windows_of "$game_pid" | head -1); [ -n "$w" ] && viewable "$w"' 100; then
  pass "window shown"
else
  fail "no window"
fi
rm -f hisc.dat
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""
if wait_for '! kill -0 "$game_pid" 2>/dev/null' 100; then
  wait "$game_pid"
  rc=$?
  game_pid=""
  [ "$rc" -eq 1 ] && pass "exit 1 when the display is lost" || fail "exit code $rc when the display is lost"
else
  fail "still running after the display was lost"
fi
if cmp -s hisc.dat "$table"; then pass "hisc.dat saved"; else fail "hisc.dat not saved"; fi

finish
