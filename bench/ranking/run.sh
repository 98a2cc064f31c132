#!/bin/sh
# bench/ranking/run.sh [BUILD_DIR]: the ranking server under load on
# loopback, on SQLite and on PostgreSQL (started in a scratch folder by
# tests/ranking/with_postgres.sh): 8 clients x 500 typed scores, then 8
# clients sending game records to be proven, with requests a second, proofs
# a second, latencies and the server's memory. Prints figures; never fails
# on them. Bounded: every load stops after its count or 120 s.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
server="$build/ranking/potamop-ranking"
load="$build/bench/ranking/ranking_load"
replay="$build/replay/potamop-replay"

if [ "${POTAMOP_BENCH_INNER:-}" = "" ]; then
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/potamop-bench-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT

  # Game records to prove: games made by potamop-replay from the bench's
  # scripts, each with its own seed, so each is a different game.
  records=""
  for script in "$here"/*.script; do
    [ -f "$script" ] || continue
    dir="$scratch/$(basename "$script" .script)"
    mkdir -p "$dir"
    (cd "$dir" && "$replay" "$script" >/dev/null 2>&1)
    for f in "$dir"/replays/*.pmr; do
      [ -f "$f" ] && records="$records --record $f"
    done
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
"$load" --port "$port" --clients 8 --count 500 --seconds 120 --ids "$out.ids" --check "$db"
echo "   after typed scores: resident $(rss VmRSS), peak $(rss VmHWM)"
if [ -n "${POTAMOP_BENCH_RECORDS:-}" ]; then
  # shellcheck disable=SC2086
  "$load" --port "$port" --clients 8 --count 40 --seconds 120 $POTAMOP_BENCH_RECORDS
  echo "   after proofs: resident $(rss VmRSS), peak $(rss VmHWM)"
else
  echo "   no game records to prove (potamop-replay made none)"
fi
kill -TERM "$pid"
wait "$pid"
