#!/bin/bash
# One run of every benchmark, printed as one Markdown table: CPU time per
# frame of each screen headless (stages_bench) and in the real game's window
# under Xvfb, against a plain SDL program that only clears, uploads and
# presents (the floor); start to first frame; peak memory; and the replay
# bench's timedemo rate. Prints figures only; nothing is judged.
#
# usage: bench/run.sh [build-dir]   (default: build; about two minutes)
# Needs Xvfb, openbox, xdotool and imagemagick (scripts/deps.sh test), and
# potamop, plain_sdl, stages_bench, potamop-replay, potamop-soakgen built.
#
# In the window the game is driven as a player would: a click cuts the intro
# short, the title menu is measured by waiting, the ranking board by clicking
# RANKING, play by Alt+Up (its first seconds, about five drops), and the
# game-over overlay by keeping the rag off the field until the limit runs out.
# CPU time is read from the kernel's per-thread run time of the process while
# a screen shows; frames are that time span times the game's frame rate.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
game=$build/app/potamop
plain=$build/bench/plain_sdl
stages=$build/bench/stages/stages_bench
replay=$build/replay/potamop-replay
soakgen=$build/tools/soak/potamop-soakgen
for f in "$game" "$plain" "$stages" "$replay" "$soakgen"; do
  [ -x "$f" ] || {
    echo "missing $f: build potamop plain_sdl stages_bench potamop-replay potamop-soakgen first" >&2
    exit 1
  }
done
for tool in Xvfb openbox xdotool import convert; do
  command -v "$tool" >/dev/null || {
    echo "missing $tool (scripts/deps.sh test)" >&2
    exit 1
  }
done

sample_s=6     # seconds each window screen is measured
soak_frames=100000

display=""
for n in $(seq 170 230); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
work=$(mktemp -d)
xvfb_pid="" wm_pid="" game_pid="" plain_pid="" wid=""
cleanup() {
  for p in $game_pid $plain_pid $wm_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

now_ns() { date +%s%N; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# Run time of every live thread of a process, ns (the kernel's schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }
# The game stops its frames while its window lacks the focus, and under Xvfb
# the focus sometimes falls back to the root window: give it back.
focus() { xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true; }
# sample PID SECONDS: prints "CPU_NS WALL_NS" over that many seconds.
sample() {
  local c0 t0 c1 t1
  [ -z "$wid" ] || focus
  c0=$(cpu_ns "$1") t0=$(now_ns)
  sleep "$2"
  c1=$(cpu_ns "$1") t1=$(now_ns)
  echo "$((c1 - c0)) $((t1 - t0))"
}
# per_frame "CPU_NS WALL_NS" FPS: CPU microseconds per frame.
per_frame() { echo "$1" | awk -v fps="$2" '{ printf "%.1f", ($1 / 1000) / ($2 / 1e9 * fps) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f×", a / b; else print "—" }'; }
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

load_start=$(loadavg)

# --- headless: whole frames of each screen, and the replay bench ---
"$stages" --benchmark_filter='BM_Frame' >stages.txt 2>&1
# The compact table at the end (Google Benchmark's own rows have "ns" third).
stage() { awk -v k="$1" '$1 == k && $3 != "ns" { v = $2 } END { print v }' stages.txt; }
h_title=$(stage BM_FrameTitleMenu)
h_play5=$(stage BM_FramePlay/5)
h_play50=$(stage BM_FramePlay/50)
h_play100=$(stage BM_FramePlay/100)
h_over=$(stage BM_FrameGameOver)
h_board=$(stage BM_FrameRankingBoard)

timedemo() {
  local runs=()
  for _ in 1 2 3; do
    runs+=("$("$replay" "$1" --timedemo 2>/dev/null | awk '/ fps$/ { printf "%.0f\n", $(NF - 1) }')")
  done
  median3 "${runs[@]}"
}
# A score table first: the replays and the game then read one, as a player's
# would, and the game opens no error box.
"$replay" "$root/tests/replay/bench/intro-title-10000.script" >/dev/null 2>&1
"$soakgen" "$soak_frames" 1 >soak.script
td_title=$(timedemo "$root/tests/replay/bench/intro-title-10000.script")
td_soak=$(timedemo soak.script)

# --- the window under Xvfb ---
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager keeps the keyboard focus on the game while the pointer
# is away from the field.
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# The floor: the plain program, measured as the game will be.
t0=$(now_ns)
"$plain" $(((sample_s + 3) * 60)) 2>plain.txt &
plain_pid=$!
sleep 1.5
p_sample=$(sample "$plain_pid" "$sample_s")
wait "$plain_pid"
plain_pid=""
p_fps=$(field mean_fps plain.txt)
p_cpu=$(per_frame "$p_sample" "$p_fps")
p_first=$((($(field first_frame_realtime_ns plain.txt) - t0) / 1000000))
p_rss=$(awk '$1 == "peak_rss_kb" { printf "%.1f", $2 / 1024 }' plain.txt)

# The overlay's texts light up the field, where play shows only a few drops.
overlay_shown() {
  import -window "$1" shot.png 2>/dev/null || return 1
  convert shot.png -crop 250x110+0+30 +repage -colorspace gray -threshold 20% -format '%[fx:mean]' info: |
    awk '{ exit !($1 > 0.03) }'
}

t0=$(now_ns)
POTAMOP_FRAME_STATS=1 "$game" 2>game.txt &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
focus
# A click cuts the intro short; the pointer then rests where it lights nothing.
xdotool mousemove --window "$wid" 160 60 click 1
sleep 3
w_title=$(sample "$game_pid" "$sample_s")
xdotool mousemove --window "$wid" 250 165 click 1
sleep 0.5
w_board=$(sample "$game_pid" "$sample_s")
# RETURN on the board, back to the title menu.
xdotool mousemove --window "$wid" 160 225 click 1
sleep 0.5
# Play, the rag parked over the score column where no drop falls.
xdotool mousemove --window "$wid" 310 10
focus
xdotool key alt+Up 2>/dev/null
sleep 0.5
w_play=$(sample "$game_pid" "$sample_s")
# The limit runs out in about 45 s; wait at most two minutes.
over=no
for _ in $(seq 160); do
  focus
  if overlay_shown "$wid"; then
    over=yes
    break
  fi
  sleep 0.5
done
sleep 0.5
w_over=$(sample "$game_pid" "$sample_s")
kill -0 "$game_pid" 2>/dev/null || {
  echo "the game ended before it was measured; its output:" >&2
  cat game.txt >&2
  exit 1
}
focus
xdotool key Escape 2>/dev/null
wait "$game_pid"
game_pid=""
g_fps=$(field mean_fps game.txt)
g_first=$((($(field first_frame_realtime_ns game.txt) - t0) / 1000000))
g_rss=$(awk '$1 == "peak_rss_kb" { printf "%.1f", $2 / 1024 }' game.txt)
g_title=$(per_frame "$w_title" "$g_fps")
g_board=$(per_frame "$w_board" "$g_fps")
g_play=$(per_frame "$w_play" "$g_fps")
g_over=$(per_frame "$w_over" "$g_fps")
over_mark=""
[ "$over" = yes ] || over_mark="⁵"

# --- the table ---
cores=$(nproc)
echo "machine: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $cores cores, Linux $(uname -r)"
echo "load average (1, 5, 15 min): $load_start at the start, $(loadavg) at the end"
echo "window: Xvfb 1024x768x24 with openbox, SDL window surface; game ${g_fps} fps, plain ${p_fps} fps"
echo
echo "| figure | headless | game window | plain SDL (floor) | game / floor |"
echo "|---|---:|---:|---:|---:|"
row() { echo "| $1 | $2 | $3 | $4 | $5 |"; }
row "CPU µs/frame, title menu" "$h_title" "$g_title" "$p_cpu" "$(ratio "$g_title" "$p_cpu")"
row "CPU µs/frame, play 5 drops" "$h_play5" "$g_play¹" "$p_cpu" "$(ratio "$g_play" "$p_cpu")"
row "CPU µs/frame, play 50 drops" "$h_play50" "—²" "$p_cpu" "—"
row "CPU µs/frame, play 100 drops" "$h_play100" "—²" "$p_cpu" "—"
row "CPU µs/frame, game-over overlay" "$h_over⁴" "$g_over$over_mark" "$p_cpu" "$(ratio "$g_over" "$p_cpu")"
row "CPU µs/frame, ranking board" "$h_board" "$g_board" "$p_cpu" "$(ratio "$g_board" "$p_cpu")"
row "start to first frame, ms" "—" "$g_first" "$p_first" "$(ratio "$g_first" "$p_first")"
row "peak resident memory, MB" "—" "$g_rss" "$p_rss" "$(ratio "$g_rss" "$p_rss")"
row "timedemo fps, intro+title, 10,000 frames" "$td_title³" "—" "—" "—"
row "timedemo fps, soak script, $(echo "$soak_frames" | sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta') frames" "$td_soak³" "—" "—" "—"
echo
echo "Headless: stages_bench whole frames (clear to flip, no upload). Window: ${sample_s} s of each"
echo "screen, CPU of all the process's threads (drawing, upload, present, events, pacing)"
echo "divided by the frames shown in that time. The floor clears, uploads and presents only."
echo "Window figures move by 10-30 % from run to run on a loaded machine; compare within a run."
echo
echo "¹ The first ${sample_s} s of a game started by Alt+Up: 5 drops falling, the rag off the field."
echo "² Drops grow in number only as the score rises; driving the window to 50 or 100 drops"
echo "  would take a long scripted game, so those are measured headless only."
echo "³ potamop-replay --timedemo, median of three runs; the soak script is potamop-soakgen"
echo "  ${soak_frames} 1: random play, boards and menus over every screen."
echo "⁴ Headless, the overlay over a game of 100 drops with the debug line and RETURN lit."
if [ "$over" != yes ]; then
  echo "⁵ The game did not reach its game-over overlay in time; that row measured play."
fi
