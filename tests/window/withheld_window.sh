#!/bin/bash
# Under a window manager that never shows a window (withholding_wm.py), the
# game must not be trapped: SIGTERM or SIGINT ends it within a second, as a
# normal quit (status 0, hisc.dat written), whether it comes while the game
# still waits for the desktop or after it has given up waiting and said so on
# standard error; a quit signal while the first start's error box is held
# back ends it as quickly. Under a desktop that shows the window late, the
# game says so, then starts once the window is there. Exits 77 (skipped)
# where the X tools or python3-xlib are missing.
#
# usage: withheld_window.sh POTAMOP HISC.DAT
set -u

game=$(realpath "$1")
table=$(realpath "$2")
wm_script=$(realpath "$(dirname "$0")/withholding_wm.py")
# Debian's python3, which python3-xlib is installed for.
python=/usr/bin/python3
"$python" -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }

POTAMOP_WM=none
. "$(dirname "$0")/x_session.sh"

# start_wm [--grant-after S]: the window manager, ready to withhold.
start_wm() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  coproc WM { exec "$python" "$wm_script" "$@" 2>"$work/wm.log"; }
  wm_pid=$WM_PID
  local line=""
  read -r -t 10 line <&"${WM[0]}"
  [ "$line" = ready ] || { fail "window manager did not start: $(cat "$work/wm.log")"; finish; }
}
start() {
  "$game" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  game_pid=$!
}
# The window manager's word that a window of the game's asked to be shown
# (words about earlier games' windows are passed over).
wm_asked() {
  local line
  while read -r -t 20 line <&"${WM[0]}"; do
    windows_of "$game_pid" | grep -qx "${line#asked }" && return 0
  done
  return 1
}
# The game's window exists, and the desktop was asked to show it.
asked() {
  local w
  w=$(windows_of "$game_pid" | head -1)
  [ -n "$w" ] && xwininfo -id "$w" | grep -q 'Map State: IsUnMapped'
}
said_withheld() { grep -q 'has not shown the window' "$work/stderr.txt"; }
# stop SIGNAL WHEN: sends the signal and waits for the end (SIGKILL after
# 5 s); the game must end within a second with status 0 and hisc.dat written.
stop() {
  local t0 t1 rc killer
  t0=$(date +%s%N)
  kill -"$1" "$game_pid"
  (sleep 5 && kill -KILL "$game_pid" 2>/dev/null) &
  killer=$!
  wait "$game_pid"
  rc=$?
  t1=$(date +%s%N)
  kill "$killer" 2>/dev/null
  wait "$killer" 2>/dev/null
  game_pid=""
  local ms=$(((t1 - t0) / 1000000))
  echo "SIG$1 $2: ended in $ms ms with status $rc"
  [ "$ms" -lt 1000 ] && pass "SIG$1 $2: ended in $ms ms" || fail "SIG$1 $2: took $ms ms"
  [ "$rc" -eq 0 ] && pass "SIG$1 $2: status 0" || fail "SIG$1 $2: status $rc"
  [ -s hisc.dat ] && pass "SIG$1 $2: hisc.dat written" || fail "SIG$1 $2: no hisc.dat"
}

start_wm

# --- a quit signal while the game waits for the desktop ---
cp "$table" hisc.dat
start
wait_for asked 100 || fail "the game never asked for its window"
wm_asked || fail "the window manager heard of no window of the game's"
rm -f hisc.dat
stop TERM "while waiting for the window"
said_withheld && fail "said it was withheld before the wait was over"

# --- the game has given up waiting: one line, then SIGINT ---
cp "$table" hisc.dat
start
wait_for said_withheld 100 && pass "stderr: $(cat "$work/stderr.txt")" || fail "no word of the withheld window: $(cat "$work/stderr.txt")"
[ "$(wc -l <"$work/stderr.txt")" -eq 1 ] || fail "more than one line on stderr: $(cat "$work/stderr.txt")"
sleep 1  # a second of the wait that follows: it must not end the game
kill -0 "$game_pid" 2>/dev/null && pass "the game goes on" || fail "the game ended by itself"
rm -f hisc.dat
stop INT "after the line"

# --- the first start's error box held back: SIGTERM all the same ---
rm -f hisc.dat
start
wait_for 'grep -q "ファイルが見つかりません" "$work/stderr.txt"' 100 || fail "no first-start message"
wm_asked || fail "the error box was not asked to be shown"
stop TERM "with the error box held back"

# --- a desktop that shows the window after 5 s: the game starts then ---
start_wm --grant-after 5
cp "$table" hisc.dat
start
wait_for said_withheld 100 || fail "no word of the late window"
main=""
if wait_for 'main=$(windows_of "$game_pid" | head -1); [ -n "$main" ] && viewable "$main"' 100; then
  pass "window shown late"
  # The intro runs once the window is there: the logo sweeps in.
  lit_shot() {
    shot "$main" late.png
    lit=$(convert late.png -fill white +opaque '#000000' -format '%[fx:round(mean*w*h)]' info:)
    [ "$lit" -gt 0 ]
  }
  wait_for lit_shot 100 && pass "frames run in the late window ($lit pixels lit)" || fail "the late window stays black"
  # No window manager gives the focus here: the key goes to the window itself.
  xdotool windowfocus "$main"
  xdotool key Escape
  expect_exit_0 "Escape in the late window"
else
  fail "the late window never came"
fi

finish
