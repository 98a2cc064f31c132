#!/bin/bash
# The sound keys in the real window: '-', '=', M and the keypad's '+' and
# '-' change the volume and mute (settings.ini, written on quit, tells what
# the sound was left at), each shows a short note over the picture, and with
# the note gone the window shows exactly the frame potamop-replay draws. The
# same keys work while a record is watched. Exits 77 (skipped) where the X
# tools are missing.
#
# usage: sound_keys.sh POTAMOP POTAMOP_REPLAY HISC.DAT GAME_OVER.script
set -u

game=$(realpath "$1")
replay=$(realpath "$2")
hisc=$(realpath "$3")
script=$(realpath "$4")

. "$(dirname "$0")/x_session.sh"
ini=$XDG_CONFIG_HOME/potamop/settings.ini

# The bench's title menu with the rag at (160, 60), as the window has it below.
mkdir bench && cp "$hisc" bench/hisc.dat
printf '2 move 160 60\n3 down\n300 end\n' >bench/title.script
(cd bench && "$replay" title.script --shot 250:title.png) || fail "potamop-replay made no title menu"

# start ARGS...: starts the game, waits for its window and gives it the focus.
start() { start_game "$@" && activate "$main"; }
differs() { compare -metric AE "$1" "$2" null: 2>&1; }
# Pixels that differ from the bench's frame outside the rows the note takes.
outside_note() {
  convert "$1" -fill black -draw "rectangle 0,6 319,30" "$work/a.png"
  convert bench/title.png -fill black -draw "rectangle 0,6 319,30" "$work/b.png"
  differs "$work/a.png" "$work/b.png"
}

cp "$hisc" hisc.dat
start || fail "no window"
xdotool mousemove --window "$main" 160 60 click 1
wait_for 'shot "$main" before.png && [ "$(differs before.png bench/title.png)" = 0 ]' 150 &&
  pass "the title menu is the bench's" ||
  fail "the title menu differs from the bench's in $(differs before.png bench/title.png) pixels"

# '-' twice, then the keypad's '+': 9, 8, 9; the note shows at once (and
# stays a second and a half, while it is looked for).
xdotool key minus minus KP_Add
note_shown() {
  shot "$main" note.png
  n=$(differs note.png bench/title.png)
  [ "$n" != 0 ] && [ "$(outside_note note.png)" = 0 ]
}
wait_for note_shown 30 && pass "the note is over the picture ($n pixels)" ||
  fail "note: $n pixels differ, $(outside_note note.png) outside its rows"
# Gone after a second and a half: the bench's frame again, to the pixel.
wait_for 'shot "$main" after.png && [ "$(differs after.png bench/title.png)" = 0 ]' 100 &&
  pass "with the note gone, the bench's frame" ||
  fail "after the note: $(differs after.png bench/title.png) pixels differ from the bench's"
xdotool key equal KP_Subtract M Escape
expect_exit_0 Escape
grep -qx 'volume = 9' "$ini" && grep -qx 'mute = yes' "$ini" && pass "volume 9, muted" ||
  fail "settings.ini after - - KP+ = KP- M: $(cat "$ini")"

# --- the next start keeps them; watching obeys the same keys ---
"$replay" "$script" >/dev/null || fail "potamop-replay made no record"
record=$(ls replays/*.pmr | head -1)
if start --watch "$record"; then
  xdotool key M minus
  # For the eye, once the note shows (its white text in the middle of the
  # rows it takes): the keys' effect is checked in settings.ini.
  wait_for 'shot "$main" watch-note.png && [ "$(pixels_of watch-note.png 100x25+110+6 "#FFFFFF")" -gt 20 ]' 30
  xdotool key Escape
  expect_exit_0 "Escape while watching"
  grep -qx 'volume = 8' "$ini" && grep -qx 'mute = no' "$ini" && pass "watching: M unmuted, '-' to 8" ||
    fail "settings.ini after watching: $(cat "$ini")"
else
  fail "no window for --watch"
fi
[ -s stderr.txt ] && fail "stderr: $(cat stderr.txt)"

finish
