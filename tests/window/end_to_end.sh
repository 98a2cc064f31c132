#!/bin/bash
# The real game in an X server of its own, driven like a player would:
# first start without hisc.dat (the error box comes before the window), the
# intro, the title menu against a reference picture, the window covered and
# uncovered while its frames stand still, the hover boxes in the
# window and in full screen, Alt+F8 twice, Escape, then a second start ended
# by SIGTERM and a third ended by Alt+F4. Exits 77 (skipped) where the X
# tools are missing.
#
# usage: end_to_end.sh POTAMOP REFERENCE.png
# POTAMOP_UPDATE_REFERENCE=1 writes the title-menu shot to REFERENCE.png.
set -u

game=$(realpath "$1")
reference=$(realpath "$2")

. "$(dirname "$0")/x_session.sh"

# --- first start: no hisc.dat ---
"$game" >"$work/stdout.txt" 2>"$work/stderr.txt" &
game_pid=$!

main="" box=""
find_windows() {
  main="" box=""
  for w in $(windows_of "$game_pid"); do
    if [ "$(size_of "$w")" = "320x240" ]; then main=$w; else viewable "$w" && box=$w; fi
  done
  [ -n "$main" ] && [ -n "$box" ]
}
if wait_for find_windows 100; then
  pass "error box opened"
  viewable "$main" && fail "the window is shown before the error box is closed" || pass "window still hidden under the box"
  xprop -id "$box" _NET_WM_NAME | grep -q '"ポタモップ"' && pass "box caption" || fail "box caption: $(xprop -id "$box" _NET_WM_NAME)"
  shot "$box" box.png
  # The error icon: a red disc left of the text.
  [ "$(convert box.png -crop 1x1+16+28 -format '%[hex:p{0,0}]' info:)" = "D83B3B" ] && pass "error icon" || fail "no error icon"
  xdotool key --window "$box" Return 2>/dev/null
else
  fail "no error box (windows: $(windows_of "$game_pid"))"
fi
grep -q 'ファイルが見つかりません\.' stderr.txt && pass "error text on stderr" || fail "stderr: $(cat stderr.txt)"

if wait_for 'viewable "$main"' 100; then pass "window shown"; else fail "window not shown"; fi
[ "$(size_of "$main")" = "320x240" ] && pass "client area 320x240" || fail "client area $(size_of "$main")"
xprop -id "$main" _NET_WM_NAME | grep -q '"ポタモップ"' && pass "caption" || fail "caption"
origin=$(origin_of "$main")
x=${origin%,*} y=${origin#*,}
# Centred on the 1024 x 768 screen (the frame may shift it a little).
if [ $((x - 352)) -ge -8 ] && [ $((x - 352)) -le 8 ] && [ $((y - 264)) -ge -30 ] && [ $((y - 264)) -le 30 ]; then
  pass "centred at $origin"
else
  fail "not centred: $origin"
fi

activate "$main"
# A click shortens the intro; then the pointer rests where it hovers nothing.
# (A click that comes before the intro has begun leaves it whole.)
xdotool mousemove --window "$main" 160 60 click 1
if [ "${POTAMOP_UPDATE_REFERENCE:-0}" = 1 ]; then
  wait_for 'shot "$main" title.png && title_up title.png 1 0 0' 150 && cp title.png "$reference" &&
    echo "reference written: $reference"
fi
title_matches() {
  shot "$main" title.png
  diff=$(compare -metric AE "$reference" title.png null: 2>&1)
  [ "$diff" = 0 ]
}
wait_for title_matches 150 && pass "title menu matches the reference" ||
  fail "title menu differs from the reference in $diff pixels"

# --- covered and uncovered while the frames stand still (another window has
# the focus): the window shows the last frame again ---
xmessage -title potamop-cover -geometry 360x280+$((x - 20))+$((y - 20)) cover >/dev/null 2>&1 &
cover_pid=$!
cover=""
# Covered: the cover has the focus and is seen where the picture was.
covering() {
  cover=$(xdotool search --onlyvisible --name "^potamop-cover$" 2>/dev/null | head -1)
  [ -n "$cover" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$cover" ] && shot "$main" covered.png &&
    [ "$(compare -metric AE title.png covered.png null: 2>&1)" != 0 ]
}
if wait_for covering 100; then
  xdotool windowmove "$cover" 700 500
  exposed() {
    shot "$main" exposed.png
    diff=$(compare -metric AE title.png exposed.png null: 2>&1)
    [ "$diff" = 0 ]
  }
  wait_for exposed 100 && pass "uncovered: the last frame again" ||
    fail "uncovered window differs from the last frame in $diff pixels"
else
  fail "no covering window with the focus"
fi
kill "$cover_pid" 2>/dev/null
wait "$cover_pid" 2>/dev/null
activate "$main"

# START cell (50,150) and RANKING cell (180,150), 24 px tall: red in each of
# SHOT, in s and r.
boxes() { shot "$main" "$1" && s=$(red_pixels "$1" 70x22+50+151) r=$(red_pixels "$1" 100x22+180+151); }
xdotool mousemove --window "$main" 100 165
wait_for 'boxes start.png && [ "$s" -gt 100 ] && [ "$r" -eq 0 ]' 100 && pass "START box" ||
  fail "START hover: red $s / $r"
xdotool mousemove --window "$main" 250 165
wait_for 'boxes ranking.png && [ "$s" -eq 0 ] && [ "$r" -gt 100 ]' 100 && pass "RANKING box" ||
  fail "RANKING hover: red $s / $r"

# --- full screen and back ---
xdotool key alt+F8
if wait_for '[ "$(size_of "$main")" = "1024x768" ]' 100; then pass "full screen 1024x768"; else fail "full screen: $(size_of "$main")"; fi
# The same START hover through the scaled picture (x 3.2): the pointer maps back.
full_boxes() {
  point_at "$main" 320 528 && shot "$main" full.png &&
    s=$(red_pixels full.png 220x70+160+484) r=$(red_pixels full.png 320x70+576+484)
}
wait_for 'full_boxes && [ "$s" -gt 1000 ] && [ "$r" -eq 0 ]' 100 && pass "START box in full screen" ||
  fail "full-screen hover: red $s / $r"
xdotool key alt+F8
if wait_for '[ "$(size_of "$main")" = "320x240" ]' 100; then pass "back to 320x240"; else fail "window size after return: $(size_of "$main")"; fi
wait_for '[ "$(origin_of "$main")" = "$origin" ]' 100 && pass "back at $origin" || fail "window at $(origin_of "$main"), was $origin"

activate "$main"

# --- Alt+Up starts a game: the title picture is gone ---
xdotool mousemove --window "$main" 160 60 key alt+Up
convert title.png -crop 240x60+40+0 +repage title-top.png
title_gone() {
  shot "$main" play.png
  convert play.png -crop 240x60+40+0 +repage play-top.png
  changed=$(compare -metric AE title-top.png play-top.png null: 2>&1)
  [ "${changed%% *}" -gt 2000 ] 2>/dev/null
}
wait_for title_gone 100 && pass "Alt+Up left the title menu" || fail "Alt+Up: title area changed in $changed pixels"

# --- Escape quits and saves ---
xdotool key Escape
expect_exit_0 Escape
lines=$(wc -l <hisc.dat 2>/dev/null || echo 0)
crlf=$(grep -c $'\r$' hisc.dat 2>/dev/null || echo 0)
[ "$lines" -eq 20 ] && [ "$crlf" -eq 20 ] && pass "hisc.dat: 20 CR LF lines" || fail "hisc.dat: $lines lines, $crlf with CR LF"

# --- second start: no box; SIGTERM shuts down cleanly ---
rm -f hisc.dat.before && cp hisc.dat hisc.dat.before
"$game" >"$work/stdout2.txt" 2>"$work/stderr2.txt" &
game_pid=$!
second=""
if wait_for 'second=$(windows_of "$game_pid" | head -1); [ -n "$second" ] && viewable "$second"' 100; then
  pass "second start without a box"
  [ "$(windows_of "$game_pid" | wc -l)" -eq 1 ] || fail "more than one window on the second start"
fi
rm -f hisc.dat
kill -TERM "$game_pid"
if wait_for '! kill -0 "$game_pid" 2>/dev/null' 100; then
  wait "$game_pid"
  rc=$?
  game_pid=""
  [ "$rc" -eq 0 ] && pass "exit 0 on SIGTERM" || fail "exit code $rc on SIGTERM"
  cmp -s hisc.dat hisc.dat.before && pass "hisc.dat written again on SIGTERM" || fail "hisc.dat not written on SIGTERM"
else
  fail "still running after SIGTERM"
fi
[ -s stderr2.txt ] && fail "second start wrote to stderr: $(cat stderr2.txt)"

# --- third start: Alt+F4 closes the window ---
"$game" >"$work/stdout3.txt" 2>"$work/stderr3.txt" &
game_pid=$!
third=""
if wait_for 'third=$(windows_of "$game_pid" | head -1); [ -n "$third" ] && viewable "$third"' 100; then
  activate "$third"
  xdotool key alt+F4
  expect_exit_0 Alt+F4
else
  fail "third start: no window"
fi

finish
