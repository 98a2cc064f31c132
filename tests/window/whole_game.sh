#!/bin/bash
# One whole game in the real window, played by a player who never catches a
# drop: START, the rag parked at the right edge where no drop can reach it
# until the limit runs out, the game-over overlay with its rank line and
# RETURN, back through the intro to the title menu, the ranking board with
# the new entry, Escape, and the table written to hisc.dat.
#
# The table starts with a negative tenth place, so that the score of 0 this
# game makes enters it at place 10 (a table whose tenth place is 0 would be
# replaced by the default one, where 0 never enters). Exits 77 (skipped)
# where the X tools are missing.
#
# With POTAMOP_REPLAY given, the game's record is then found in replays/,
# proved with potamop-replay --verify and watched with potamop --watch: the
# window at the overlay shows what potamop-replay shows of the same record,
# and watching leaves hisc.dat as it was and makes no record.
#
# usage: whole_game.sh POTAMOP TITLE_REFERENCE.png [POTAMOP_REPLAY]
# POTAMOP_GAME_TIMEOUT (seconds, default 200) bounds the wait for game over.
# At 60 frames a second such a game lasts about 60 s, rarely over 95 s and
# in 4000 simulated games never over 125 s; the rest is room for a slow machine.
set -u

game=$(realpath "$1")
reference=$(realpath "$2")
replay=""
[ -n "${3:-}" ] && replay=$(realpath "$3")
timeout=${POTAMOP_GAME_TIMEOUT:-200}

. "$(dirname "$0")/x_session.sh"

# Pixels whose green part is full: the flashing RETURN text is yellow to aqua,
# or black for one draw in 255.
green_pixels() {
  convert "$1" -crop "$2" +repage -channel G -separate -threshold 99.9% \
    -format '%[fx:round(mean*w*h)]' info:
}
aqua_pixels() { pixels_of "$1" "$2" '#00FFFF'; }
blue_pixels() { pixels_of "$1" "$2" '#0000FF'; }
white_pixels() { pixels_of "$1" "$2" '#FFFFFF'; }
# Pixels that are not black in the whole picture.
lit_pixels() { convert "$1" -fill white +opaque '#000000' -format '%[fx:round(mean*w*h)]' info:; }
# Rectangles of the 320 x 240 picture.
score_line=180x30+80+80  # "Score 0" in aqua
pass_line=180x30+80+120  # "Pass  nnnnn" in aqua
rank_line=180x26+70+4    # the rank line in red (the red "Score" label starts at x 260)
return_box=90x24+115+209 # RETURN, 64 x 21 centred on x 160 at y 210
hud_label=60x26+260+0    # the red "Score" label of the play screen

# Places 1 to 9 hold 9000 … 1000; place 10 holds -1, below any score.
for n in $(seq 9); do printf '%d\r\n00/01/01 00:00\r\n' $(((10 - n) * 1000)); done >hisc.dat
printf -- '-1\r\n00/01/01 00:00\r\n' >>hisc.dat
day_before=$(date +%y/%m/%d)

"$game" >"$work/stdout.txt" 2>"$work/stderr.txt" &
game_pid=$!
main=""
if ! wait_for 'main=$(windows_of "$game_pid" | head -1); [ -n "$main" ] && viewable "$main"' 100; then
  fail "no window"
  finish
fi
activate "$main"
# A click shortens the intro; the title menu, with the rag where the
# reference has it, follows within a few seconds.
xdotool mousemove --window "$main" 160 60 click 1
title_shown() { shot "$main" title-first.png && [ "$(compare -metric AE "$reference" title-first.png null: 2>&1)" = 0 ]; }
wait_for title_shown 150 || fail "no title menu after the intro"

# --- START, then the rag out of the drops' reach (no drop passes x 265) ---
# The game takes the move, the click and the move away in the order they
# come: the click lands on START, lit by the first move.
xdotool mousemove --window "$main" 100 165 click 1 mousemove --window "$main" 315 120
started=$(date +%s)
if wait_for 'shot "$main" play.png && [ "$(red_pixels play.png "$hud_label")" -gt 50 ]' 100; then
  pass "START began a game"
else
  fail "no play screen after START"
  finish
fi

# --- wait for the overlay: the aqua score line ---
over=""
while [ $(($(date +%s) - started)) -lt "$timeout" ]; do
  sleep 3  # a look every 3 s: the overlay stays until RETURN
  shot "$main" over.png
  if [ "$(aqua_pixels over.png "$score_line")" -gt 50 ]; then over=1; break; fi
done
if [ -z "$over" ]; then
  fail "no game over within $timeout s"
  finish
fi
pass "game over after about $(($(date +%s) - started)) s"

# The whole overlay, then each of its parts on that shot.
wait_for 'shot "$main" over.png && [ "$(aqua_pixels over.png "$pass_line")" -gt 50 ] &&
  [ "$(red_pixels over.png "$rank_line")" -gt 100 ] && [ "$(red_pixels over.png "$return_box")" -gt 300 ]' 50
[ "$(aqua_pixels over.png "$pass_line")" -gt 50 ] && pass "Pass line in aqua" || fail "no aqua Pass line"
[ "$(red_pixels over.png "$rank_line")" -gt 100 ] && pass "rank line in red" || fail "no red rank line"
# The mouse has not moved since START was clicked: RETURN still shows the
# START hover (intended).
[ "$(red_pixels over.png "$return_box")" -gt 300 ] && pass "RETURN lit by the START hover" \
  || fail "RETURN not lit while the mouse is still: $(red_pixels over.png "$return_box")"

# Moving off RETURN clears its box; the text stays, flashing.
xdotool mousemove --window "$main" 315 100
wait_for 'shot "$main" off.png && [ "$(red_pixels off.png "$return_box")" -eq 0 ]' 100 && pass "RETURN box off" ||
  fail "RETURN box still on"
text=0
for k in 1 2 3; do
  [ "$k" -gt 1 ] && shot "$main" off.png
  [ "$(green_pixels off.png "$return_box")" -gt 50 ] && text=1 && break
done
[ "$text" = 1 ] && pass "RETURN text" || fail "no RETURN text"

xdotool mousemove --window "$main" 160 220
wait_for 'shot "$main" return.png && [ "$(red_pixels return.png "$return_box")" -gt 300 ]' 100 && pass "RETURN box on" ||
  fail "no RETURN box"

# --- RETURN: the intro again, then the title menu ---
xdotool click 1
# Black but for the logo copies sweeping in (at most about 18000 pixels lit);
# the overlay is gone. (The intro lasts seconds: the title menu's red foot
# line falls in the RETURN box.)
intro_shown() {
  shot "$main" intro.png
  lit=$(lit_pixels intro.png)
  [ "$lit" -lt 25000 ] && [ "$(aqua_pixels intro.png "$score_line")" -eq 0 ] &&
    [ "$(red_pixels intro.png "$return_box")" -eq 0 ]
}
wait_for intro_shown 30 && pass "intro after RETURN" || fail "not the intro after RETURN: $lit pixels lit"
xdotool mousemove --window "$main" 160 60 click 1
# The hover flags are not recomputed during the intro: START is still lit
# from RETURN until the mouse moves on the title menu (intended).
start_lit() { shot "$main" title-lit.png && [ "$(red_pixels title-lit.png 70x22+50+151)" -gt 100 ]; }
if wait_for start_lit 80; then
  r=$(red_pixels title-lit.png 100x22+180+151)
  [ "$r" -eq 0 ] && pass "START lit from RETURN" || fail "RANKING lit after RETURN: $r"
else
  fail "no title menu with START lit after RETURN"
fi
xdotool mousemove --window "$main" 161 60 mousemove --window "$main" 160 60
title_again() {
  shot "$main" title.png
  diff=$(compare -metric AE "$reference" title.png null: 2>&1)
  [ "$diff" = 0 ]
}
wait_for title_again 100 && pass "title menu as at start" || fail "title menu differs from the reference in $diff pixels"

# --- RANKING: the board with the new tenth place ---
xdotool mousemove --window "$main" 250 165 click 1
# The whole board, then each of its parts on that shot.
wait_for 'shot "$main" board.png && [ "$(blue_pixels board.png 220x26+50+4)" -gt 20 ] &&
  [ "$(white_pixels board.png 60x135+40+35)" -gt 200 ] && [ "$(aqua_pixels board.png 130x20+40+170)" -gt 50 ]' 100
[ "$(blue_pixels board.png 220x26+50+4)" -gt 20 ] && pass "board heading" || fail "no heading shadow"
[ "$(white_pixels board.png 60x135+40+35)" -gt 200 ] && pass "places 1 to 9 in white" || fail "no white place numbers"
[ "$(aqua_pixels board.png 130x20+40+170)" -gt 50 ] && pass "place 10 in aqua" || fail "place 10 not aqua"
# Today's entry is the new one: aqua, not red.
[ "$(red_pixels board.png 130x160+40+35)" -eq 0 ] && pass "no red rows" || fail "red rows on the board"

xdotool key Escape
expect_exit_0 Escape
[ -s stderr.txt ] && fail "stderr: $(cat stderr.txt)"

# --- hisc.dat: places 1 to 9 as they were, the score 0 stamped today at 10 ---
day_after=$(date +%y/%m/%d)
lines=$(wc -l <hisc.dat 2>/dev/null || echo 0)
crlf=$(grep -c $'\r$' hisc.dat 2>/dev/null || echo 0)
[ "$lines" -eq 20 ] && [ "$crlf" -eq 20 ] && pass "hisc.dat: 20 CR LF lines" || fail "hisc.dat: $lines lines, $crlf with CR LF"
expected=$(for n in $(seq 9); do printf '%d\n00/01/01 00:00\n' $(((10 - n) * 1000)); done; echo 0)
[ "$(tr -d '\r' <hisc.dat | head -19)" = "$expected" ] && pass "places 1 to 9 kept, 0 at place 10" \
  || fail "hisc.dat: $(tr -d '\r' <hisc.dat | tr '\n' ' ')"
stamp=$(tr -d '\r' <hisc.dat | sed -n 20p)
case "$stamp" in
  "$day_before "[0-2][0-9]:[0-5][0-9] | "$day_after "[0-2][0-9]:[0-5][0-9]) pass "stamped today: $stamp" ;;
  *) fail "stamp of place 10: '$stamp'" ;;
esac

[ -z "$replay" ] && finish

# --- the game's record: found, proved, watched ---
records=(replays/*.pmr)
if [ "${#records[@]}" -ne 1 ] || [ ! -f "${records[0]}" ]; then
  fail "not one record in replays/: ${records[*]}"
  finish
fi
record=${records[0]}
stamp_name=$(printf '%s' "$stamp" | sed 's|^\(..\)/\(..\)/\(..\) \(..\):\(..\)$|20\1\2\3-\4\5|')
case "$(basename "$record")" in
  "$stamp_name"[0-5][0-9]-0.pmr) pass "record $(basename "$record")" ;;
  *) fail "record named $(basename "$record") for a score of 0 stamped $stamp" ;;
esac
verdict=$("$replay" --verify "$record" 2>"$work/verify-stderr.txt")
status=$?
if [ "$status" -eq 0 ] && grep -q "\"verified\":true,\"score\":0,\"frames\":[0-9]*,\"stamp\":\"$stamp\"" <<<"$verdict"; then
  pass "record proved: $verdict"
else
  fail "--verify: status $status, $verdict $(cat "$work/verify-stderr.txt")"
  finish
fi
frames=$(sed 's/.*"frames":\([0-9]*\).*/\1/' <<<"$verdict")
cp hisc.dat hisc-before-watching.dat

"$game" --watch "$record" >"$work/stdout.txt" 2>"$work/stderr.txt" &
game_pid=$!
watch=""
if ! wait_for 'watch=$(windows_of "$game_pid" | head -1); [ -n "$watch" ] && viewable "$watch"' 100; then
  fail "no window for --watch"
  finish
fi
activate "$watch"
# The whole game again at 60 frames a second, then the overlay.
started=$(date +%s)
over=""
while [ $(($(date +%s) - started)) -lt $((frames / 60 + 60)) ]; do
  sleep 2  # a look every 2 s: the overlay stays until Escape
  shot "$watch" watched.png
  if [ "$(aqua_pixels watched.png "$score_line")" -gt 50 ]; then over=1; break; fi
done
if [ -n "$over" ]; then
  pass "watched to the overlay in about $(($(date +%s) - started)) s ($frames frames)"
  # The bench's picture of the same record two frames after game over (the
  # overlay frames differ only in the flashing texts, masked in both).
  "$replay" "$record" --shot "$((frames + 2)):bench-overlay.png" || fail "potamop-replay could not play the record"
  mask=(-fill black -draw "rectangle 0,35 319,65" -draw "rectangle 0,155 319,239")
  convert bench-overlay.png "${mask[@]}" bench-masked.png
  watched_overlay() {
    shot "$watch" watched.png
    convert watched.png "${mask[@]}" watched-masked.png
    diff=$(compare -metric AE watched-masked.png bench-masked.png null: 2>&1)
    [ "$diff" = 0 ]
  }
  wait_for watched_overlay 50 && pass "the watched overlay is the bench's" ||
    fail "watched overlay differs from the bench's in $diff pixels"
else
  fail "no overlay while watching"
fi
xdotool key Escape
expect_exit_0 "Escape while watching"
[ -s stderr.txt ] && fail "stderr of --watch: $(cat stderr.txt)"
cmp -s hisc.dat hisc-before-watching.dat && pass "hisc.dat untouched by watching" || fail "watching changed hisc.dat"
records=(replays/*.pmr)
[ "${#records[@]}" -eq 1 ] && pass "watching made no record" || fail "records after watching: ${records[*]}"

finish
