#!/bin/bash
# The game's frame intervals in the real window over one game that ends in
# game over and keeps its record: the game started by Alt+Up, the rag parked
# where no drop falls until the limit runs out, two seconds of the overlay,
# Escape. Prints the game's own frame statistics (POTAMOP_FRAME_STATS) and
# the record written; nothing is judged.
#
# usage: bench/records/window_game_over.sh [build-dir]   (about a minute)
# Needs Xvfb, openbox, xdotool and imagemagick (scripts/deps.sh test).
set -eu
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

POTAMOP_FRAME_STATS=1 "$game" --scale 1 2>game.txt &
game_pid=$!
pids+=("$game_pid")
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool mousemove --window "$wid" 310 10
xdotool key alt+Up
# The overlay's texts light up the field.
overlay_shown() {
  import -window "$wid" shot.png 2>/dev/null || return 1
  convert shot.png -crop 250x110+0+30 +repage -colorspace gray -threshold 20% -format '%[fx:mean]' info: |
    awk '{ exit !($1 > 0.03) }'
}
for _ in $(seq 300); do overlay_shown && break; sleep 0.5; done
sleep 2
xdotool key Escape
wait "$game_pid" || true
echo "one game to game over in the window (Xvfb, software renderer), with its record kept:"
grep -E "^(frames|mean_fps|interval_ms|lag_ms)" game.txt
ls -l replays/ | tail -n +2
