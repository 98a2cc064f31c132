# Sourced by the window scripts: an X server (of POTAMOP_SCREEN pixels, by
# default 1024x768) and a window manager of their own (openbox; none when
# POTAMOP_WM=none, for a script that brings its own), a scratch folder to
# run the game in, and the probes they share.
# Exits 77 (skipped) where the X tools are missing. After sourcing, the
# working folder is $work and DISPLAY points at the new server; set
# game_pid to the game's process so that the clean-up ends it.

for tool in Xvfb openbox xdotool xwininfo xprop xmessage import compare convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits up to $2 tenths of a second (longer where the command itself takes
# time) for a command to succeed.
wait_for() {
  local cmd=$1 tries=$2
  for _ in $(seq "$tries"); do eval "$cmd" && return 0; sleep 0.1; done
  return 1
}

work=$(mktemp -d)
xvfb_pid="" wm_pid="" game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb takes the first free display number itself and writes it when ready,
# so scripts started side by side never share a server. It must not start
# afresh each time its last client leaves (as after the first probe below):
# a client that comes meanwhile cannot connect.
Xvfb -displayfd 3 -screen 0 "${POTAMOP_SCREEN:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for '[ -s "$work/display" ]' 300 || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
wait_for 'xwininfo -root >/dev/null 2>&1' 300 || { echo "Xvfb does not answer: $(cat "$work/xvfb.log")"; exit 1; }
if [ "${POTAMOP_WM:-openbox}" = openbox ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Openbox names its check window on the root window once it holds the
  # screen, and the hints it supports with it: from then on windows are
  # managed and can be activated.
  wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW
  }
  wait_for wm_running 300 || { echo "openbox did not start: $(cat "$work/openbox.log")"; exit 1; }
fi

export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY  # the game's window goes to this X server, whatever desktop runs the tests
# The game's settings.ini stays in the scratch folder.
export XDG_CONFIG_HOME="$work/config"
cd "$work" || exit 1

# Window ids of the game's process, one per line.
windows_of() { xdotool search --pid "$1" 2>/dev/null; }
size_of() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }
origin_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x "," y}'; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
# Number of pixels of exactly colour $3 (not black) in a rectangle WxH+X+Y.
pixels_of() {
  convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:round(mean*w*h)]' info:
}
red_pixels() { pixels_of "$1" "$2" '#FF0000'; }
shot() { import -window "$1" "$2"; }
# Gives a window the focus; bounded, since --sync waits for ever on a window
# that never becomes active.
activate() { timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null; }
# point_at WINDOW X Y: the pointer to window pixel (X, Y) by way of the pixel
# beside it, so that the game gets a move even with the pointer there
# already. Repeated until a hover shows, for a move that came too early to
# count: during the intro, or before the game had its new size.
point_at() { xdotool mousemove --window "$1" $(($2 + 1)) "$3" mousemove --window "$1" "$2" "$3"; }
# title_up SHOT K LEFT TOP: the title menu is shown, at K pixels for each
# with the picture's corner at (LEFT, TOP): the red line at its foot, which
# the intro never has.
title_up() { [ "$(red_pixels "$1" "$((320 * $2))x$((30 * $2))+$3+$(($4 + 210 * $2))")" -gt $((400 * $2 * $2)) ]; }

# start_game ARGS...: starts "$game" with ARGS and waits up to 10 s for its
# window ($main) to be shown.
main=""
start_game() {
  "$game" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  game_pid=$!
  main=""
  wait_for 'main=$(windows_of "$game_pid" | head -1); [ -n "$main" ] && viewable "$main"' 100
}

# Waits up to 10 s for the game to end after a key or signal ($1 names it)
# and checks that it exited with 0.
expect_exit_0() {
  if wait_for '! kill -0 "$game_pid" 2>/dev/null' 100; then
    wait "$game_pid"
    local rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] && pass "exit 0 on $1" || fail "exit code $rc on $1: $(tail -c 600 "$work/stderr.txt" 2>/dev/null)"
  else
    fail "still running after $1"
  fi
}

# Ends the script: the verdict, and the shots copied to $POTAMOP_SHOTS when set.
finish() {
  [ -n "${POTAMOP_SHOTS:-}" ] && mkdir -p "$POTAMOP_SHOTS" && cp ./*.png "$POTAMOP_SHOTS"/ 2>/dev/null
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; shots kept in ${POTAMOP_SHOTS:-<set POTAMOP_SHOTS to keep them>}"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
