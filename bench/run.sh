#!/bin/bash
# One run of every benchmark, printed as one Markdown table: CPU time per
# frame of each screen headless (stages_bench) and in the real game's window
# under Xvfb, against a plain SDL program with the same renderer, sound
# device and pacing that only reads input, clears, uploads and presents (the
# floor); wake-ups and system calls per frame; start to first frame; input
# to screen; cue to sound; frame pacing; peak memory; and the replay bench's
# timedemo rate. Prints figures only; nothing is judged.
#
# usage: bench/run.sh [build-dir]   (default: build; about eighteen minutes,
# five of them watching an expert game to its busiest stretch)
# Needs Xvfb, openbox, xdotool, imagemagick and strace (scripts/deps.sh
# test), and potamop, plain_sdl, stages_bench, potamop-replay and
# potamop-soakgen built.
#
# In the window the game is driven as a player would: a click cuts the intro
# short, the title menu is measured by waiting, then by several hundred
# pointer moves, the ranking board by clicking RANKING, play by Alt+Up (its
# first seconds, about five drops), and the game-over overlay by keeping the
# rag off the field until the limit runs out. Busy play is measured twice:
# by watching (potamop --watch) the record of an expert game made by
# expert_game over its stretch with the most drops, and by busy_window, the
# game's window and frame handlers with 50 and 100 drops set in play (no
# game reaches them). CPU time and context switches
# are read from the kernel's per-thread counters of the process while a
# screen shows, in turns with the floor's; frames are that time span times
# 60. System calls are counted by strace over a few seconds of the title
# menu. The game runs with its probes on (POTAMOP_FRAME_STATS,
# POTAMOP_LATENCY_PROBE).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
game=$build/app/potamop
plain=$build/bench/plain_sdl
stages=$build/bench/stages/stages_bench
replay=$build/replay/potamop-replay
soakgen=$build/tools/soak/potamop-soakgen
busy=$build/bench/busy_window
expert=$build/tests/records/expert_game
for f in "$game" "$plain" "$stages" "$replay" "$soakgen" "$busy" "$expert"; do
  [ -x "$f" ] || {
    echo "missing $f: build potamop plain_sdl stages_bench potamop-replay potamop-soakgen busy_window expert_game first" >&2
    exit 1
  }
done
for tool in Xvfb openbox xdotool import convert strace; do
  command -v "$tool" >/dev/null || {
    echo "missing $tool (scripts/deps.sh test)" >&2
    exit 1
  }
done

sample_s=20    # seconds each window screen is measured
strace_s=4     # seconds of system calls counted
moves=400      # pointer moves for input to screen
starts=21      # start-ups of each program, the median taken
soak_frames=100000

display=""
for n in $(seq 170 230); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
work=$(mktemp -d)
xvfb_pid="" wm_pid="" game_pid="" plain_pid="" twin_pid="" wid=""
# Every start of the game is a first one: no settings.ini of the player's.
export XDG_CONFIG_HOME="$work/config"
cleanup() {
  # Stopped programs (the twin, the plain program between its turns) take
  # their signal only once they run again.
  for p in $game_pid $plain_pid $twin_pid $wm_pid $xvfb_pid; do kill -CONT "$p" 2>/dev/null || true; done
  for p in $game_pid $plain_pid $twin_pid $wm_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

now_ns() { date +%s%N; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# Run time of every live thread of a process, ns (the kernel's schedstat),
# then its voluntary (it slept: a wake-up follows) and involuntary context
# switches, summed over the threads.
counts() {
  local c v
  c=$(cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }')
  v=$(cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt/ { v += $2 } /^nonvoluntary_ctxt/ { n += $2 } END { printf "%d %d", v, n }')
  echo "$c $v"
}
# The game stops its frames while its window lacks the focus, and under Xvfb
# the focus sometimes falls back to the root window: give it back.
focus() { xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true; }
# sample PID SECONDS: prints "CPU_NS WALL_NS VOLUNTARY INVOLUNTARY" over
# that many seconds.
sample() {
  local c0 v0 n0 t0 c1 v1 n1 t1
  [ -z "$wid" ] || focus
  read -r c0 v0 n0 < <(counts "$1")
  t0=$(now_ns)
  sleep "$2"
  read -r c1 v1 n1 < <(counts "$1")
  t1=$(now_ns)
  echo "$((c1 - c0)) $((t1 - t0)) $((v1 - v0)) $((n1 - n0))"
}
# per_frame "CPU_NS WALL_NS VOL INVOL" FPS: CPU microseconds per frame.
per_frame() { echo "$1" | awk -v fps="$2" '{ printf "%.1f", ($1 / 1000) / ($2 / 1e9 * fps) }'; }
# wakes_per_frame SAMPLE FPS: voluntary and involuntary switches per frame.
wakes_per_frame() { echo "$1" | awk -v fps="$2" '{ f = $2 / 1e9 * fps; printf "%.2f", $3 / f }'; }
preempt_per_frame() { echo "$1" | awk -v fps="$2" '{ f = $2 / 1e9 * fps; printf "%.2f", $4 / f }'; }
# syscalls_per_frame PID SECONDS FPS: every thread's system calls (strace -c -f).
syscalls_per_frame() {
  [ -z "$wid" ] || focus
  timeout -s INT "$2" strace -c -f -p "$1" -o strace-"$1".txt >/dev/null 2>&1 || true
  awk -v f="$(awk -v s="$2" -v fps="$3" 'BEGIN { print s * fps }')" \
    '$NF == "total" { printf "%.1f", $(NF - 2) / f; found = 1 } END { if (!found) printf "—" }' strace-"$1".txt
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9.]+$/ && b > 0) printf "%.2f×", a / b; else print "—" }'
}
# median VALUE...: the middle value, or the mean of the two middle ones.
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
threads() { ls /proc/"$1"/task | wc -l; }

# The floor's CPU is taken in turns with the game's, a second each, so both
# see the same machine: the machine's speed drifts by tens of per cent over
# seconds to minutes. The floor's twin, a plain program kept stopped at the
# screen's top left, runs only for its turns, with the focus; the game's
# frames stand still meanwhile, as they do whenever its window lacks the
# focus. Every other pair of turns has the twin first, so neither program
# always follows the other. A single turn still reads one of two equal
# programs 14 % dearer or cheaper than the other (standard deviation, two
# plain programs taken in 24 turns; the medians of its four blocks of six
# turns ran from 0.92 to 1.09), so each screen takes 20 turns, and the table
# has a row of two plain programs taken in turns: what the method reads
# between equals.
pair_rounds=20
# turn PID WID STOPPED: one turn of a program, focused; a STOPPED (yes/no)
# program is woken for its turn and stopped after it.
turn() {
  [ "$3" = no ] || kill -CONT "$1"
  wid=$2
  focus
  sleep 0.3
  sample "$1" "$turn_s"
  [ "$3" = no ] || kill -STOP "$1"
}
# paired NAME PID SECONDS [stopped]: the program's CPU sample summed over its
# turns (as sample prints it); each turn's figures, the program's then the
# twin's, go to pair-NAME.txt. A program that goes on drawing without the
# focus (the plain program) is stopped between its turns.
paired() {
  local name=$1 pid=$2 stopped=${4:-no} game_wid=$wid rounds=$pair_rounds g p i
  # Turns of a second at least (the expert's stretch is short).
  [ "$3" -ge "$rounds" ] || rounds=$3
  turn_s=$(awk -v s="$3" -v n="$rounds" 'BEGIN { printf "%.2f", s / n }')
  : >pair-"$name".txt
  for i in $(seq "$rounds"); do
    if [ $((i % 2)) -eq 1 ]; then
      g=$(turn "$pid" "$game_wid" "$stopped")
      p=$(turn "$twin_pid" "$twin_wid" yes)
    else
      p=$(turn "$twin_pid" "$twin_wid" yes)
      g=$(turn "$pid" "$game_wid" "$stopped")
    fi
    echo "$g $p" >>pair-"$name".txt
  done
  [ "$stopped" = no ] || kill -CONT "$pid"
  wid=$game_wid
  focus
  awk '{ c += $1; w += $2; v += $3; n += $4 } END { printf "%.0f %.0f %d %d\n", c, w, v, n }' pair-"$name".txt
}
# pair_game NAME, pair_floor NAME, pair_ratio NAME: the game's and the
# floor's CPU µs/frame over the turns (their medians), and the median of the
# turns' ratios, game to floor.
pair_cpu() { printf '%.1f' "$(median $(awk -v c="$2" '{ print ($c / 1000) / ($(c + 1) / 1e9 * 60) }' pair-"$1".txt))"; }
pair_game() { pair_cpu "$1" 1; }
pair_floor() { pair_cpu "$1" 5; }
pair_ratio() { printf '%.2f×' "$(median $(awk '{ print ($1 / $2) / ($5 / $6) }' pair-"$1".txt))"; }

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
  median "${runs[@]}"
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

# Start to first frame, taken in turns so both see the same load, every
# other pair with the floor first. One start of either program spreads over
# 20-45 ms (SDL's X set-up alone takes 10-22 ms), so a median of five put
# the game anywhere from 1.18 to 1.33 times the floor over three runs, where
# 20 starts in turns read 1.14: 21 starts.
start_game() {
  local t0
  t0=$(now_ns)
  POTAMOP_FRAME_STATS=1 "$game" 2>start.txt &
  game_pid=$!
  sleep 1
  kill "$game_pid"
  wait "$game_pid" || true
  game_pid=""
  g_starts+=($((($(field first_frame_realtime_ns start.txt) - t0) / 1000000)))
  g_start_cpu+=("$(field cpu_ms_to_first_frame start.txt)")
}
start_plain() {
  local t0
  t0=$(now_ns)
  "$plain" 20 2>start.txt
  p_starts+=($((($(field first_frame_realtime_ns start.txt) - t0) / 1000000)))
  p_start_cpu+=("$(field cpu_ms_to_first_frame start.txt)")
}
g_starts=() p_starts=() g_start_cpu=() p_start_cpu=()
for i in $(seq "$starts"); do
  if [ $((i % 2)) -eq 1 ]; then
    start_game
    start_plain
  else
    start_plain
    start_game
  fi
done
g_first=$(median "${g_starts[@]}")
p_first=$(median "${p_starts[@]}")
g_first_cpu=$(median "${g_start_cpu[@]}")
p_first_cpu=$(median "${p_start_cpu[@]}")

# The floor: the plain program, measured as the game will be.
"$plain" $(((sample_s + strace_s + 4) * 60)) 2>plain.txt &
plain_pid=$!
sleep 1.5
p_threads=$(threads "$plain_pid")
p_sample=$(sample "$plain_pid" "$sample_s")
p_sys=$(syscalls_per_frame "$plain_pid" "$strace_s" 60)
wait "$plain_pid"
plain_pid=""
p_fps=$(field mean_fps plain.txt)
p_cpu1=$(per_frame "$p_sample" "$p_fps")
p_wake=$(wakes_per_frame "$p_sample" "$p_fps")
p_pre=$(preempt_per_frame "$p_sample" "$p_fps")
p_rss=$(awk '$1 == "peak_rss_kb" { printf "%.1f", $2 / 1024 }' plain.txt)
p_jitter=$(awk '$1 == "interval_ms_mean" { printf "%.2f", $8 - $4 }' plain.txt)
p_start_jitter=$(awk '$1 == "start_interval_ms" { printf "%.2f", $7 - $3 }' plain.txt)

# The floor's twin for the turns (an hour of frames at most), out of the
# game's way and stopped until its first turn.
"$plain" 216000 2>/dev/null &
twin_pid=$!
twin_wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$twin_pid" | head -1)
xdotool windowmove "$twin_wid" 0 0
sleep 1
kill -STOP "$twin_pid"

# The method against itself: a second plain program where the game's window
# will be, in turns with the twin. Its ratio is what the turns read between
# two equal programs.
"$plain" 216000 2>/dev/null &
plain_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$plain_pid" | head -1)
sleep 1.5
paired self "$plain_pid" "$sample_s" stopped >/dev/null
kill "$plain_pid"
wait "$plain_pid" 2>/dev/null || true
plain_pid="" wid=""

# The overlay's texts light up the field, where play shows only a few drops.
overlay_shown() {
  import -window "$1" shot.png 2>/dev/null || return 1
  convert shot.png -crop 250x110+0+30 +repage -colorspace gray -threshold 20% -format '%[fx:mean]' info: |
    awk '{ exit !($1 > 0.03) }'
}

POTAMOP_FRAME_STATS=1 POTAMOP_LATENCY_PROBE=1 "$game" 2>game.txt &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
focus
# A click cuts the intro short; the pointer then rests where it lights nothing.
xdotool mousemove --window "$wid" 160 60 click 1
sleep 3
g_threads=$(threads "$game_pid")
w_title=$(paired title "$game_pid" "$sample_s")
g_sys=$(syscalls_per_frame "$game_pid" "$strace_s" 60)
# Input to screen: pointer moves across the title menu, 37 ms apart so they
# fall on every phase of the frame; the game times each from the X server's
# stamp on the event to the flip of the frame drawn with it.
focus
move_args=()
for i in $(seq "$moves"); do
  move_args+=(mousemove --window "$wid" $((20 + i * 37 % 280)) $((20 + i * 53 % 200)) sleep 0.037)
done
xdotool "${move_args[@]}"
xdotool mousemove --window "$wid" 160 60
sleep 0.5
xdotool mousemove --window "$wid" 250 165 click 1
sleep 0.5
paired board "$game_pid" "$sample_s" >/dev/null
# RETURN on the board, back to the title menu.
xdotool mousemove --window "$wid" 160 225 click 1
sleep 0.5
# Play, the rag parked over the score column where no drop falls.
xdotool mousemove --window "$wid" 310 10
focus
xdotool key alt+Up 2>/dev/null
sleep 0.5
w_play=$(paired play "$game_pid" "$sample_s")
# The limit runs out in about 45 to 70 s of play; wait at most three minutes.
over=no
for _ in $(seq 240); do
  focus
  if overlay_shown "$wid"; then
    over=yes
    break
  fi
  sleep 0.5
done
sleep 0.5
paired over "$game_pid" "$sample_s" >/dev/null
# A game that has ended (a zombie still answers kill -0) has no threads left.
if [ ! -r "/proc/$game_pid/task/$game_pid/schedstat" ] || grep -q '^State:.*Z' "/proc/$game_pid/status"; then
  echo "the game ended before it was measured; its output:" >&2
  cat game.txt >&2
  exit 1
fi
focus
xdotool key Escape 2>/dev/null
wait "$game_pid"
game_pid=""
g_fps=$(field mean_fps game.txt)
g_rss=$(awk '$1 == "peak_rss_kb" { printf "%.1f", $2 / 1024 }' game.txt)
g_jitter=$(awk '$1 == "interval_ms_mean" { printf "%.2f", $8 - $4 }' game.txt)
g_start_jitter=$(awk '$1 == "start_interval_ms" { printf "%.2f", $7 - $3 }' game.txt)
g_title=$(pair_game title)
g_board=$(pair_game board)
g_play=$(pair_game play)
g_over=$(pair_game over)
g_wake=$(wakes_per_frame "$w_title" "$g_fps")
g_pre=$(preempt_per_frame "$w_title" "$g_fps")
g_wake_play=$(wakes_per_frame "$w_play" "$g_fps")
in_med=$(awk '$1 == "input_to_screen_ms" { print $5 }' game.txt)
in_p99=$(awk '$1 == "input_to_screen_ms" { print $7 }' game.txt)
in_n=$(awk '$1 == "input_to_screen_ms" { print $3 }' game.txt)
cue_med=$(awk '$1 == "cue_to_sound_ms" { print $5 }' game.txt)
cue_p99=$(awk '$1 == "cue_to_sound_ms" { print $7 }' game.txt)
cue_max=$(awk '$1 == "cue_to_sound_ms" { print $9 }' game.txt)
cue_n=$(awk '$1 == "cue_to_sound_ms" { print $3 }' game.txt)
over_mark=""
[ "$over" = yes ] || over_mark="⁵"


# --- busy play: 50 and 100 drops set in the game's window ---
# busy_window DROPS: sample_s seconds of play with DROPS drops, in turns with the floor.
busy_sample() {
  POTAMOP_FRAME_STATS=1 "$busy" "$1" $((sample_s + 6)) 2>busy-"$1".txt &
  game_pid=$!
  wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
  sleep 2
  paired busy"$1" "$game_pid" "$sample_s"
  wait "$game_pid" || true
  game_pid=""
}
busy_sample 50 >/dev/null
busy_sample 100 >/dev/null
g_busy50=$(pair_game busy50)
g_busy100=$(pair_game busy100)

# --- an expert game watched: the stretch with the most drops ---
"$expert" "$work/expert" >expert.txt
record=$work/expert/replays/$(awk '$1 == "record" { print $2 }' expert.txt)
most=$(awk '$1 == "most_drops" { print $2 }' expert.txt)
# The highest count of drops held for at least 8 s (480 frames).
read -r e_drops e_first e_last < <(awk '$1 == "drops" && $4 - $3 >= 480 { d = $2; f = $3; l = $4 } END { print d, f, l }' expert.txt)
POTAMOP_FRAME_STATS=1 "$game" --watch "$record" 2>watch.txt &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
t_shown=$(now_ns)
# Frames run at 60 a second from the window's first; keep the focus on it
# (frames stop without it) until a second into the stretch.
until_ns=$((t_shown + (e_first + 60) * 1000000000 / 60))
while [ "$(now_ns)" -lt "$until_ns" ]; do
  focus
  left=$(((until_ns - $(now_ns)) / 1000000))
  [ "$left" -le 0 ] && break
  sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", (ms > 5000 ? 5000 : ms) / 1000 }')"
done
e_secs=$(((e_last - e_first) / 60 - 2))
[ "$e_secs" -le "$sample_s" ] || e_secs=$sample_s
paired expert "$game_pid" "$e_secs" >/dev/null
focus
xdotool key Escape 2>/dev/null || true
sleep 1
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" || true
game_pid=""
g_expert=$(pair_game expert)
pauses=$(field pauses watch.txt)
kill -CONT "$twin_pid"
kill "$twin_pid"
wait "$twin_pid" 2>/dev/null || true
twin_pid=""

# --- the table ---
cores=$(nproc)
echo "machine: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $cores cores, Linux $(uname -r)"
echo "load average (1, 5, 15 min): $load_start at the start, $(loadavg) at the end"
echo "window: Xvfb 1024x768x24 with openbox, SDL window surface, SDL_AUDIODRIVER=dummy;"
echo "threads: game $g_threads, plain $p_threads"
echo
echo "| figure | headless | game window | plain SDL (floor) | game / floor |"
echo "|---|---:|---:|---:|---:|"
row() { echo "| $1 | $2 | $3 | $4 | $5 |"; }
row "CPU µs/frame, title menu" "$h_title" "$g_title" "$(pair_floor title)" "$(pair_ratio title)"
row "CPU µs/frame, play 5 drops" "$h_play5" "$g_play¹" "$(pair_floor play)" "$(pair_ratio play)"
row "CPU µs/frame, play ${e_drops}+ drops, expert record watched²" "—" "$g_expert" "$(pair_floor expert)" "$(pair_ratio expert)"
row "CPU µs/frame, play 50 drops⁸" "$h_play50" "$g_busy50" "$(pair_floor busy50)" "$(pair_ratio busy50)"
row "CPU µs/frame, play 100 drops⁸" "$h_play100" "$g_busy100" "$(pair_floor busy100)" "$(pair_ratio busy100)"
row "CPU µs/frame, game-over overlay" "$h_over⁴" "$g_over$over_mark" "$(pair_floor over)" "$(pair_ratio over)"
row "CPU µs/frame, ranking board" "$h_board" "$g_board" "$(pair_floor board)" "$(pair_ratio board)"
row "CPU µs/frame, a second plain program in the game's place¹⁰" "—" "$(pair_game self)" "$(pair_floor self)" "$(pair_ratio self)"
row "wake-ups/frame (voluntary switches, all threads), title menu" "—" "$g_wake" "$p_wake" "$(ratio "$g_wake" "$p_wake")"
row "wake-ups/frame, play 5 drops" "—" "$g_wake_play" "$p_wake" "$(ratio "$g_wake_play" "$p_wake")"
row "preemptions/frame (involuntary switches), title menu" "—" "$g_pre" "$p_pre" "—"
row "system calls/frame (strace -c -f, ${strace_s} s), title menu" "—" "$g_sys" "$p_sys" "$(ratio "$g_sys" "$p_sys")"
row "start to first frame, ms (median of $starts)" "—" "$g_first" "$p_first" "$(ratio "$g_first" "$p_first")"
row "CPU ms to first frame (median of $starts)" "—" "$g_first_cpu" "$p_first_cpu" "$(ratio "$g_first_cpu" "$p_first_cpu")"
row "input to screen, ms, median / p99 ($in_n moves)⁶" "—" "$in_med / $in_p99" "—" "—"
row "cue to sound, ms, median / p99 / max ($cue_n sounds)⁷" "—" "$cue_med / $cue_p99 / $cue_max" "—" "—"
row "frame rate, fps" "—" "$g_fps" "$p_fps" "—"
row "frame interval jitter p99 − p1, ms (flip to flip)" "—" "$g_jitter" "$p_jitter" "—"
row "frame start jitter p99 − p1, ms (the wait alone)⁹" "—" "$g_start_jitter" "$p_start_jitter" "—"
row "peak resident memory, MB" "—" "$g_rss" "$p_rss" "$(ratio "$g_rss" "$p_rss")"
row "timedemo fps, intro+title, 10,000 frames" "$td_title³" "—" "—" "—"
row "timedemo fps, soak script, $(echo "$soak_frames" | sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta') frames" "$td_soak³" "—" "—" "—"
echo
echo "Headless: stages_bench whole frames (clear to flip, no upload). Window: CPU of all the"
echo "process's threads (drawing, present, input, pacing, sound) divided by the frames shown,"
echo "over ${pair_rounds} turns of $(awk -v s="$sample_s" -v n="$pair_rounds" 'BEGIN { print s / n }') s on each screen, taken in turns with the floor; the medians of"
echo "the turns, and the median of the turns' ratios. The floor reads input, clears, uploads"
echo "and presents, with the game's sound device set-up (a callback writing silence) and"
echo "pacing; run on its own at the start it took $p_cpu1 µs/frame."
echo "Window figures move by 10-30 % from run to run on a loaded machine; compare within a run."
echo
echo "¹ The first ${sample_s} s of a game started by Alt+Up: 5 drops falling, the rag off the field."
echo "² potamop --watch of the record expert_game makes: a player that sees the whole field"
echo "  and moves the pointer anywhere in a frame; it peaks at $most drops and holds ${e_drops} or"
echo "  more from frame $e_first to $e_last; ${e_secs} s of that stretch, in turns with the
  floor (its frames paused ${pauses:-?} times for the floor's turns)."
echo "³ potamop-replay --timedemo, median of three runs; the soak script is potamop-soakgen"
echo "  ${soak_frames} 1: random play, boards and menus over every screen."
echo "⁴ Headless, the overlay over a game of 100 drops with the debug line and RETURN lit."
if [ "$over" != yes ]; then
  echo "⁵ The game did not reach its game-over overlay in time; that row measured play."
fi
echo "⁶ xdotool pointer moves 37 ms apart over the title menu; from the X server's stamp on"
echo "  the motion event (whole milliseconds, so up to 1 ms early) to the end of the flip of"
echo "  the first frame drawn with it."
echo "⁷ From the frame's start request to the audio callback that mixes the first sample"
echo "  (512-sample buffers, 23.2 ms); a cue waits one frame before it is started, by design."
echo "⁸ busy_window: the game's window, sound, pacing and frame handlers with 50 or 100"
echo "  drops set in play (score held mid-way between multiples of 10,000, limit out of"
echo "  reach, rag parked); no game played reaches them. Headless: stages_bench, the same count."
echo "⁹ Intervals between the ends of the waits for each frame, before drawing and the flip"
echo "  (whose round trip to the X server adds its own spread)."
echo "¹⁰ The turns' own reading between two equal programs: the plain program where the"
echo "  game's window stands, in turns with the twin (stopped between its turns, as it"
echo "  would otherwise draw on)."
