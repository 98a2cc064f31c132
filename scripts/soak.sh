#!/bin/sh
# Soak test: plays one long random session (1,000,000 frames unless FRAMES is
# given) through the replay bench and fails on
#   - any AddressSanitizer, UndefinedBehaviorSanitizer or leak report,
#   - a non-zero exit, an error box, fewer frames than asked, a bad hisc.dat,
#   - resident memory that grows by more than 2 MB between the first tenth
#     of the session and its end.
# The sanitizer run uses build-asan/ (the sanitizer build the tests use too).
# Memory is measured on the Release build in build/, since the sanitizers'
# quarantine of freed memory makes their resident size grow by design: the
# session is run twice there, stopped after its first tenth and whole, from
# the very same script, and the two peaks are compared.
#
#   scripts/soak.sh [FRAMES [SEED]]
#
# POTAMOP_SOAK_ASAN_BUILD and POTAMOP_SOAK_RELEASE_BUILD name other build
# folders (relative to the repository) for the two builds.
set -eu
cd "$(dirname "$0")/.."

frames=${1:-1000000}
seed=${2:-1}
margin_kb=2048
tenth=$((frames / 10))
[ "$tenth" -ge 1 ] || tenth=1
asan_dir=${POTAMOP_SOAK_ASAN_BUILD:-build-asan}
release_dir=${POTAMOP_SOAK_RELEASE_BUILD:-build}
jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2

cmake -S . -B "$asan_dir" -DPOTAMOP_SANITIZE=ON >/dev/null
cmake --build "$asan_dir" -j "$jobs" --target potamop-replay potamop-soakgen potamop-peakrss
cmake -S . -B "$release_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$release_dir" -j "$jobs" --target potamop-replay potamop-peakrss

work=$(mktemp -d "${TMPDIR:-/tmp}/potamop-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
here=$(pwd)

"$asan_dir"/tools/soak/potamop-soakgen "$frames" "$seed" >"$work/whole.txt"
"$asan_dir"/tools/soak/potamop-soakgen "$frames" "$seed" "$tenth" >"$work/tenth.txt"

# A table of low scores, so that most games enter it.
start_table() {
  rm -rf "$work/run" && mkdir "$work/run"
  for place in 10 9 8 7 6 5 4 3 2 1; do
    printf '%s\r\n%s\r\n' "$place" "00/01/01 00:00"
  done >"$work/run/hisc.dat"
}

failed=0
fail() {
  echo "soak: FAIL: $*" >&2
  failed=1
}

# run BUILD SCRIPT NAME: runs the bench in a fresh folder; leaves its
# standard output and error in $work/NAME.out and $work/NAME.err.
run() {
  start_table
  status=0
  (cd "$work/run" &&
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=print_suppressions=0 \
      "$here/$1/tools/soak/potamop-peakrss" "$here/$1/replay/potamop-replay" "$2" --timedemo \
      >"$work/$3.out" 2>"$work/$3.err") || status=$?
  [ "$status" -eq 0 ] || fail "$3: exit status $status"
  if grep -E 'Sanitizer|runtime error:|^SUMMARY:' "$work/$3.err" >/dev/null; then
    fail "$3: sanitizer report"
  fi
  if grep '^error: ' "$work/$3.err" >/dev/null; then
    fail "$3: error box"
  fi
  grep -v '^peak-rss-kb ' "$work/$3.err" | head -n 40 >&2 || true
  ran=$(sed -n 's/^\([0-9]*\) frames in .*/\1/p' "$work/$3.out")
  [ "$ran" = "$4" ] || fail "$3: ran ${ran:-no} frames, not $4"
  lines=$(tr -cd '\n' <"$work/run/hisc.dat" | wc -c)
  crs=$(tr -cd '\r' <"$work/run/hisc.dat" | wc -c)
  [ "$lines" -eq 20 ] && [ "$crs" -eq 20 ] || fail "$3: hisc.dat has $lines lines, $crs CRs"
  sed -n 's/^peak-rss-kb //p' "$work/$3.err"
}

echo "soak: $frames frames, seed $seed, under AddressSanitizer and UndefinedBehaviorSanitizer"
started=$(date +%s)
run "$asan_dir" "$work/whole.txt" asan "$frames" >"$work/asan.rss"
took=$(($(date +%s) - started))
echo "soak: sanitizer run: $(cat "$work/asan.out") ($took s wall, peak $(cat "$work/asan.rss") kB)"

echo "soak: memory on the Release build"
run "$release_dir" "$work/tenth.txt" tenth "$tenth" >"$work/tenth.rss"
run "$release_dir" "$work/whole.txt" whole "$frames" >"$work/whole.rss"
first=$(cat "$work/tenth.rss")
last=$(cat "$work/whole.rss")
echo "soak: peak resident memory: ${first:-?} kB after $tenth frames, ${last:-?} kB after $frames frames"
echo "soak: Release run: $(cat "$work/whole.out")"
if [ -n "$first" ] && [ -n "$last" ]; then
  [ $((last - first)) -le "$margin_kb" ] || fail "resident memory grew by $((last - first)) kB"
else
  fail "no memory figures"
fi

if [ "$failed" -ne 0 ]; then
  echo "soak: FAILED" >&2
  exit 1
fi
echo "soak: passed"
