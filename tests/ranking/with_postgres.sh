#!/bin/sh
# with_postgres.sh COMMAND...: starts a PostgreSQL of its own in a scratch
# folder on a free loopback port, runs COMMAND with POTAMOP_RANKING_TEST_DB
# set to its URL, and stops it again, whatever COMMAND did. PostgreSQL will
# not run as root, so as root it runs as the "postgres" user. Exit 77 (skip)
# when PostgreSQL is not installed.
set -u

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL is not installed; skipping" >&2
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/potamop-pg-XXXXXX") || exit 1
as_db_user() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$scratch"
  as_db_user() { runuser -u postgres -- "$@"; }
fi
data="$scratch/data"

stop() {
  if [ -f "$data/postmaster.pid" ]; then
    as_db_user "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1
  fi
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 130' INT TERM

as_db_user "$bindir/initdb" -D "$data" -A trust -U ranking -E UTF8 --no-locale >"$scratch/initdb.log" 2>&1 || {
  cat "$scratch/initdb.log" >&2
  exit 1
}

# A free port: let the kernel pick one, then try it (another test may take
# it in between; then try again).
started=""
for attempt in 1 2 3 4 5; do
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  if as_db_user "$bindir/pg_ctl" -D "$data" -w -t 30 -l "$scratch/log" \
      -o "-k $scratch -p $port -c listen_addresses=127.0.0.1 -c fsync=on" start >/dev/null 2>&1; then
    started=yes
    break
  fi
done
if [ -z "$started" ]; then
  echo "PostgreSQL did not start:" >&2
  cat "$scratch/log" >&2
  exit 1
fi
as_db_user "$bindir/createdb" -h 127.0.0.1 -p "$port" -U ranking ranking || exit 1

POTAMOP_RANKING_TEST_DB="postgresql://ranking@127.0.0.1:$port/ranking"
export POTAMOP_RANKING_TEST_DB
"$@"
