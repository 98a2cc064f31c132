#!/usr/bin/python3
"""potamop-ranking copy and check, on boards that servers write to.

copy_test.py SERVER MAKE_RECORD LOAD SCRATCH

A server on a SQLite board takes typed scores and game records from a load
(ranking_load) while its board is copied to the PostgreSQL named by
POTAMOP_RANKING_TEST_DB (see with_postgres.sh), or without one to another
SQLite file; then a server on that copy takes submissions while it is copied
back to a new SQLite file. Each time, every entry answered 201 before the
copy began is in the copy, and check holds on it and on the board being
written to. Then:
- a copy whose record, score, digest, count or rank was edited by hand is
  named by check (exit 1), on SQLite and on PostgreSQL;
- a copy to a database that is not empty is refused (exit 2) and leaves it
  as it was;
- a copy that fails on the way (PostgreSQL refusing a name that is not
  UTF-8) exits 1 and commits nothing;
- wrong command lines and databases that cannot be had exit 2 and make no
  file.

Exit 0 when all passed, 1 when one failed, 77 (skip) when a tool is
missing. Every wait is bounded; a watchdog ends the run after 200 s.
"""
import hashlib
import os
import re
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

RUN_LIMIT_S = 200.0

if len(sys.argv) != 5:
    print(__doc__.strip().splitlines()[2], file=sys.stderr)
    sys.exit(2)
SERVER, MAKE_RECORD, LOAD, SCRATCH = (os.path.abspath(p) for p in sys.argv[1:])
TEST_DB = os.environ.get("POTAMOP_RANKING_TEST_DB", "")
for tool in (SERVER, MAKE_RECORD, LOAD):
    if not os.access(tool, os.X_OK):
        print(f"{tool} is not built; skipping")
        sys.exit(77)

failures = []
children = []  # every process still running, for the watchdog


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return ok


def watchdog():
    print(f"FAIL: the run took over {RUN_LIMIT_S:.0f} s; stopping", flush=True)
    for p in list(children):
        p.kill()
    os._exit(1)


def ranking(*args, timeout=120):
    """(exit status, standard output, standard error) of potamop-ranking."""
    r = subprocess.run([SERVER, *args], capture_output=True, text=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def wait_for(condition, what, timeout=60):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.05)


class Server:
    def __init__(self, db, folder):
        self.err = open(os.path.join(folder, f"server-{len(os.listdir(folder))}.txt"), "wb")
        self.proc = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", db],
                                     stdout=subprocess.PIPE, stderr=self.err)
        children.append(self.proc)
        line = b""
        deadline = time.monotonic() + 20
        while b"\n" not in line and time.monotonic() < deadline:
            if select.select([self.proc.stdout], [], [], 0.2)[0]:
                got = os.read(self.proc.stdout.fileno(), 512)
                if not got:
                    break
                line += got
        m = re.search(rb"127\.0\.0\.1:(\d+)/", line)
        if not m:
            self.stop()
            raise AssertionError(f"the server on {db} did not start: {line!r}")
        self.port = int(m.group(1))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        children.remove(self.proc)
        self.proc.stdout.close()
        self.err.close()


class Load:
    """ranking_load against a server in the background, its entries named
    NAMES-CLIENT-N, each it is answered 201 for written to `ids` as "id name"
    at once."""

    def __init__(self, port, ids, names, records=(), clients=4, count=50000):
        args = [LOAD, "--port", str(port), "--clients", str(clients), "--count", str(count),
                "--seconds", "120", "--ids", ids, "--names", names]
        for r in records:
            args += ["--record", r]
        self.ids = ids
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.append(self.proc)

    def answered(self):
        """The whole lines written so far."""
        try:
            with open(self.ids) as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return text[:text.rfind("\n") + 1].splitlines()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(20)
        children.remove(self.proc)


def copy_under_load(source_db, target_db, folder, records):
    """A server on `source_db` under load while it is copied to `target_db`;
    every entry answered before the copy began must be in the copy."""
    srv = Server(source_db, folder)
    try:
        n = len(os.listdir(folder))
        typed = f"typed{n}"
        loads = [Load(srv.port, os.path.join(folder, f"ids-{n}-typed.txt"), typed, clients=4)]
        if records:
            loads.append(Load(srv.port, os.path.join(folder, f"ids-{n}-proven.txt"), f"proven{n}", records,
                              clients=2, count=len(records) // 2))
            wait_for(lambda: len(loads[1].answered()) >= 2, "records proven before the copy")
        wait_for(lambda: len(loads[0].answered()) >= 200, "200 entries answered before the copy")
        before = [line for load in loads for line in load.answered()]
        before_path = os.path.join(folder, f"ids-{n}-before.txt")
        with open(before_path, "w") as f:
            f.write("".join(line + "\n" for line in before))
        status, out, err = ranking("copy", "--from", source_db, "--to", target_db)
        check(status == 0, f"copy {source_db} -> {target_db} exited {status}: {err.strip()}")
        # The load went on through the copy and after it; check holds on
        # the board it writes to as well.
        during = len(loads[0].answered())
        wait_for(lambda: len(loads[0].answered()) > during, "an entry answered after the copy")
        status, out, err = ranking("check", "--db", source_db)
        check(status == 0, f"check of {source_db} under load exited {status}: {out[-2000:]} {err.strip()}")
        check(loads[0].proc.poll() is None, "the load ended before the copy and the check were done")
        for load in loads:
            load.stop()
    finally:
        srv.stop()
    r = subprocess.run([LOAD, "--check", target_db, "--ids", before_path, "--names", typed], capture_output=True,
                       text=True, timeout=60)
    check(r.returncode == 0, f"{len(before)} entries answered before the copy to {target_db}: {r.stdout.strip()}")
    print(f"  copied {source_db} -> {target_db} under load, {len(before)} entries answered before: "
          f"{r.stdout.strip()}", flush=True)
    status, out, err = ranking("check", "--db", target_db)
    check(status == 0, f"check of the copy {target_db} exited {status}: {out[-2000:]} {err.strip()}")
    proven = re.search(r"(\d+) proven: (\d+) re-run", out)
    check(proven and int(proven.group(2)) > 0, f"check re-ran no record of {target_db}: {out[-500:]}")


def board_rows(db):
    """How many entries a board holds, by check's summary."""
    status, out, _ = ranking("check", "--db", db)
    m = re.search(r"check: (\d+) entries", out)
    return int(m.group(1)) if m else None


def digest_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def psql(url, sql):
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", url, "-c", sql], check=True,
                   stdout=subprocess.DEVNULL, timeout=30)


def edits(backup, folder):
    """Edited copies, one edit each, named by check: SQLite files, and with
    a PostgreSQL databases of their own beside the test's."""
    with sqlite3.connect(backup) as db:
        proven_id, score = db.execute(
            "SELECT id, score FROM entries WHERE record IS NOT NULL ORDER BY id LIMIT 1").fetchone()
        typed_id = db.execute("SELECT id FROM entries WHERE digest IS NULL ORDER BY id LIMIT 1").fetchone()[0]

    def flip_a_byte(db):
        record = bytearray(db.execute("SELECT record FROM entries WHERE id = ?", (proven_id,)).fetchone()[0])
        record[len(record) // 2] ^= 0x01
        db.execute("UPDATE entries SET record = ? WHERE id = ?", (bytes(record), proven_id))

    # What is edited, by SQL (SQLite's, or a function of the connection;
    # PostgreSQL's), and the line of check that must name it.
    cases = [
        ("a byte of a record", flip_a_byte,
         f"UPDATE entries SET record = set_byte(record, length(record) / 2,"
         f" get_byte(record, length(record) / 2) # 1) WHERE id = {proven_id}",
         rf"^entry {proven_id} .*record"),
        ("a proven score", f"UPDATE entries SET score = score + 10 WHERE id = {proven_id}", None,
         rf"^entry {proven_id} .*the board keeps {score + 10}"),
        ("a digest", f"UPDATE entries SET digest = 'f' || digest WHERE id = {proven_id}", None,
         rf"^entry {proven_id} .*digest"),
        ("a typed entry given a record",
         f"UPDATE entries SET record = (SELECT record FROM entries WHERE id = {proven_id}) WHERE id = {typed_id}",
         None, rf"^entry {typed_id} .*typed"),
        ("a count", f"UPDATE board_counts SET n = n + 1 WHERE level = 3 AND bucket = {score}", None,
         rf"^count of level 3, bucket {score}:"),
        ("a rank among equals", f"UPDATE entries SET tie = tie + 1 WHERE id = {typed_id}", None,
         rf"^entry {typed_id}: it stands"),
    ]
    for n, (what, sqlite_edit, pg_edit, named) in enumerate(cases):
        targets = [f"sqlite:{os.path.join(folder, f'edited-{n}.db')}"]
        if TEST_DB:
            base, _, _ = TEST_DB.rpartition("/")
            psql(TEST_DB, f"CREATE DATABASE edited_{n}")
            targets.append(f"{base}/edited_{n}")
        for target in targets:
            status, _, err = ranking("copy", "--from", f"sqlite:{backup}", "--to", target)
            if not check(status == 0, f"{what}: the copy to {target} exited {status}: {err.strip()}"):
                continue
            if target.startswith("sqlite:"):
                with sqlite3.connect(target[len("sqlite:"):]) as db:
                    sqlite_edit(db) if callable(sqlite_edit) else db.execute(sqlite_edit)
            else:
                psql(target, pg_edit or sqlite_edit)
            status, out, err = ranking("check", "--db", target)
            check(status == 1, f"{what} in {target}: check exited {status}, not 1")
            check(re.search(named, out, re.M), f"{what} in {target}: check did not name it ({named}): {out[-1500:]}")
            check("the board does not hold" in out, f"{what} in {target}: no summary: {out[-500:]}")
            print(f"  {what} edited in {target.partition(':')[0]}: check exited {status}", flush=True)


def refusals(source, backup, folder):
    """A target that is not empty is left untouched; a failed copy commits
    nothing; wrong command lines and unreachable databases exit 2."""
    before = digest_of(backup)
    status, _, err = ranking("copy", "--from", source, "--to", f"sqlite:{backup}")
    check(status == 2 and "not empty" in err, f"a copy onto a board exited {status}: {err.strip()}")
    check(digest_of(backup) == before, "a refused copy changed the target's file")
    if TEST_DB:
        rows = board_rows(TEST_DB)
        status, _, err = ranking("copy", "--from", f"sqlite:{backup}", "--to", TEST_DB)
        check(status == 2 and "not empty" in err, f"a copy onto a PostgreSQL board exited {status}: {err}")
        check(board_rows(TEST_DB) == rows, "a refused copy changed the PostgreSQL board")

    missing = os.path.join(folder, "missing.db")
    made = os.path.join(folder, "made.db")
    empty = os.path.join(folder, "empty.db")
    open(empty, "wb").close()
    lines = [
        ["copy"],
        ["copy", "--from"],
        ["copy", "--from", f"sqlite:{backup}"],
        ["copy", "--to", f"sqlite:{made}"],
        ["copy", "--from", f"sqlite:{backup}", "--to", f"sqlite:{made}", "--threads", "2"],
        ["copy", "--from", f"sqlite:{backup}", "--to", f"sqlite:{made}", "extra"],
        ["copy", "--from", f"sqlite:{backup}", "--from", f"sqlite:{backup}", "--to", f"sqlite:{made}"],
        ["copy", "--from", "mysql://localhost/board", "--to", f"sqlite:{made}"],
        ["copy", "--from", "sqlite:", "--to", f"sqlite:{made}"],
        ["copy", "--from", f"sqlite:{missing}", "--to", f"sqlite:{made}"],
        ["copy", "--from", f"sqlite:{empty}", "--to", f"sqlite:{made}"],
        ["copy", "--from", "postgresql://nobody@127.0.0.1:1/none", "--to", f"sqlite:{made}"],
        ["copy", "--from", f"sqlite:{backup}", "--to", "postgresql://nobody@127.0.0.1:1/none"],
        ["copy", "--from", f"sqlite:{backup}", "--to", f"sqlite:{folder}/no-such-folder/x.db"],
        ["check"],
        ["check", "--db"],
        ["check", "--db", f"sqlite:{missing}"],
        ["check", "--db", f"sqlite:{empty}"],
        ["check", "--db", f"sqlite:{backup}", "--threads", "0"],
        ["check", "--db", f"sqlite:{backup}", "--threads", "two"],
        ["check", "--db", f"sqlite:{backup}", "--to", f"sqlite:{made}"],
        ["check", "--db", "postgresql://nobody@127.0.0.1:1/none"],
    ]
    for args in lines:
        status, out, err = ranking(*args)
        check(status == 2, f"{' '.join(args)}: exited {status}, not 2: {err.strip()}")
        check(err.strip() != "", f"{' '.join(args)}: said nothing on standard error")
        check(not os.path.exists(made) and not os.path.exists(missing),
              f"{' '.join(args)}: made a file")
    for args in (["copy", "--help"], ["check", "--help"]):
        status, out, _ = ranking(*args)
        check(status == 0 and out.startswith("usage: potamop-ranking " + args[0]), f"{args}: {status} {out}")


def failed_copy(backup, folder):
    """A copy that fails on the way commits nothing: PostgreSQL takes no
    name that is not UTF-8, which SQLite keeps as it was given."""
    broken = os.path.join(folder, "broken.db")
    status, _, err = ranking("copy", "--from", f"sqlite:{backup}", "--to", f"sqlite:{broken}")
    check(status == 0, f"the copy to break exited {status}: {err.strip()}")
    with sqlite3.connect(broken) as db:
        db.execute("UPDATE entries SET name = CAST(X'C328' AS TEXT) WHERE id = (SELECT MAX(id) FROM entries)")
    status, _, err = ranking("copy", "--from", f"sqlite:{broken}", "--to", TEST_DB)
    check(status == 1 and "nothing of the copy was committed" in err, f"a failing copy exited {status}: {err}")
    status, _, err = ranking("check", "--db", TEST_DB)
    check(status == 2 and "holds no board" in err, f"after a failed copy, check said {status}: {err.strip()}")


def main():
    timer = threading.Timer(RUN_LIMIT_S, watchdog)
    timer.daemon = True
    timer.start()
    os.makedirs(SCRATCH, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="run-", dir=SCRATCH)
    try:
        # Short games, each its own: proven before and during the copies.
        records = []
        for seed in range(1, 41):
            path = os.path.join(folder, f"game-{seed}.pmr")
            subprocess.run([MAKE_RECORD, str(seed), "400", path], check=True, capture_output=True, timeout=60)
            records.append(path)
        first = f"sqlite:{os.path.join(folder, 'first.db')}"
        srv = Server(first, folder)
        try:
            load = Load(srv.port, os.path.join(folder, "ids-first.txt"), "first", records[:20], clients=2,
                        count=10)
            load.proc.wait(60)
            children.remove(load.proc)
        finally:
            srv.stop()
        check(len(load.answered()) == 20, f"20 records proven at first, not {len(load.answered())}")

        if TEST_DB:
            failed_copy(first[len("sqlite:"):], folder)
        middle = TEST_DB or f"sqlite:{os.path.join(folder, 'middle.db')}"
        back = os.path.join(folder, "back.db")
        copy_under_load(first, middle, folder, records[20:])
        copy_under_load(middle, f"sqlite:{back}", folder, [])
        edits(back, folder)
        refusals(first, back, folder)
    except Exception as e:  # noqa: BLE001 - told as a failure
        check(False, f"{type(e).__name__}: {e}")
    for p in list(children):
        p.kill()
    if failures:
        print(f"\n{len(failures)} failures; the servers' standard error is kept under {folder}")
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
