#!/bin/bash
# Measures the game's window under Xvfb against a plain SDL program that only
# clears, uploads and presents: frame rate and jitter of the pacing, CPU time
# per frame (intro, then title menu), start to first frame and peak memory.
# Each figure is printed; nothing is judged.
#
# usage: bench/window_bench.sh [build-dir] [seconds]   (defaults: build, 12)
# Needs Xvfb, xdotool and openbox (scripts/deps.sh test).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-12}
game=$build/app/potamop
plain=$build/bench/plain_sdl
[ -x "$game" ] && [ -x "$plain" ] || { echo "build potamop and plain_sdl first"; exit 1; }

display=""
for n in $(seq 170 230); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
work=$(mktemp -d)
xvfb_pid="" wm_pid=""
# Every start of the game is a first one: no settings.ini of the player's.
export XDG_CONFIG_HOME="$work/config"
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
cd "$work"

now_ns() { date +%s%N; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

# A first run makes hisc.dat, so the measured runs open no error box.
"$game" 2>/dev/null &
pid=$!
sleep 1.5
for w in $(xdotool search --pid $pid); do xdotool key --window "$w" Return 2>/dev/null || true; done
sleep 1
for w in $(xdotool search --pid $pid); do xdotool key --window "$w" Escape 2>/dev/null || true; done
wait $pid || true

# run_game LABEL [ENV...]: the real game for $seconds seconds, then Escape.
run_game() {
  local label=$1
  shift
  local t0
  t0=$(now_ns)
  env POTAMOP_FRAME_STATS=1 "$@" "$game" 2>"$label.txt" &
  local pid=$!
  sleep "$seconds"
  xdotool key --window "$(xdotool search --pid $pid | head -1)" Escape
  wait $pid
  echo "== $label"
  echo "start to first frame: $(( ($(field first_frame_realtime_ns "$label.txt") - t0) / 1000000 )) ms"
  grep -E '^(frames|mean_fps|interval_ms_mean|pauses|cpu_us|peak_rss)' "$label.txt"
}

# run_plain LABEL FRAMES [ARGS...] [-- ENV...]
run_plain() {
  local label=$1 frames=$2
  shift 2
  local t0
  t0=$(now_ns)
  env "$@" "$plain" "$frames" 2>"$label.txt"
  echo "== $label"
  echo "start to first frame: $(( ($(field first_frame_realtime_ns "$label.txt") - t0) / 1000000 )) ms"
  grep -E '^(renderer|frames|mean_fps|interval_ms_mean|cpu_us|peak_rss)' "$label.txt"
}

frames=$((seconds * 60))
echo "machine: $(nproc) cores; $seconds s per run; the game: 442 intro frames, then the title menu"
run_game "game, window surface renderer (chosen)"
run_plain "plain SDL, window surface renderer" "$frames"
run_game "game, OpenGL renderer" SDL_RENDER_DRIVER=opengl
run_plain "plain SDL, OpenGL renderer" "$frames" SDL_RENDER_DRIVER=opengl

# Full screen 1024 x 768 (needs a window manager): the cost of scaling.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
  t0=$(now_ns)
  "$plain" "$frames" --full 2>full.txt
  echo "== plain SDL, full screen 1024x768, window surface renderer"
  grep -E '^(mean_fps|interval_ms_mean|cpu_us|peak_rss)' full.txt
  SDL_RENDER_DRIVER=opengl "$plain" "$frames" --full 2>full-gl.txt
  echo "== plain SDL, full screen 1024x768, OpenGL renderer"
  grep -E '^(mean_fps|interval_ms_mean|cpu_us|peak_rss)' full-gl.txt
fi
