#!/bin/sh
# bench/viewer.sh [BUILD_DIR]: the game viewer of an entry's page in headless
# Chromium on loopback: main-thread time per animation frame while a
# five-minute game plays at x1, seeking to its end, the first frame after
# the page is opened, and every byte the viewer loads. Prints figures; never
# fails on them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
exec /usr/bin/python3 "$here/../tests/web/viewer_test.py" "$build/ranking/potamop-ranking" \
  "$build/replay/potamop-replay" "$build/tests/ranking/ranking_make_record" \
  "$build/tests/records/expert_game" "$build/bench/viewer-out" --bench
