#!/bin/bash
# The game's window on a 2560 x 1440 screen, where it opens at 640 x 480
# (twice 320 x 240) centred: START and RANKING light up under the pointer
# through the scaled window and through full screen entered from it, and
# Alt+F8 brings back the same size and place. Then --scale 3 gives 960 x 720,
# and --fullscreen starts in full screen and returns to its window.
# Exits 77 (skipped) where the X tools are missing.
#
# usage: scaled_window.sh POTAMOP HISC.DAT
set -u

game=$(realpath "$1")
hisc=$(realpath "$2")

POTAMOP_SCREEN=2560x1440
. "$(dirname "$0")/x_session.sh"
cp "$hisc" hisc.dat  # no first-start error box

# lights NAME SHOT SCALE LEFT TOP: START (surface 50..119 x 151..172) and
# RANKING (180..279 x 151..172) as seen at SCALE with the picture's corner at
# (LEFT, TOP); NAME must be the one on red, the other not. Their red in s, r.
lights() {
  local name=$1 png=$2 k=$3 left=$4 top=$5
  s=$(red_pixels "$png" "$((70 * k))x$((22 * k))+$((left + 50 * k))+$((top + 151 * k))")
  r=$(red_pixels "$png" "$((100 * k))x$((22 * k))+$((left + 180 * k))+$((top + 151 * k))")
  if [ "$name" = START ]; then
    [ "$s" -gt $((100 * k * k)) ] && [ "$r" -eq 0 ]
  else
    [ "$s" -eq 0 ] && [ "$r" -gt $((100 * k * k)) ]
  fi
}
# hover NAME X Y SHOT SCALE LEFT TOP WHAT: the pointer to window pixel (X, Y)
# until NAME lights up in the shot (see lights).
hover() {
  local name=$1 x=$2 y=$3 png=$4 k=$5 left=$6 top=$7
  if wait_for 'point_at "$main" "$x" "$y" && shot "$main" "$png" && lights "$name" "$png" "$k" "$left" "$top"' 100; then
    pass "$8: $name lit"
  else
    fail "$8: $name hover: red $s / $r"
  fi
}

# --- the screen's choice: 640 x 480, centred ---
if start_game; then pass "window shown"; else fail "no window"; fi
[ "$(size_of "$main")" = "640x480" ] && pass "client area 640x480" || fail "client area $(size_of "$main")"
origin=$(origin_of "$main")
x=${origin%,*} y=${origin#*,}
if [ $((x - 960)) -ge -8 ] && [ $((x - 960)) -le 8 ] && [ $((y - 480)) -ge -30 ] && [ $((y - 480)) -le 30 ]; then
  pass "centred at $origin"
else
  fail "not centred: $origin"
fi
activate "$main"
xdotool mousemove --window "$main" 320 120 click 1  # shortens the intro
wait_for 'shot "$main" title.png && title_up title.png 2 0 0' 150 || fail "no title menu after the intro"
# Surface (100, 165) and (250, 165), twice as far into the window.
hover START 200 330 start.png 2 0 0 "window"
hover RANKING 500 330 ranking.png 2 0 0 "window"

# --- full screen from the scaled window: 6 times, 320 px bars left and right ---
xdotool key alt+F8
if wait_for '[ "$(size_of "$main")" = "2560x1440" ]' 100; then pass "full screen 2560x1440"; else fail "full screen: $(size_of "$main")"; fi
hover START $((320 + 100 * 6)) $((165 * 6)) full-start.png 6 320 0 "full screen"
hover RANKING $((320 + 250 * 6)) $((165 * 6)) full-ranking.png 6 320 0 "full screen"
xdotool key alt+F8
if wait_for '[ "$(size_of "$main")" = "640x480" ]' 100; then pass "back to 640x480"; else fail "window size after return: $(size_of "$main")"; fi
wait_for '[ "$(origin_of "$main")" = "$origin" ]' 100 && pass "back at $origin" || fail "window at $(origin_of "$main"), was $origin"
activate "$main"
hover START 200 330 back-start.png 2 0 0 "window again"
xdotool key Escape
expect_exit_0 Escape

# --- --scale 3 ---
if start_game --scale 3; then
  [ "$(size_of "$main")" = "960x720" ] && pass "--scale 3: 960x720" || fail "--scale 3: $(size_of "$main")"
  activate "$main"
  xdotool key Escape
  expect_exit_0 "Escape after --scale 3"
else
  fail "--scale 3: no window"
fi

# --- --fullscreen, then Alt+F8 to the window of --scale 1 ---
rm -f "$XDG_CONFIG_HOME/potamop/settings.ini"  # a first start: no place remembered
if start_game --fullscreen --scale 1; then
  wait_for '[ "$(size_of "$main")" = "2560x1440" ]' 100 && pass "--fullscreen: 2560x1440" ||
    fail "--fullscreen: $(size_of "$main")"
  xdotool key alt+F8
  wait_for '[ "$(size_of "$main")" = "320x240" ]' 100 && pass "--fullscreen, Alt+F8: 320x240" ||
    fail "--fullscreen, Alt+F8: $(size_of "$main")"
  o=$(origin_of "$main")
  ox=${o%,*}
  [ $((ox - 1120)) -ge -8 ] && [ $((ox - 1120)) -le 8 ] && pass "centred at $o" || fail "not centred: $o"
  activate "$main"
  xdotool key Escape
  expect_exit_0 "Escape after --fullscreen"
else
  fail "--fullscreen: no window"
fi
[ -s stderr.txt ] && fail "the game wrote to stderr: $(cat stderr.txt)"

finish
