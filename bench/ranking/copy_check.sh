#!/bin/sh
# bench/ranking/copy_check.sh [BUILD_DIR]: potamop-ranking copy and check.
# copy: a board of 1,000,000 entries (one in ten proven, each keeping a
# 5-minute record's bytes, made by ranking_seed_board in a scratch SQLite
# file) copied to a new SQLite file, to a PostgreSQL started in a scratch
# folder by tests/ranking/with_postgres.sh, and from there back to SQLite:
# the time and the copy's peak memory (its resident set's high-water mark,
# getrusage's ru_maxrss) of each.
# check: 1,200 different 5-minute games (the rag chasing drops for 18,000
# frames), sent to a server on a scratch SQLite board and proved there, then
# re-run by check on one thread and on a thread a core: records a second a
# thread. Prints figures; never fails on them. Bounded: each part stops
# after 600 s.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
ranking="$build/ranking/potamop-ranking"
seed="$build/bench/ranking/ranking_seed_board"
load="$build/bench/ranking/ranking_load"
make_record="$build/tests/ranking/ranking_make_record"

# measure COMMAND...: runs it, then prints its time and peak memory.
measure() {
  /usr/bin/python3 - "$@" <<'EOF'
import resource, subprocess, sys, time
started = time.monotonic()
status = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"{time.monotonic() - started:6.1f} s, peak memory {peak:5.1f} MiB (exit {status})")
EOF
}

if [ "${POTAMOP_BENCH_INNER:-}" = "" ]; then
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/potamop-copy-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  export POTAMOP_BENCH_INNER=1 POTAMOP_BENCH_SCRATCH="$scratch"

  "$make_record" 1 18000 "$scratch/game.pmr" >/dev/null || exit 0
  echo "copy, a board of 1,000,000 entries:"
  "$seed" --db "sqlite:$scratch/board.db" --entries 1000000 --record "$scratch/game.pmr" || exit 0
  echo "  $(du -m "$scratch/board.db" | cut -f1) MB of SQLite file"
  printf '  %-24s' "SQLite to SQLite:"
  measure "$ranking" copy --from "sqlite:$scratch/board.db" --to "sqlite:$scratch/copy.db"
  rm -f "$scratch"/copy.db*
  timeout 600 sh "$here/../../tests/ranking/with_postgres.sh" sh "$0" "$build"
  rm -f "$scratch"/*.db*

  echo "check, 1,200 different 5-minute records:"
  seq 1200 | xargs -P "$(nproc)" -I{} "$make_record" {} 18000 "$scratch/game-{}.pmr" >/dev/null
  records=""
  for n in $(seq 1200); do
    [ -s "$scratch/game-$n.pmr" ] && records="$records --record $scratch/game-$n.pmr"
  done
  out="$scratch/server.txt"
  "$ranking" --listen 127.0.0.1:0 --db "sqlite:$scratch/proved.db" >"$out" 2>/dev/null &
  pid=$!
  trap 'kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
  port=""
  for _ in $(seq 300); do
    port=$(sed -n 's#.*127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "potamop-ranking did not start"; exit 0; }
  # shellcheck disable=SC2086
  printf '  sent: %s\n' "$("$load" --port "$port" --clients 8 --count 150 --seconds 300 $records)"
  kill -TERM "$pid"
  wait "$pid"
  for threads in 1 "$(nproc)"; do
    "$ranking" check --db "sqlite:$scratch/proved.db" --threads "$threads" | sed -n 's/^check: \(.*records re-run.*\)/  \1/p'
  done
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

# Inside with_postgres.sh: to PostgreSQL and back.
scratch=$POTAMOP_BENCH_SCRATCH
printf '  %-24s' "SQLite to PostgreSQL:"
measure "$ranking" copy --from "sqlite:$scratch/board.db" --to "$POTAMOP_RANKING_TEST_DB"
printf '  %-24s' "PostgreSQL to SQLite:"
measure "$ranking" copy --from "$POTAMOP_RANKING_TEST_DB" --to "sqlite:$scratch/back.db"
