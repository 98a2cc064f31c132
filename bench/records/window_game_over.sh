#!/bin/bash
# The game's frame intervals in the real window over one game that ends in
# game over and keeps its record: the game started by Alt+Up, the rag parked
# where no drop falls until the limit runs out, two seconds of the overlay,
# Escape. Prints the game's own frame statistics (POTAMOP_FRAME_STATS) and
# the record written; nothing is judged.
#
# usage: bench/records/window_game_over.sh [build-dir]   (about a minute)
# Needs Xvfb, openbox, xdotool and imagemagick (scripts/deps.sh test).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
game=$build/app/potamop
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1
export SDL_AUDIODRIVER=dummy
cd "$work"
# A table of the usual ten scores, so no "file not found" box holds the frames.
for n in $(seq 10); do printf '%d\r\n00/01/01 00:00\r\n' $(((11 - n) * 1000)); done >hisc.dat

POTAMOP_FRAME_STATS=1 "$game" --scale 1 2>game.txt &
game_pid=$!
pids+=("$game_pid")
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
# A click cuts the intro short; on the title menu, Alt+Up starts the game
# with the rag parked over the score column, where no drop falls.
xdotool mousemove --window "$wid" 160 60 click 1
sleep 3
xdotool mousemove --window "$wid" 310 10
timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key alt+Up 2>/dev/null
sleep 5
# The overlay's score line is aqua.
overlay_shown() {
  import -window "$wid" shot.png 2>/dev/null || return 1
  local n
  n=$(convert shot.png -crop 180x30+80+80 +repage -fill black +opaque '#00FFFF' -fill white -opaque '#00FFFF' \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "${n:-0}" -gt 50 ]
}
for _ in $(seq 150); do overlay_shown && break; sleep 1; done
over_ns=$(date +%s%N)
sleep 2
timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key Escape
escape_ns=$(date +%s%N)
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -TERM "$game_pid" 2>/dev/null
wait "$game_pid"
echo "one game to game over in the window (Xvfb, software renderer), with its record kept:"
grep -E "^(frames|mean_fps|interval_ms|longest_intervals)" game.txt || cat game.txt
# The overlay was seen within about a second of game over (one look a second).
frames=$(awk '$1 == "frames" { print $2 }' game.txt)
after=$(((escape_ns - over_ns) * 60 / 1000000000))
echo "game over: about frame $((frames - after - 60)) to $((frames - after)) (the overlay was seen $after frames before the last)"
ls -l replays/ 2>&1 | tail -n +2
