#!/bin/sh
# bench/play.sh [BUILD_DIR]: the game page ({base}/play) in headless
# Chromium on loopback: the first frame after the page is opened (its table
# kept from a visit before), main-thread time per animation frame and per
# step while the pointer sweeps the canvas for ten seconds, how long before
# the frame that shows it the pointer was where that frame's steps took it,
# and every byte the page loads. Prints figures; never fails on them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
exec /usr/bin/python3 "$here/../tests/web/play_test.py" "$build/ranking/potamop-ranking" \
  "$build/replay/potamop-replay" "$here/../tests/replay/golden" "$build/bench/play-out" --bench
