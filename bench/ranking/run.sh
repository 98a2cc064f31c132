#!/bin/sh
# bench/ranking/run.sh [BUILD_DIR]: the ranking server under load on
# loopback, on SQLite and on PostgreSQL (started in a scratch folder by
# tests/ranking/with_postgres.sh): 32 clients x 250 typed scores (then
# checked: nothing lost, nothing doubled), then 8 clients x 20 uploads of
# 160 different 5-minute game records, each re-run and proven, then the same
# 160 again (409 before any re-run), with requests a second, proofs a
# second, latencies and the server's memory. Prints figures; never fails on
# them. Bounded: every load stops after its count or 120 s.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
server="$build/ranking/potamop-ranking"
load="$build/bench/ranking/ranking_load"
make_record="$build/tests/ranking/ranking_make_record"

if [ "${POTAMOP_BENCH_INNER:-}" = "" ]; then
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/potamop-bench-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT

  # Game records to prove: 160 different 5-minute games (the rag chasing
  # drops for 18,000 frames, then waiting for the limit to run out), made
  # by the recorder beside the game's own frames, as the window makes them,
  # one a core at a time.
  seq 160 | xargs -P "$(nproc)" -I{} "$make_record" {} 18000 "$scratch/game-{}.pmr" | tail -n 2
  records=""
  for seed in $(seq 160); do
    [ -s "$scratch/game-$seed.pmr" ] && records="$records --record $scratch/game-$seed.pmr"
  done
  export POTAMOP_BENCH_RECORDS="$records" POTAMOP_BENCH_INNER=1
  POTAMOP_RANKING_TEST_DB="sqlite:$scratch/ranking.db" sh "$0" "$build"
  sh "$here/../../tests/ranking/with_postgres.sh" sh "$0" "$build"
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

db=$POTAMOP_RANKING_TEST_DB
kind=${db%%:*}
out=$(mktemp)
"$server" --listen 127.0.0.1:0 --db "$db" >"$out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -f "$out" "$out.ids"' EXIT
for _ in $(seq 100); do
  port=$(sed -n 's#.*127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
rss() { grep "^$1:" "/proc/$pid/status" | awk '{printf "%.1f MB", $2/1024}'; }
sleep 0.5
echo "== $kind: server at rest $(rss VmRSS)"
"$load" --port "$port" --clients 32 --count 250 --seconds 120 --ids "$out.ids" --check "$db"
echo "   after typed scores: resident $(rss VmRSS), peak $(rss VmHWM)"
if [ -n "${POTAMOP_BENCH_RECORDS:-}" ]; then
  # Every game once (each a re-run: 201), then every game again (409).
  echo "   proofs, each game once:"
  # shellcheck disable=SC2086
  "$load" --port "$port" --clients 8 --count 20 --seconds 120 $POTAMOP_BENCH_RECORDS
  echo "   the same games again:"
  # shellcheck disable=SC2086
  "$load" --port "$port" --clients 8 --count 20 --seconds 120 $POTAMOP_BENCH_RECORDS
  echo "   after proofs: resident $(rss VmRSS), peak $(rss VmHWM)"
else
  echo "   no game records to prove (ranking_make_record made none)"
fi
kill -TERM "$pid"
wait "$pid"
