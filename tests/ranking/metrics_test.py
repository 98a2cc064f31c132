#!/usr/bin/python3
"""The operator's counts (--metrics) of a running potamop-ranking.

metrics_test.py SERVER PASS MAKE_RECORD

Starts potamop-ranking with --metrics on loopback (SQLite in a scratch
folder, or the PostgreSQL named by POTAMOP_RANKING_TEST_DB), and while page
views, typed scores and records come in from several threads, scrapes
/metrics and has `promtool check metrics` read each scrape. Then checks what
the counts say against what was sent: requests by route and status,
submissions by kind and outcome, refusals, proofs, the stills' and unpacked
records' caches, commit batches, open connections, build info; that no label
holds a name or an address; that the public listener answers /metrics 404
whatever the peer says it is; that the metrics listener answers GET /metrics
and refuses other paths, methods, parameters and bodies and keeps its own
bounds; that a --metrics that cannot be used ends the server with status 2
and one line. On PostgreSQL, a spell of the database refusing writes shows
in the database errors. The alerts of dist/potamop-ranking-alerts.yml are
valid rules on names the server gives, and fire as alerts_test.yml says
(promtool test rules). Prints what a scrape costs (time and bytes, plain and
gzipped).

Exit 0 when every check held, 1 otherwise, 77 (skip) without promtool.
"""
import gzip
import http.client
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

# The server runs in a scratch folder: every path is taken whole.
SERVER, PASS, MAKE_RECORD = (os.path.abspath(p) for p in sys.argv[1:4])
TEST_DB = os.environ.get("POTAMOP_RANKING_TEST_DB", "")
HERE = os.path.dirname(os.path.abspath(__file__))
ALERTS = os.path.join(HERE, "..", "..", "dist", "potamop-ranking-alerts.yml")
PROMTOOL = shutil.which("promtool")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


def wait_for(condition, what, limit_s=30):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return check(False, "waited in vain for " + what)


def request(port, method, path, body=None, headers=None, timeout=30):
    """(status, headers with lower-case names, body); status 0 when no answer came."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        res = conn.getresponse()
        return res.status, {k.lower(): v for k, v in res.getheaders()}, res.read()
    except (OSError, http.client.HTTPException) as e:
        return 0, {}, repr(e).encode()
    finally:
        conn.close()


def raw(port, data, timeout=10):
    """Sends `data` and reads until the server closes: the status (0 for none) and all it sent."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        try:
            while True:
                piece = s.recv(65536)
                if not piece:
                    break
                got += piece
        except (ConnectionResetError, socket.timeout):
            pass
    m = re.match(rb"HTTP/1\.1 (\d{3})", got)
    return (int(m.group(1)) if m else 0), got


class Server:
    def __init__(self, scratch, extra=(), db=None):
        self.err = open(os.path.join(scratch, "server-stderr.txt"), "ab")
        self.process = subprocess.Popen(
            [SERVER, "--listen", "127.0.0.1:0", "--db", db or TEST_DB or "sqlite:ranking.db", *extra],
            cwd=scratch, stdout=subprocess.PIPE, stderr=self.err, text=True)
        line = self.process.stdout.readline()
        self.port = int(line.rsplit("127.0.0.1:", 1)[1].split("/", 1)[0])
        self.metrics_port = None
        if "--metrics" in extra:
            line = self.process.stdout.readline()
            m = re.search(r"metrics on http://127\.0\.0\.1:(\d+)/metrics", line)
            self.metrics_port = int(m.group(1)) if m else None

    def scrape(self, headers=None):
        status, head, body = request(self.metrics_port, "GET", "/metrics", headers=headers)
        check(status == 200, "a scrape: %d %r" % (status, body[:200]))
        if head.get("content-encoding") == "gzip":
            body = gzip.decompress(body)
        return body.decode("utf-8")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.err.close()


LABEL = re.compile(r'(\w+)="((?:[^"\\]|\\.)*)"')


def samples(text):
    """{(name, frozenset of (label, value)): value} of every sample line."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        m = re.match(r"([a-zA-Z_:][a-zA-Z0-9_:]*)(\{.*\})? (\S+)$", line)
        if not check(m is not None, "a sample line as the text format has it: %r" % line):
            continue
        labels = frozenset(LABEL.findall(m.group(2) or ""))
        out[(m.group(1), labels)] = float(m.group(3))
    return out


def value(counts, name, **labels):
    return counts.get((name, frozenset(labels.items())), 0.0)


def total(counts, name, **labels):
    """The sum over the series of `name` that carry `labels` (among others)."""
    want = set(labels.items())
    return sum(v for (n, ls), v in counts.items() if n == name and want <= set(ls))


def promtool(text, what):
    result = subprocess.run([PROMTOOL, "check", "metrics"], input=text, capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, "promtool on %s: %s%s" % (what, result.stdout, result.stderr))


def pass_of(score):
    return subprocess.run([PASS, str(score)], capture_output=True, text=True, check=True).stdout.strip()


def post_score(port, name, score, pass_, client):
    body = urllib.parse.urlencode({"name": name, "score": str(score), "pass": pass_})
    return request(port, "POST", "/ranking/api/scores", body,
                   {"Content-Type": "application/x-www-form-urlencoded", "X-Forwarded-For": client})


def post_record(port, record, name, client):
    return request(port, "POST", "/ranking/api/records?name=" + urllib.parse.quote(name), record,
                   {"Content-Type": "application/octet-stream", "X-Forwarded-For": client})


# Names and addresses the load uses: none may show up in a label.
NAMES = ["Scrapee", "証明者", "Typist"]
VIEW_PATHS = [("board", "/ranking/"), ("board", "/ranking/?lang=en"), ("api_top", "/ranking/api/top"),
              ("feed", "/ranking/feed.atom"), ("players", "/ranking/players?prefix=T"), ("health", "/healthz"),
              ("style", "/ranking/ranking.css"), ("none", "/nothing-here")]


def check_under_load(srv, scratch):
    """Load from several threads with scrapes between; every scrape read by promtool."""
    record_path = os.path.join(scratch, "game.pmr")
    subprocess.run([MAKE_RECORD, "5150", "600", record_path], check=True, stdout=subprocess.DEVNULL,
                   timeout=120)
    with open(record_path, "rb") as f:
        record = f.read()
    typed_good, typed_bad, views_each, viewers = 12, 4, 150, 6
    passes = {s: pass_of(s) for s in range(100, 100 + typed_good)}
    answers = {"views": [], "typed": [], "record": []}
    lock = threading.Lock()

    def viewer(i):
        got = []
        for n in range(views_each):
            route, path = VIEW_PATHS[n % len(VIEW_PATHS)]
            status = request(srv.port, "GET", path, headers={"X-Forwarded-For": "198.51.100.%d" % (i + 1)})[0]
            got.append((route, status))
        with lock:
            answers["views"] += got

    def typist():
        got = []
        for n, score in enumerate(sorted(passes)):
            got.append(post_score(srv.port, NAMES[2], score, passes[score], "203.0.113.%d" % (n + 1))[0])
        for n in range(typed_bad):
            got.append(post_score(srv.port, NAMES[2], 5000 + n, "1", "203.0.113.%d" % (100 + n))[0])
        with lock:
            answers["typed"] += got

    def prover():
        first = post_record(srv.port, record, NAMES[1], "192.0.2.77")
        again = post_record(srv.port, record, NAMES[0], "192.0.2.78")
        with lock:
            answers["record"] += [first, again]

    scrapes = []
    done = threading.Event()

    def scraper():
        while not done.is_set():
            scrapes.append(srv.scrape())
            time.sleep(0.01)

    threads = [threading.Thread(target=viewer, args=(i,)) for i in range(viewers)]
    threads += [threading.Thread(target=typist), threading.Thread(target=prover)]
    scraping = threading.Thread(target=scraper)
    scraping.start()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    done.set()
    scraping.join()
    print("under load: %d page views, %d typed scores, a record twice; %d scrapes meanwhile" %
          (len(answers["views"]), len(answers["typed"]), len(scrapes)))
    check(len(scrapes) >= 2, "scrapes under load: %d" % len(scrapes))
    # promtool reads a few of them, spread over the load (it starts slowly).
    for n in sorted({0, len(scrapes) // 2, len(scrapes) - 1}):
        promtool(scrapes[n], "scrape %d of %d under load" % (n + 1, len(scrapes)))

    check(all(s == 201 for s in answers["typed"][:typed_good]), "typed: %r" % answers["typed"])
    check(all(s == 422 for s in answers["typed"][typed_good:]), "typed, bad pass: %r" % answers["typed"])
    (first, _, first_body), (again, _, _) = answers["record"]
    check(first == 201 and again == 409, "the record, twice: %d %d" % (first, again))
    record_id = json.loads(first_body)["id"] if first == 201 else 0

    # A still and an unpacked record, each asked for twice: made once, then kept.
    still = [request(srv.port, "GET", "/ranking/games/%d.png" % record_id)[0] for _ in range(2)]
    unpacked = [request(srv.port, "GET", "/ranking/games/%d.unpacked" % record_id,
                        headers={"Accept-Encoding": "gzip"})[0] for _ in range(2)]
    check(unpacked == [200, 200], "the unpacked record: %r" % unpacked)

    # An idle connection to the public listener is an open connection.
    idle = socket.create_connection(("127.0.0.1", srv.port))
    wait_for(lambda: value(samples(srv.scrape()), "potamop_ranking_open_connections") >= 1,
             "the idle connection counted open")
    idle.close()
    # A proof worker counts as running until its job has returned, just after the answer.
    wait_for(lambda: value(samples(srv.scrape()), "potamop_ranking_proofs_running") == 0, "the proofs done")

    text = srv.scrape()
    promtool(text, "the scrape after the load")
    counts = samples(text)

    # Every name is ours, and no label holds a player's name or an address.
    for (name, labels) in counts:
        check(name.startswith("potamop_ranking_"), "a name without the prefix: %s" % name)
    for word in NAMES + ["198.51.100.", "203.0.113.", "192.0.2.", "127.0.0.1"]:
        check(word not in text, "%r in the scrape" % word)

    views = {}
    for route, status in answers["views"]:
        views[(route, status)] = views.get((route, status), 0) + 1
    for (route, status), n in views.items():
        got = value(counts, "potamop_ranking_requests_total", route=route, status=str(status))
        check(got == n, "requests_total{route=%s,status=%d}: %g, not %d" % (route, status, got, n))
    check(value(counts, "potamop_ranking_requests_total", route="api_scores", status="201") == typed_good,
          "requests_total of the typed scores entered")
    check(value(counts, "potamop_ranking_requests_total", route="api_scores", status="422") == typed_bad,
          "requests_total of the typed scores refused")
    board_answers = total(counts, "potamop_ranking_requests_total", route="board")
    board_timed = value(counts, "potamop_ranking_request_duration_seconds_count", route="board")
    check(board_answers == board_timed and board_timed > 0,
          "every board answer timed: %g answers, %g timed" % (board_answers, board_timed))
    check(value(counts, "potamop_ranking_request_duration_seconds_bucket", route="board", le="+Inf")
          == board_timed, "the board's +Inf bucket holds every answer")

    expected = [
        ("submissions typed entered", "potamop_ranking_submissions_total", {"kind": "typed", "outcome": "entered"},
         typed_good),
        ("submissions typed pass_mismatch", "potamop_ranking_submissions_total",
         {"kind": "typed", "outcome": "pass_mismatch"}, typed_bad),
        ("submissions record entered", "potamop_ranking_submissions_total",
         {"kind": "record", "outcome": "entered"}, 1),
        ("submissions record sent_before", "potamop_ranking_submissions_total",
         {"kind": "record", "outcome": "sent_before"}, 1),
        ("refusals pass_mismatch", "potamop_ranking_refusals_total", {"refusal": "pass_mismatch"}, typed_bad),
        ("refusals sent_before", "potamop_ranking_refusals_total", {"refusal": "sent_before"}, 1),
        ("refusals not_found", "potamop_ranking_refusals_total", {"refusal": "not_found"},
         views.get(("none", 404), 0)),
        ("refusals store_down", "potamop_ranking_refusals_total", {"refusal": "store_down"}, 0),
        ("proofs", "potamop_ranking_proof_duration_seconds_count", {}, 1),
        ("unpacked misses", "potamop_ranking_cache_misses_total", {"cache": "unpacked"}, 1),
        ("unpacked hits", "potamop_ranking_cache_hits_total", {"cache": "unpacked"}, 1),
        ("unpacked kept", "potamop_ranking_cache_entries", {"cache": "unpacked"}, 1),
        ("proof queue waiting", "potamop_ranking_proof_queue_waiting", {}, 0),
        ("proofs running", "potamop_ranking_proofs_running", {}, 0),
        ("proof queue capacity", "potamop_ranking_proof_queue_capacity", {}, 16),
        ("database errors", "potamop_ranking_database_errors_total", {"operation": "write"}, 0),
    ]
    if still == [200, 200]:
        expected += [("stills misses", "potamop_ranking_cache_misses_total", {"cache": "stills"}, 1),
                     ("stills hits", "potamop_ranking_cache_hits_total", {"cache": "stills"}, 1),
                     ("stills kept", "potamop_ranking_cache_entries", {"cache": "stills"}, 1)]
        check(value(counts, "potamop_ranking_cache_bytes", cache="stills") > 1000, "the kept still's bytes")
    else:
        print("the stills cannot be drawn here (%r): their cache is not checked" % still)
    for what, name, labels, want in expected:
        got = value(counts, name, **labels)
        check(got == want, "%s: %s%r is %g, not %g" % (what, name, labels, got, want))
    build = [(dict(ls), v) for (n, ls), v in counts.items() if n == "potamop_ranking_build_info"]
    check(len(build) == 1 and build[0][1] == 1 and re.fullmatch(r"\d+\.\d+\.\d+", build[0][0].get("version", "")),
          "build info: %r" % build)
    # Every submission entered went through one commit batch or another.
    entered = typed_good + 1
    batched = value(counts, "potamop_ranking_commit_batch_submissions_sum", transaction="entries")
    check(batched >= entered, "entries in commit batches: %g, at least %d" % (batched, entered))
    check(value(counts, "potamop_ranking_commit_batch_submissions_count", transaction="counts") >= 1,
          "the counting of submissions commits in batches too")
    return scrapes


def check_public_listener(srv):
    """/metrics on the public listener: 404 from any peer, forwarded or not."""
    for path in ("/metrics", "/ranking/metrics", "/metrics?x=1"):
        for headers in ({}, {"X-Forwarded-For": "127.0.0.1"}, {"X-Forwarded-For": "::1"},
                        {"X-Forwarded-For": "10.0.0.1, 127.0.0.1"}, {"Host": "localhost"}):
            status, _, body = request(srv.port, "GET", path, headers=headers)
            check(status == 404 and b"potamop_ranking_" not in body,
                  "public %s with %r: %d %r" % (path, headers, status, body[:80]))


def check_metrics_listener(srv):
    """Only GET (or HEAD) /metrics, with no body and no parameters, within small bounds."""
    port = srv.metrics_port
    head = "Host: x\r\nConnection: close\r\n"
    cases = [
        # (what, request, status)
        ("GET /metrics", "GET /metrics HTTP/1.1\r\n" + head + "\r\n", 200),
        ("HEAD /metrics", "HEAD /metrics HTTP/1.1\r\n" + head + "\r\n", 200),
        ("another path", "GET / HTTP/1.1\r\n" + head + "\r\n", 404),
        ("the board's path", "GET /ranking/ HTTP/1.1\r\n" + head + "\r\n", 404),
        ("/healthz", "GET /healthz HTTP/1.1\r\n" + head + "\r\n", 404),
        ("a slash more", "GET /metrics/ HTTP/1.1\r\n" + head + "\r\n", 404),
        ("an escaped path", "GET /%6detrics HTTP/1.1\r\n" + head + "\r\n", 404),
        ("parameters", "GET /metrics?name=x HTTP/1.1\r\n" + head + "\r\n", 400),
        ("POST without a body", "POST /metrics HTTP/1.1\r\n" + head + "Content-Length: 0\r\n\r\n", 405),
        ("PUT", "PUT /metrics HTTP/1.1\r\n" + head + "Content-Length: 0\r\n\r\n", 405),
        ("DELETE", "DELETE /metrics HTTP/1.1\r\n" + head + "\r\n", 405),
        ("POST with a body", "POST /metrics HTTP/1.1\r\n" + head + "Content-Length: 5\r\n\r\nhello", 413),
        ("GET with a body", "GET /metrics HTTP/1.1\r\n" + head + "Content-Length: 5\r\n\r\nhello", 413),
        ("a chunked body", "GET /metrics HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n", 413),
        ("headers over 4 KiB", "GET /metrics HTTP/1.1\r\n" + head + "X-Big: " + "x" * 5000 + "\r\n\r\n", 431),
        ("not HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 400),
    ]
    for what, data, want in cases:
        status, got = raw(port, data.encode("latin-1"))
        check(status == want, "metrics listener, %s: %d, not %d: %r" % (what, status, want, got[:120]))
        if what == "HEAD /metrics":
            check(got.endswith(b"\r\n\r\n"), "HEAD /metrics has no body")
        if want == 405:
            check(b"\r\nAllow: GET, HEAD\r\n" in got, "%s: no Allow" % what)
        if want != 200:
            check(b"potamop_ranking_" not in got, "%s: counts in a refusal" % what)
    # Connections from one address are bounded here too, loopback's included.
    held = [socket.create_connection(("127.0.0.1", port)) for _ in range(4)]
    try:
        # The fifth is closed unanswered; the four held connections are not
        # counted open before the listener took them, so try until it does.
        def fifth_closed():
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
                try:
                    return s.recv(100) == b""
                except ConnectionResetError:
                    return True
        wait_for(fifth_closed, "a fifth connection to the metrics listener closed unanswered")
    finally:
        for s in held:
            s.close()
    wait_for(lambda: request(port, "GET", "/metrics")[0] == 200, "the metrics listener answering again")


def check_bad_metrics_option(scratch):
    """A --metrics that cannot be used: status 2 and one line, nothing served."""
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    try:
        for value in ["nowhere", "127.0.0.1", "127.0.0.1:65536", "localhost:9100", "[::1]9100",
                      "127.0.0.1:%d" % taken.getsockname()[1]]:
            result = subprocess.run([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:bad.db", "--metrics", value],
                                    cwd=scratch, capture_output=True, text=True, timeout=30)
            check(result.returncode == 2 and result.stderr.count("\n") == 1 and "listening" not in result.stdout,
                  "--metrics %s: status %d, %r %r" % (value, result.returncode, result.stdout, result.stderr))
    finally:
        taken.close()


def check_database_errors(srv):
    """A spell of the database refusing writes is counted (PostgreSQL only)."""
    if not TEST_DB or shutil.which("psql") is None:
        print("database errors: checked on PostgreSQL only")
        return
    database = urllib.parse.urlparse(TEST_DB).path.lstrip("/")
    env = dict(os.environ, PGOPTIONS="-c default_transaction_read_only=off")

    def psql(sql):
        subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", TEST_DB, "-c", sql], check=True, env=env,
                       stdout=subprocess.DEVNULL, timeout=30)

    before = samples(srv.scrape())
    score = 4321
    try:
        psql('ALTER DATABASE "%s" SET default_transaction_read_only = on' % database)
        psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
             "WHERE datname = current_database() AND pid <> pg_backend_pid()")
        during = [post_score(srv.port, "during", score, pass_of(score), "10.70.0.%d" % (i + 1))[0]
                  for i in range(3)]
        check(all(s == 503 for s in during), "while read-only: %r" % during)
    finally:
        psql('ALTER DATABASE "%s" SET default_transaction_read_only = off' % database)
    after = samples(srv.scrape())
    errors = total(after, "potamop_ranking_database_errors_total") - total(
        before, "potamop_ranking_database_errors_total")
    check(errors >= 1, "database errors counted while read-only: %g" % errors)
    down = value(after, "potamop_ranking_refusals_total", refusal="store_down") - value(
        before, "potamop_ranking_refusals_total", refusal="store_down")
    check(down == 3, "store_down refusals while read-only: %g" % down)


def check_alerts(text):
    """The alerts the README offers: valid rules that fire as their tests say
    (alerts_test.yml), on names this server gives."""
    for command in (["check", "rules", ALERTS], ["test", "rules", "alerts_test.yml"]):
        result = subprocess.run([PROMTOOL, *command], cwd=HERE, capture_output=True, text=True, timeout=60)
        check(result.returncode == 0, "promtool %s: %s%s" % (" ".join(command), result.stdout, result.stderr))
    with open(ALERTS) as f:
        rules = f.read()
    given = {n for (n, _) in samples(text)}
    for name in set(re.findall(r"potamop_ranking_\w+", rules)):
        check(name in given, "the alerts name %s, which the server does not give" % name)


def measure_scrapes(srv):
    """What one scrape costs, plain and gzipped: the median time and the bytes."""
    for label, headers in (("plain", {}), ("gzip", {"Accept-Encoding": "gzip"})):
        times, size = [], 0
        for _ in range(50):
            started = time.perf_counter()
            status, _, body = request(srv.metrics_port, "GET", "/metrics", headers=headers)
            times.append(time.perf_counter() - started)
            size = len(body)
            check(status == 200, "a scrape for its cost: %d" % status)
        print("scrape (%s): %d bytes, median %.2f ms, slowest %.2f ms over %d" %
              (label, size, statistics.median(times) * 1000, max(times) * 1000, len(times)))
    text = srv.scrape()
    print("scrape: %d series in %d families" %
          (sum(1 for l in text.splitlines() if l and not l.startswith("#")), text.count("# TYPE ")))


def main():
    if PROMTOOL is None:
        print("promtool (Debian's prometheus) is not installed; skipping")
        return 77
    scratch = tempfile.mkdtemp(prefix="potamop-metrics-")
    srv = None
    try:
        srv = Server(scratch, ["--metrics", "127.0.0.1:0"])
        if not check(srv.metrics_port is not None, "the server says where its metrics are"):
            return 1
        check_under_load(srv, scratch)
        check_public_listener(srv)
        check_metrics_listener(srv)
        check_database_errors(srv)
        check_alerts(srv.scrape())
        measure_scrapes(srv)
        # Off unless asked for; a server at the root still answers /metrics 404.
        root = Server(scratch, ["--base", "/"], db="sqlite:root.db")
        status, _, _ = request(root.port, "GET", "/metrics")
        check(status == 404, "/metrics of a board at the root: %d" % status)
        root.stop()
        check_bad_metrics_option(scratch)
    finally:
        if srv is not None:
            srv.stop()
            check(srv.process.returncode == 0, "the server's exit: %d" % srv.process.returncode)
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all metrics checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    started = time.monotonic()
    code = main()
    print("%.1f s" % (time.monotonic() - started))
    sys.exit(code)
