#!/bin/bash
# The game on a Wayland desktop: Weston (its X11 back end, inside the test's
# own Xvfb, for a seat with a keyboard and a pointer) at output scales 1 and
# 2, with DISPLAY still pointing at an X server as on such desktops. The game
# must take Wayland (no X window of its own), show the title menu sharp, in
# whole-multiple pixels, exactly as potamop-replay draws it enlarged, and quit
# on Escape with hisc.dat written. Exits 77 (skipped) where Weston or the X
# tools are missing or Weston cannot start.
#
# Weston's headless back end offers no seat, and SDL 2.26's Wayland driver
# cannot start without one (it crashes): beside such a compositor the game
# keeps to X11, which is checked last.
#
# usage: wayland.sh POTAMOP POTAMOP_REPLAY HISC.DAT
set -u

game=$(realpath "$1")
replay=$(realpath "$2")
hisc=$(realpath "$3")
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }

POTAMOP_WM=none
POTAMOP_SCREEN=2560x1600
. "$(dirname "$0")/x_session.sh"
weston_pid=""
stop_weston() { [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null; weston_pid=""; }
trap 'stop_weston; cleanup' EXIT

# A black desktop without a panel: the game's picture is all that is lit.
cat >weston.ini <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff000000
panel-position=none
INI

# The bench's title menu, the intro over and no pointer seen.
mkdir bench && cp "$hisc" bench/hisc.dat
printf '1000 end\n' >bench/title.script
(cd bench && "$replay" title.script --shot 900:title.png) || fail "potamop-replay made no title menu"
bench_box=$(convert bench/title.png -trim -format '%w %h %X %Y' info: | tr -d +)

for scale in 1 2; do
  runtime=$work/runtime-$scale
  mkdir -m 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 \
    --scale="$scale" --socket=potamop --config="$work/weston.ini" >"$work/weston-$scale.log" 2>&1 &
  weston_pid=$!
  if ! wait_for '[ -S "$runtime/potamop" ]' 100; then
    echo "skipped: weston cannot start: $(tail -3 "$work/weston-$scale.log")"
    exit 77
  fi
  output=""
  wait_for 'output=$(xdotool search --classname "^weston-1$" 2>/dev/null | head -1); [ -n "$output" ] && viewable "$output"' 100 ||
    fail "scale $scale: no window of Weston's"
  # Weston's pointer to the bottom-right corner of its output, where its
  # picture is off the screen and no window is placed; then the X pointer
  # off Weston's window: the game sees no pointer at all. Weston's X11 back
  # end takes no motion before the X pointer has entered its window, and the
  # X pointer starts inside it: so each try goes off the window and comes
  # back into the corner, until the output is dark but for the tip there.
  read -r ow oh <<<"$(size_of "$output" | tr x ' ')"
  # The output's picture, the corner where the pointer's tip stays masked.
  output_shot() {
    import -window root -crop "$(size_of "$output")+0+0" +repage screen.png 2>/dev/null &&
      convert screen.png -fill black -draw "rectangle $((ow - 24)),$((oh - 24)) $ow,$oh" "$1"
  }
  lit() { convert "$1" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:; }
  pointer_in_corner() {
    xdotool mousemove 2550 1590 mousemove $((ow - 1)) $((oh - 1))
    output_shot idle.png && [ "$(lit idle.png)" = 0 ]
  }
  wait_for pointer_in_corner 100 || fail "scale $scale: Weston's pointer did not reach the corner"
  xdotool mousemove 2550 1590

  cp "$hisc" hisc.dat
  rm -rf "$XDG_CONFIG_HOME"  # a first start: the size is the screen's choice
  # Without the title bar libdecor draws, the picture is all that is lit.
  XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=potamop SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=0 "$game" \
    >"$work/stdout.txt" 2>"$work/stderr.txt" &
  game_pid=$!
  # The title menu, still once the intro is over.
  sharp() {
    output_shot shot.png || return 1
    [ "$(lit shot.png)" != 0 ] || return 1  # nothing shown yet
    read -r w h x y <<<"$(convert shot.png -trim -format '%w %h %X %Y' info: | tr -d +)"
    read -r bw bh bx by <<<"$bench_box"
    k=$((w / bw))
    [ "$k" -ge 1 ] && [ $((k * bw)) -eq "$w" ] && [ $((k * bh)) -eq "$h" ] || return 1
    left=$((x - k * bx)) top=$((y - k * by))
    convert shot.png -crop "$((320 * k))x$((240 * k))+$left+$top" +repage picture.png
    convert bench/title.png -scale "$((100 * k))%" bench-enlarged.png
    [ "$(compare -metric AE picture.png bench-enlarged.png null: 2>&1)" = 0 ]
  }
  if wait_for sharp 150; then
    pass "scale $scale: the bench's title menu, $k pixels for each, at $left,$top"
    # 768 lines of points: 1 multiple at scale 1; 1536 real lines at scale 2: 3.
    [ "$k" -eq $((scale == 1 ? 1 : 3)) ] && pass "scale $scale: the screen's multiple" ||
      fail "scale $scale: $k pixels for each, not $((scale == 1 ? 1 : 3))"
    cp shot.png "wayland-scale-$scale.png"
  else
    fail "scale $scale: no sharp title menu (last: ${k:-?} x, $(size_of "$output") output)"
    cp shot.png "wayland-scale-$scale.png" 2>/dev/null
  fi
  [ -z "$(windows_of "$game_pid")" ] && pass "scale $scale: on Wayland, no X window" ||
    fail "scale $scale: the game opened an X window"
  rm -f hisc.dat
  xdotool windowfocus "$output" key Escape
  expect_exit_0 "Escape at scale $scale"
  [ -s hisc.dat ] && pass "scale $scale: hisc.dat written" || fail "scale $scale: no hisc.dat"
  stop_weston
done

# --- a compositor without a seat (Weston's headless back end): X11 ---
runtime=$work/runtime-headless
mkdir -m 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=potamop --config="$work/weston.ini" \
  >"$work/weston-headless.log" 2>&1 &
weston_pid=$!
if wait_for '[ -S "$runtime/potamop" ]' 100; then
  XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=potamop "$game" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  game_pid=$!
  main=""
  if wait_for 'main=$(windows_of "$game_pid" | head -1); [ -n "$main" ] && viewable "$main"' 100; then
    pass "no seat: the game keeps to X11"
    xdotool windowfocus "$main" key Escape
    expect_exit_0 "Escape on X11 beside a seatless compositor"
  else
    fail "no seat: no X window ($(cat "$work/stderr.txt"))"
  fi
  stop_weston
else
  fail "Weston's headless back end did not start: $(tail -3 "$work/weston-headless.log")"
fi

finish
