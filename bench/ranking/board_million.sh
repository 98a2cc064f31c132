#!/bin/sh
# bench/ranking/board_million.sh [BUILD_DIR]: the boards by kind and period,
# the players' pages and the feeds on boards of 1,000,000 entries, on SQLite
# (a scratch file) and on PostgreSQL (started in a scratch folder by
# tests/ranking/with_postgres.sh), each database twice: a board spread over
# a year, and a board of 1,000,000 entries in ONE day, one in twenty of them
# hidden by the operator. ranking_board_million makes each board and times
# the store's own calls (median, p99) and prints each query's plan; then a
# potamop-ranking on that board, its clock set to the board's last day,
# answers one client asking for the day's first page (JSON and the page
# itself, proven and typed: latencies of a request alone) and 8 clients
# asking for boards of 100 and the page, and ranking_load prints the
# requests a second. Prints figures; never fails on them. Bounded: each
# board's part stops after 280 s, each load after its count or 30 s.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
bench="$build/bench/ranking/ranking_board_million"
server="$build/ranking/potamop-ranking"
load="$build/bench/ranking/ranking_load"

if [ "${POTAMOP_BENCH_INNER:-}" = "" ]; then
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/potamop-million-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  export POTAMOP_BENCH_INNER=1
  for spread in year day; do
    POTAMOP_BENCH_SPREAD=$spread POTAMOP_RANKING_TEST_DB="sqlite:$scratch/million.db" timeout 280 sh "$0" "$build"
    rm -f "$scratch"/million.db*
  done
  for spread in year day; do
    POTAMOP_BENCH_SPREAD=$spread timeout 280 sh "$here/../../tests/ranking/with_postgres.sh" sh "$0" "$build"
  done
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

db=$POTAMOP_RANKING_TEST_DB
spread=${POTAMOP_BENCH_SPREAD:-year}
hidden=0
[ "$spread" = day ] && hidden=20
"$bench" --db "$db" --entries 1000000 --runs 200 --spread "$spread" --hidden "$hidden" || exit 0

out=$(mktemp)
# The board's last entry is of 2026-12-17 11:59 JST: the server's day and
# week are those of that moment.
POTAMOP_RANKING_TEST_NOW=2026-12-17T03:00:00Z "$server" --listen 127.0.0.1:0 --db "$db" >"$out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 300); do
  port=$(sed -n 's#.*127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "potamop-ranking did not start"
  exit 0
fi
echo "HTTP, the day's first page, 1 client x 300 requests on loopback (its latency alone):"
for path in "/api/top?period=day&limit=100" "/api/top?period=day&kind=typed&limit=100" "/?period=day" \
  "/?period=day&kind=typed"; do
  printf '  %-44s ' "$path"
  "$load" --port "$port" --clients 1 --count 300 --seconds 30 --get "$path"
done
echo "HTTP, 8 clients x 500 requests on loopback:"
for path in "/api/top?limit=100" "/api/top?period=day&limit=100" "/api/top?period=week&limit=100" \
  "/api/top?period=day&kind=typed&limit=100" "/"; do
  printf '  %-44s ' "$path"
  "$load" --port "$port" --clients 8 --count 500 --seconds 30 --get "$path"
done
kill -TERM "$pid"
wait "$pid"
