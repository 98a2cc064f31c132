#!/bin/sh
# kill_test.sh SERVER LOAD: the server is killed with SIGKILL in the middle of
# a load of 8 clients, then started again on the same database; every entry
# it had answered 201 must still be there, once. The database is
# POTAMOP_RANKING_TEST_DB when set (see with_postgres.sh), else SQLite in a
# scratch folder.
set -u
server=$1
load=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/potamop-kill-XXXXXX") || exit 1
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
db=${POTAMOP_RANKING_TEST_DB:-sqlite:$scratch/ranking.db}

# start: runs the server in the background, sets pid and port.
start() {
  : >"$scratch/out"
  "$server" --listen 127.0.0.1:0 --db "$db" >"$scratch/out" 2>>"$scratch/err" &
  pid=$!
  for _ in $(seq 300); do
    port=$(sed -n 's#.*127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$scratch/out")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "FAIL: the server did not start"; cat "$scratch/err"
  exit 1
}

start
"$load" --port "$port" --clients 8 --count 500 --seconds 60 --ids "$scratch/ids" >"$scratch/load.txt" 2>&1 &
loader=$!
# Kill once a good number of entries are in, while the clients are busy
# (up to 30 s: the load takes up to 60).
for _ in $(seq 600); do
  [ "$(wc -l <"$scratch/ids" 2>/dev/null || echo 0)" -ge 200 ] && break
  sleep 0.05
done
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=""
wait "$loader"
answered=$(wc -l <"$scratch/ids")
cat "$scratch/load.txt"
echo "killed after $answered entries answered 201"
[ "$answered" -gt 0 ] || { echo "FAIL: no entry was answered before the kill"; exit 1; }

# Started again (SQLite recovers its write-ahead log here), then stopped.
start
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" = 0 ] || { echo "FAIL: restarted server exited with $status"; cat "$scratch/err"; exit 1; }
"$load" --check "$db" --ids "$scratch/ids"
