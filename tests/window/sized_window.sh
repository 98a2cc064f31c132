#!/bin/bash
# The window's size on a screen of SIZE pixels (1920x1080 or 1024x768): the
# default multiple, then the window resized to a size between multiples,
# where the picture takes the largest whole multiple that fits, centred on
# black, and a click through those bars hits START. Moved and quit, it comes
# back at that size and place (settings.ini); a place off the screen is
# brought back onto it, and a malformed settings.ini gives the defaults with
# one line on stderr. Exits 77 (skipped) where the X tools are missing.
#
# usage: sized_window.sh POTAMOP HISC.DAT SIZE
set -u

game=$(realpath "$1")
hisc=$(realpath "$2")
POTAMOP_SCREEN=$3
case "$POTAMOP_SCREEN" in
  1920x1080) default=640x480 resized=1000x700 ;;
  1024x768) default=320x240 resized=600x420 ;;
  *) echo "no expectations for a screen of $POTAMOP_SCREEN"; exit 2 ;;
esac

. "$(dirname "$0")/x_session.sh"
cp "$hisc" hisc.dat  # no first-start error box

lit_pixels() { convert "$1" -crop "$2" +repage -fill white +opaque '#000000' -format '%[fx:round(mean*w*h)]' info:; }

# --- the default size ---
start_game || fail "no window"
[ "$(size_of "$main")" = "$default" ] && pass "default size $default" || fail "default size $(size_of "$main")"
activate "$main"
xdotool mousemove --window "$main" 10 10 click 1  # shortens the intro
k0=$((${default%x*} / 320))
wait_for 'shot "$main" title.png && title_up title.png "$k0" 0 0' 150 || fail "no title menu after the intro"

# --- resized between multiples: k whole multiples, centred on black ---
w=${resized%x*} h=${resized#*x}
xdotool windowsize "$main" "$w" "$h"
wait_for '[ "$(size_of "$main")" = "$resized" ]' 100 && pass "resized to $resized" || fail "resize: $(size_of "$main")"
k=$((w / 320 < h / 240 ? w / 320 : h / 240))
left=$(((w - 320 * k) / 2)) top=$(((h - 240 * k) / 2))
# The pointer over START (surface 100, 165) through the bars and the multiple.
start_lit() {
  point_at "$main" $((left + 100 * k)) $((top + 165 * k)) && shot "$main" resized.png || return 1
  s=$(red_pixels resized.png "$((70 * k))x$((22 * k))+$((left + 50 * k))+$((top + 151 * k))")
  r=$(red_pixels resized.png "$((100 * k))x$((22 * k))+$((left + 180 * k))+$((top + 151 * k))")
  [ "$s" -gt $((100 * k * k)) ] && [ "$r" -eq 0 ]
}
wait_for start_lit 100 && pass "START lit at $k x, corner $left,$top" || fail "START hover at $k x: red $s / $r"
bars=$(($(lit_pixels resized.png "${left}x${h}+0+0") + $(lit_pixels resized.png "${w}x${top}+0+0") +
  $(lit_pixels resized.png "${left}x${h}+$((left + 320 * k))+0") + $(lit_pixels resized.png "${w}x${top}+0+$((top + 240 * k))")))
[ "$bars" -eq 0 ] && pass "black bars" || fail "$bars pixels lit in the bars"
xdotool click 1
wait_for 'shot "$main" play.png && [ "$(red_pixels play.png "$((60 * k))x$((26 * k))+$((left + 260 * k))+$top")" -gt $((50 * k * k)) ]' 100 &&
  pass "the click started a game" || fail "no play screen after the click on START"
# Moved, then Escape: settings.ini keeps the size and the place.
origin=$(origin_of "$main")
xdotool windowmove "$main" 40 30
wait_for '[ "$(origin_of "$main")" != "$origin" ]' 100 || fail "the window did not move from $origin"
origin=$(origin_of "$main")
xdotool key Escape
expect_exit_0 Escape
[ -s stderr.txt ] && fail "the game wrote to stderr: $(cat stderr.txt)"
ini=$XDG_CONFIG_HOME/potamop/settings.ini
grep -qx "size = $resized" "$ini" && grep -qx 'volume = 10' "$ini" && grep -qx 'mute = no' "$ini" &&
  grep -qx 'full-screen = no' "$ini" && pass "settings.ini written" || fail "settings.ini: $(cat "$ini")"

# --- the next start: the same size and place ---
start_game || fail "no window on the next start"
[ "$(size_of "$main")" = "$resized" ] && pass "size $resized remembered" || fail "size $(size_of "$main") after restart"
[ "$(origin_of "$main")" = "$origin" ] && pass "place $origin remembered" || fail "place $(origin_of "$main"), was $origin"
activate "$main"
xdotool key Escape
expect_exit_0 "Escape after the restart"

# --- a place off every screen: brought back onto it ---
sed -i 's/^place = .*/place = 9000,-5000/' "$ini"
start_game || fail "no window with a place off the screen"
o=$(origin_of "$main")
ox=${o%,*} oy=${o#*,} sw=${POTAMOP_SCREEN%x*} sh=${POTAMOP_SCREEN#*x}
[ "$ox" -ge 0 ] && [ "$oy" -ge 0 ] && [ $((ox + w)) -le "$sw" ] && [ $((oy + h)) -le "$sh" ] &&
  pass "brought back onto the screen at $o" || fail "window at $o, off the $POTAMOP_SCREEN screen"
activate "$main"
xdotool key Escape
expect_exit_0 "Escape after the place off the screen"

# --- a malformed file: the defaults and one line on stderr ---
printf '[window]\nsize = big\n' >"$ini"
start_game || fail "no window with a malformed settings.ini"
[ "$(size_of "$main")" = "$default" ] && pass "malformed: default size" || fail "malformed: size $(size_of "$main")"
activate "$main"
xdotool key Escape
expect_exit_0 "Escape after a malformed settings.ini"
[ "$(wc -l <stderr.txt)" -eq 1 ] && grep -q "settings.ini: line 2: bad value \"big\" for size; using the default settings" stderr.txt &&
  pass "one line: $(cat stderr.txt)" || fail "stderr: $(cat stderr.txt)"
grep -qx "size = $default" "$ini" && pass "settings.ini written anew" || fail "settings.ini: $(cat "$ini")"
[ -s hisc.dat ] && pass "hisc.dat kept" || fail "no hisc.dat"

finish
