#!/usr/bin/python3
"""The ranking server against hostile and clumsy clients.

hostile_test.py SERVER MAKE_RECORD SCRATCH [--pass=POTAMOP_PASS]
                [--repack=REPACK_RECORD] [--padded=RECORDS_READ_BENCH]
                [--sanitized=0|1] [--only=CASE]...

Each case starts its own potamop-ranking on a loopback port (a fresh SQLite
file in a scratch folder under SCRATCH) and attacks it the way a hostile
client would: endless chunked bodies, endless headers, huge JSON objects,
slow connections, a crowd of long proofs, SIGTERM under load, re-packed
records, pipelined requests, a second server on a taken port, a database
turned read-only and back (PostgreSQL only, when POTAMOP_RANKING_TEST_DB is
set) and IPv6 clients under many spellings. Two servers on one database
(on that PostgreSQL when set) share their count of each client, enter one
record sent to both at once only once, and when one is killed under load the
other answers on with every entry either answered 201 on the board. A prober
asks for the page and /healthz every quarter second during the attacks;
every answer must come within a second. Each server's peak memory
(VmHWM) must stay within 64 MiB, unless it is a sanitizer build, whose
figures are only printed.

Exit 0 when every case passed, 1 when one failed, 77 (skip) when the server
or the record maker is missing. Stops by itself: every wait is bounded and a
watchdog ends the run after three minutes.
"""
import http.client
import itertools
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse

MIB = 1 << 20
MEMORY_LIMIT_KIB = 64 * 1024
ANSWER_LIMIT_S = 1.0  # the page and /healthz under attack
RUN_LIMIT_S = 175.0

args = [a for a in sys.argv[1:] if a]  # an absent optional tool leaves an empty argument
options = dict(a[2:].split("=", 1) for a in args if a.startswith("--") and "=" in a)
positional = [a for a in args if not a.startswith("--")]
if len(positional) != 3:
    print(__doc__.strip().splitlines()[2], file=sys.stderr)
    sys.exit(2)
# The servers run in folders of their own: every path is taken whole.
SERVER, MAKE_RECORD, SCRATCH = (os.path.abspath(p) for p in positional)
PASS = os.path.abspath(options["pass"]) if options.get("pass") else ""
REPACK = os.path.abspath(options["repack"]) if options.get("repack") else ""
PADDED = os.path.abspath(options["padded"]) if options.get("padded") else ""
SANITIZED = options.get("sanitized", "0") not in ("0", "", "OFF", "FALSE")
ONLY = [a.split("=", 1)[1] for a in args if a.startswith("--only=")]
TEST_DB = os.environ.get("POTAMOP_RANKING_TEST_DB", "")

for tool in (SERVER, MAKE_RECORD):
    if not os.access(tool, os.X_OK):
        print(f"{tool} is not built; skipping")
        sys.exit(77)


class Skip(Exception):
    pass


failures = []
figures = []  # (case, what, value) printed at the end
servers = []  # every server still running, for the watchdog
current_case = "-"


def check(ok, what):
    if not ok:
        failures.append(f"{current_case}: {what}")
        print(f"FAIL [{current_case}]: {what}", flush=True)
    return ok


def figure(what, value):
    figures.append((current_case, what, value))
    print(f"  {what}: {value}", flush=True)


# --- servers ---

class Server:
    """A potamop-ranking in folder `folder`, stopped by stop() (or the watchdog)."""

    def __init__(self, folder, listen="127.0.0.1:0", db=None):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.db = db or f"sqlite:{os.path.join(folder, 'ranking.db')}"
        self.err_path = os.path.join(folder, f"server-{len(os.listdir(folder))}-stderr.txt")
        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([SERVER, "--listen", listen, "--db", self.db], cwd=folder,
                                         stdout=subprocess.PIPE, stderr=err)
        servers.append(self)
        self.host, self.port = None, None
        line = b""
        deadline = time.monotonic() + 20
        while b"\n" not in line and time.monotonic() < deadline:
            ready, _, _ = select.select([self.proc.stdout], [], [], 0.2)
            if ready:
                got = os.read(self.proc.stdout.fileno(), 512)
                if not got:
                    break
                line += got
        m = re.search(rb"listening on http://(\[[0-9a-fA-F:.]+\]|[^/:\s]+):(\d+)/", line)
        if not m:
            self.stop(signal.SIGKILL, quiet=True)
            raise AssertionError(f"the server did not start: {line!r} {self.errors()!r}")
        self.host = m.group(1).decode().strip("[]")
        self.port = int(m.group(2))

    def errors(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def peak_kib(self):
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def stop(self, sig=signal.SIGTERM, quiet=False, timeout=15):
        """Stops the server; returns (exit status, seconds it took). The peak
        memory is taken just before and must stay within bounds."""
        if self.proc.poll() is None and not quiet:
            peak = self.peak_kib()
            if peak is not None:
                figure(f"peak memory of the server on port {self.port}", f"{peak / 1024:.1f} MiB")
                if not SANITIZED:
                    check(peak <= MEMORY_LIMIT_KIB, f"the server held {peak} KiB at its peak (limit 64 MiB)")
        started = time.monotonic()
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            status = self.proc.wait()
            check(quiet, f"the server did not end within {timeout} s of signal {sig}")
        if self in servers:
            servers.remove(self)
        self.proc.stdout.close()
        return status, time.monotonic() - started


def watchdog():
    print(f"FAIL: the run took over {RUN_LIMIT_S:.0f} s; stopping", flush=True)
    for s in list(servers):
        s.proc.kill()
    os._exit(1)


# --- plain HTTP ---

def request(port, method, path, body=None, headers=None, timeout=10, host="127.0.0.1"):
    """(status, headers with lower-case names, body, seconds); status 0 and
    the error's text as body when no answer came."""
    started = time.monotonic()
    conn = http.client.HTTPConnection(host, port, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        r = conn.getresponse()
        data = r.read()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, data, time.monotonic() - started
    except (OSError, http.client.HTTPException) as e:
        return 0, {}, repr(e).encode(), time.monotonic() - started
    finally:
        conn.close()


def read_response(sock, buffered):
    """One response off a raw socket: (status, headers, body, rest of the
    bytes read). `buffered` holds what was read before. None at the end."""
    data = buffered
    while b"\r\n\r\n" not in data:
        got = sock.recv(65536)
        if not got:
            return None
        data += got
    head, data = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    if headers.get("transfer-encoding", "").lower() == "chunked":
        body = b""
        while True:
            while b"\r\n" not in data:
                data += sock.recv(65536)
            size_line, data = data.split(b"\r\n", 1)
            size = int(size_line.split(b";")[0], 16)
            while len(data) < size + 2:
                got = sock.recv(65536)
                if not got:
                    raise ConnectionError("the chunked answer ended early")
                data += got
            body, data = body + data[:size], data[size + 2:]
            if size == 0:
                return status, headers, body, data
    length = int(headers.get("content-length", "0"))
    while len(data) < length:
        got = sock.recv(65536)
        if not got:
            raise ConnectionError("the answer ended early")
        data += got
    return status, headers, data[:length], data[length:]


def raw_exchange(port, data, timeout=10):
    """Sends `data` in one write and reads one answer; (status, headers, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        answer = read_response(s, b"")
        return answer[:3] if answer else (0, {}, b"")


class Flood:
    """Sends a request head and then `pieces` on one connection as fast as
    the server takes them, while a second thread reads whatever comes back.
    Sending stops at the first answer byte or when the server closes."""

    def __init__(self, port, head, pieces, limit_s=30):
        self.sent = 0
        self.sent_at_answer = None
        self.answer = b""
        self.answer_s = None  # seconds from the start to the first answer byte
        self.closed_s = None  # ... to the server's close
        self.send_error = None
        started = time.monotonic()
        s = socket.create_connection(("127.0.0.1", port), timeout=limit_s)
        # A small send buffer keeps what is in flight near what the server read.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 64 * 1024)
        reader = threading.Thread(target=self._read, args=(s, started, limit_s), daemon=True)
        reader.start()
        try:
            s.sendall(head)
            self.sent += len(head)
            for piece in pieces:
                if self.answer or self.closed_s is not None or time.monotonic() - started > limit_s:
                    break
                s.sendall(piece)
                self.sent += len(piece)
        except OSError as e:
            self.send_error = e
        reader.join(limit_s + 5)
        s.close()
        self.status = int(self.answer.split()[1]) if self.answer.startswith(b"HTTP/1.") else 0

    def _read(self, s, started, limit_s):
        deadline = started + limit_s
        while time.monotonic() < deadline:
            try:
                got = s.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                got = b""
            if not got:
                self.closed_s = time.monotonic() - started
                return
            if not self.answer:
                self.answer_s = time.monotonic() - started
                self.sent_at_answer = self.sent
                # Once answered, the server has 5 s more to close.
                deadline = min(deadline, time.monotonic() + 5)
            self.answer += got


class Prober:
    """Asks for the page and /healthz in turn every quarter second, each on a
    new connection, while the block runs; check() wants every answer 200
    within ANSWER_LIMIT_S."""

    def __init__(self, server):
        self.server = server
        self.slowest = {"page": 0.0, "healthz": 0.0}
        self.bad = []
        self.count = 0
        self.stopping = threading.Event()

    def __enter__(self):
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        # A quick attack still sees the page and /healthz asked for once each.
        deadline = time.monotonic() + 5
        while self.count < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.stopping.set()
        self.thread.join(15)

    def _run(self):
        paths = itertools.cycle([("page", "/ranking/"), ("healthz", "/healthz")])
        while not self.stopping.is_set():
            what, path = next(paths)
            status, _, _, took = request(self.server.port, "GET", path, timeout=5)
            self.count += 1
            self.slowest[what] = max(self.slowest[what], took)
            if status != 200 or took > ANSWER_LIMIT_S:
                self.bad.append(f"{path}: {status} after {took:.2f} s")
            self.stopping.wait(max(0.0, 0.25 - took))

    def check(self):
        figure("slowest page answer", f"{self.slowest['page'] * 1000:.0f} ms")
        figure("slowest /healthz answer", f"{self.slowest['healthz'] * 1000:.0f} ms")
        check(self.count >= 2, "the prober got nowhere")
        check(not self.bad, f"{len(self.bad)} of {self.count} page or /healthz answers late or wrong: "
              f"{self.bad[:5]}")


# --- records and passes ---

def make_record(seed, chase, jitter=0):
    """The record of game `seed`, made once and kept beside the scratch
    folders while the record maker stays the same; with `jitter`, that
    game's path played again each move up to so many pixels off."""
    cache = os.path.join(SCRATCH, "records")
    os.makedirs(cache, exist_ok=True)
    path = os.path.join(cache, f"game-{seed}-{chase}-{jitter}.pmr")
    if not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(MAKE_RECORD):
        subprocess.run([MAKE_RECORD, str(seed), str(chase), path] + ([f"--jitter={jitter}"] if jitter else []),
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
    with open(path, "rb") as f:
        return f.read()


def pass_of(score):
    if not PASS or not os.access(PASS, os.X_OK):
        raise Skip("potamop-pass is not built")
    return subprocess.run([PASS, str(score)], check=True, capture_output=True, text=True,
                          timeout=10).stdout.strip()


def forwarded(client):
    return {"X-Forwarded-For": client}


def post_record(port, record, name, client, content_type="application/octet-stream", timeout=90):
    return request(port, "POST", f"/ranking/api/records?name={urllib.parse.quote(name)}", body=record,
                   headers={"Content-Type": content_type, **forwarded(client)}, timeout=timeout)


def post_score(port, name, score, pass_, client, timeout=10):
    body = urllib.parse.urlencode({"name": name, "score": str(score), "pass": str(pass_)})
    return request(port, "POST", "/ranking/api/scores", body=body,
                   headers={"Content-Type": "application/x-www-form-urlencoded", **forwarded(client)},
                   timeout=timeout)


# --- the cases ---

def check_flood(flood, status, most):
    """A flood answered `status` before `most` bytes had gone, then closed."""
    check(flood.status == status, f"answered {flood.answer[:60]!r}, not {status} (sent {flood.sent} bytes, "
          f"{flood.send_error!r})")
    check(flood.sent_at_answer is not None and flood.sent_at_answer <= most,
          f"answered after {flood.sent_at_answer} bytes had gone (more than {most // MIB} MiB)")
    check(flood.closed_s is not None, "the connection stayed open after the answer")


def case_chunked_giant(folder):
    """An endless chunked body: 413 and closed long before 64 MiB."""
    server = Server(folder)
    chunk = b"10000\r\n" + b"x" * 0x10000 + b"\r\n"
    with Prober(server) as probe:
        flood = Flood(server.port,
                      b"POST /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                      b"Content-Type: application/octet-stream\r\n\r\n",
                      itertools.repeat(chunk, 64 * MIB // 0x10000))
    figure("sent when answered", f"{(flood.sent_at_answer or flood.sent) / MIB:.1f} MiB")
    check_flood(flood, 413, 8 * MIB)
    probe.check()
    server.stop()


def header_request(count):
    """A GET /healthz with `count` headers in all, Host the first."""
    return (b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            b"".join(b"X-%d: a\r\n" % i for i in range(count - 2)) + b"Connection: close\r\n\r\n")


def case_million_headers(folder):
    """Headers without end: 431 and closed; 101 headers 431, 100 fine."""
    server = Server(folder)
    lines = 1_000_000
    with Prober(server) as probe:
        flood = Flood(server.port, b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                      (b"".join(b"X-%d: a\r\n" % i for i in range(n, n + 1000)) for n in range(0, lines, 1000)))
    figure("sent when answered", f"{(flood.sent_at_answer or flood.sent) / 1024:.0f} KiB")
    check_flood(flood, 431, 4 * MIB)
    probe.check()
    for count, expected in ((101, 431), (100, 200)):
        status, _, body = raw_exchange(server.port, header_request(count))
        check(status == expected, f"{count} headers answered {status} {body[:60]!r}, not {expected}")
    server.stop()


def json_object(keys):
    """A JSON object of `keys` distinct short keys, each with value 0."""
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    names = itertools.chain.from_iterable(itertools.product(alphabet, repeat=n) for n in (1, 2, 3, 4))
    return ("{" + ",".join(f'"{"".join(k)}":0' for k in itertools.islice(names, keys)) + "}").encode()


def case_json_keys(folder):
    """Objects of many keys: 413 within a second when over 4 KiB, a plain
    refusal within 0.2 s when under."""
    server = Server(folder)
    headers = b"Host: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
    with Prober(server) as probe:
        for keys, expected, limit in ((140_000, (413,), 1.0), (100_000, (413,), 1.0), (500, (400, 422), 0.2)):
            body = json_object(keys)
            if keys == 500:
                assert len(body) <= 4096, len(body)
            started = time.monotonic()
            flood = Flood(server.port, b"POST /ranking/api/scores HTTP/1.1\r\n" + headers +
                          b"X-Forwarded-For: 10.3.0.%d\r\nContent-Length: %d\r\n\r\n" % (keys % 250, len(body)),
                          (body[i:i + 65536] for i in range(0, len(body), 65536)), limit_s=10)
            took = (flood.answer_s if flood.answer_s is not None else time.monotonic() - started)
            figure(f"{keys} keys ({len(body)} bytes)", f"{flood.status} after {took * 1000:.0f} ms")
            check(flood.status in expected, f"{keys} keys answered {flood.answer[:80]!r}, not {expected}")
            check(took <= limit, f"{keys} keys answered after {took:.2f} s (limit {limit} s)")
    probe.check()
    server.stop()


def case_slowloris(folder):
    """50 connections sending a byte a second: answered 408 and closed about
    30 s after their first byte, the page and /healthz answered meanwhile."""
    server = Server(folder)
    request_bytes = (b"GET /ranking/ HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + b"s" * 200 + b"\r\n\r\n")
    slow = []
    with Prober(server) as probe:
        for _ in range(50):
            s = socket.create_connection(("127.0.0.1", server.port), timeout=5)
            s.setblocking(False)
            slow.append({"sock": s, "sent": 0, "first": None, "answer": b"", "closed": None})
        started = time.monotonic()
        tick = started
        while time.monotonic() - started < 40 and any(c["closed"] is None for c in slow):
            for c in slow:
                if c["closed"] is None and not c["answer"] and c["sent"] < len(request_bytes):
                    try:
                        c["sent"] += c["sock"].send(request_bytes[c["sent"]:c["sent"] + 1])
                        if c["first"] is None:
                            c["first"] = time.monotonic()
                    except BlockingIOError:
                        pass
                    except OSError:
                        c["closed"] = time.monotonic()
            tick += 1.0
            while time.monotonic() < tick:
                open_socks = [c["sock"] for c in slow if c["closed"] is None]
                if not open_socks:
                    break
                ready, _, _ = select.select(open_socks, [], [], max(0.0, tick - time.monotonic()))
                for c in slow:
                    if c["sock"] in ready:
                        try:
                            got = c["sock"].recv(65536)
                        except OSError:
                            got = b""
                        if got:
                            c["answer"] += got
                        else:
                            c["closed"] = time.monotonic()
    for c in slow:
        c["sock"].close()
    answered = [c for c in slow if c["answer"].startswith(b"HTTP/1.1 408")]
    held = [c["closed"] - c["first"] for c in slow if c["closed"] is not None and c["first"] is not None]
    if held:
        figure("slow connections held", f"{min(held):.1f} to {max(held):.1f} s")
    check(len(answered) == len(slow), f"{len(answered)} of {len(slow)} slow connections answered 408; "
          f"others: {[c['answer'][:40] for c in slow if c not in answered][:3]}")
    check(len(held) == len(slow), f"{len(slow) - len(held)} slow connections still open after 40 s")
    check(all(29 <= h <= 35 for h in held), f"slow connections closed after {sorted(held)[:3]}…"
          f"{sorted(held)[-3:]} s, not 29 to 35 s")
    probe.check()
    server.stop()


def case_proof_crowd(folder):
    """30 long records at once from 30 clients: each 201 or 503 with
    Retry-After, none lost; the page and /healthz answered meanwhile."""
    records = [make_record(7000 + i, 36000) for i in range(30)]
    server = Server(folder)
    answers = [None] * len(records)
    gate = threading.Barrier(len(records))

    def upload(i):
        gate.wait(30)
        answers[i] = post_record(server.port, records[i], f"crowd-{i}", f"10.20.0.{i + 1}")

    with Prober(server) as probe:
        threads = [threading.Thread(target=upload, args=(i,), daemon=True) for i in range(len(records))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(100)
    statuses = [a[0] if a else None for a in answers]
    figure("answers", ", ".join(f"{s}: {statuses.count(s)}" for s in sorted(set(statuses), key=str)))
    figure("slowest upload answer", f"{max(a[3] for a in answers if a):.1f} s")
    check(all(s in (201, 503) for s in statuses), f"answers other than 201 or 503: {statuses}")
    check(201 in statuses, "no record was proven")
    for a in answers:
        if a and a[0] == 503:
            check(re.fullmatch(r"\d+", a[1].get("retry-after", "")) is not None,
                  f"a 503 without a Retry-After of seconds: {a[1]}")
    probe.check()
    status, _, body, _ = request(server.port, "GET", "/ranking/api/top?limit=100")
    if check(status == 200, f"the board answered {status}"):
        proven = [e for e in json.loads(body)["entries"] if e["name"].startswith("crowd-")]
        check(len(proven) == statuses.count(201),
              f"{len(proven)} crowd entries on the board after {statuses.count(201)} answers of 201")
    server.stop()


def case_sigterm(folder):
    """SIGTERM with 20 slow clients and a proof in flight: exit 0 within 10 s."""
    record = make_record(7100, 36000)
    server = Server(folder)
    slow = []
    for _ in range(20):
        s = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        s.sendall(b"GET /ranking/ HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        slow.append(s)
    proof = []
    uploader = threading.Thread(target=lambda: proof.append(post_record(server.port, record, "in-flight",
                                                                        "10.30.0.1", timeout=20)))
    uploader.start()
    time.sleep(0.3)
    status, took = server.stop(signal.SIGTERM)
    uploader.join(25)
    for s in slow:
        s.close()
    figure("SIGTERM to exit", f"{took:.2f} s")
    figure("the proof in flight", proof[0][0] if proof else "no answer")
    check(status == 0, f"exit status {status} after SIGTERM")
    check(took <= 10, f"SIGTERM took {took:.1f} s to end the server")
    check(proof and proof[0][0] in (201, 503), f"the proof in flight was answered {proof[:1]}")


def case_repacked(folder):
    """A game re-packed is the same game: 409; re-packed with overlong input
    encodings: 422; never a second entry."""
    if not REPACK or not os.access(REPACK, os.X_OK):
        raise Skip("ranking_repack_record is not built")
    original = os.path.join(folder, "original.pmr")
    os.makedirs(folder, exist_ok=True)
    with open(original, "wb") as f:
        f.write(make_record(7200, 36000))
    variants_dir = os.path.join(folder, "variants")
    os.makedirs(variants_dir)
    subprocess.run([REPACK, original, variants_dir], check=True, stdout=subprocess.DEVNULL, timeout=60)
    variants = sorted(n for n in os.listdir(variants_dir) if n.endswith(".pmr"))
    same = [n for n in variants if n.startswith("same-")]
    overlong = [n for n in variants if n.startswith("overlong-")]
    check(same and overlong, f"the re-packer wrote {variants}")
    server = Server(folder)
    with open(original, "rb") as f:
        status, _, body, took = post_record(server.port, f.read(), "original", "10.40.0.1")
    figure("the original", f"{status} after {took * 1000:.0f} ms")
    check(status == 201, f"the original answered {status} {body[:80]!r}")
    slowest = 0.0
    for i, name in enumerate(same + overlong):
        with open(os.path.join(variants_dir, name), "rb") as f:
            status, _, body, took = post_record(server.port, f.read(), name[:20], f"10.40.1.{i + 1}")
        slowest = max(slowest, took)
        expected = 409 if name.startswith("same-") else 422
        check(status == expected, f"{name} answered {status} {body[:80]!r}, not {expected}")
    figure(f"slowest of {len(same + overlong)} re-packed", f"{slowest * 1000:.0f} ms")
    server.stop()


def case_form_typed_record(folder):
    """A record sent as curl --data-binary sends it: 201."""
    server = Server(folder)
    status, _, body, _ = post_record(server.port, make_record(7300, 3000), "curl", "10.50.0.1",
                                     content_type="application/x-www-form-urlencoded")
    check(status == 201, f"a form-typed record answered {status} {body[:80]!r}")
    server.stop()


def case_port_taken(folder):
    """A second server on a served HOST:PORT: status 2 and one line, soon."""
    first = Server(os.path.join(folder, "first"))
    second_folder = os.path.join(folder, "second")
    os.makedirs(second_folder)
    started = time.monotonic()
    try:
        second = subprocess.run([SERVER, "--listen", f"127.0.0.1:{first.port}", "--db",
                                 f"sqlite:{os.path.join(second_folder, 'ranking.db')}"], cwd=second_folder,
                                capture_output=True, timeout=10)
        status, err = second.returncode, second.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        status, err = None, ""
    figure("second server ended", f"{time.monotonic() - started:.2f} s, status {status}")
    check(status == 2, f"the second server ended with {status}, not 2")
    check(err.count("\n") == 1 and err.endswith("\n"), f"standard error was {err!r}, not one line")
    check(request(first.port, "GET", "/healthz")[0] == 200, "the first server stopped answering")
    first.stop()


def case_pipelining(folder):
    """Two and three requests in one write: all answered, in order."""
    server = Server(folder)
    gets = {"/healthz": lambda b: b == b"ok",
            "/ranking/api/top?limit=1": lambda b: json.loads(b) == {"entries": []},
            "/ranking/": lambda b: b"<form" in b}
    for paths in (["/healthz", "/ranking/api/top?limit=1"], ["/ranking/api/top?limit=1", "/ranking/", "/healthz"]):
        data = b"".join(b"GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n" %
                        (p.encode(), b"Connection: close\r\n" if i == len(paths) - 1 else b"")
                        for i, p in enumerate(paths))
        with socket.create_connection(("127.0.0.1", server.port), timeout=5) as s:
            s.sendall(data)
            rest = b""
            for p in paths:
                try:
                    answer = read_response(s, rest)
                except OSError as e:
                    answer = e
                if not check(isinstance(answer, tuple),
                             f"{p} of {len(paths)} pipelined requests not answered: {answer!r}"):
                    break
                status, _, body, rest = answer
                check(status == 200 and gets[p](body),
                      f"{p} of {len(paths)} pipelined answered {status} {body[:60]!r}")
    server.stop()


def psql(sql):
    # The session itself is never read-only, whatever the database's default.
    env = dict(os.environ, PGOPTIONS="-c default_transaction_read_only=off")
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", TEST_DB, "-c", sql], check=True, env=env,
                   stdout=subprocess.DEVNULL, timeout=30)


def case_read_only(folder):
    """A database turned read-only: 503; turned back: every submission 201."""
    if not TEST_DB:
        raise Skip("POTAMOP_RANKING_TEST_DB is not set (PostgreSQL only)")
    if shutil.which("psql") is None:
        raise Skip("psql is not installed")
    database = urllib.parse.urlparse(TEST_DB).path.lstrip("/")
    server = Server(folder, db=TEST_DB)
    score = 1234
    good = pass_of(score)
    status = post_score(server.port, "before", score, good, "10.60.0.1")[0]
    check(status == 201, f"before: {status}")
    try:
        psql(f'ALTER DATABASE "{database}" SET default_transaction_read_only = on')
        # The server's sessions start again, read-only.
        psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
             "WHERE datname = current_database() AND pid <> pg_backend_pid()")
        during = [post_score(server.port, "during", score, good, f"10.60.1.{i + 1}")[0] for i in range(4)]
        figure("while read-only", during)
        check(all(s == 503 for s in during), f"while read-only: {during}, not 503")
    finally:
        psql(f'ALTER DATABASE "{database}" SET default_transaction_read_only = off')
    after = [post_score(server.port, "after", score, good, f"10.60.2.{i + 1}")[0] for i in range(20)]
    figure("after", after)
    check(all(s == 201 for s in after), f"after the database is writable again: {after}")
    server.stop()


IPV6_SPELLINGS = ["2001:db8:7:9::42", "2001:DB8:7:9::42", "2001:0db8:0007:0009:0000:0000:0000:0042",
                  "2001:db8:7:9:0:0:0:42", "2001:db8:7:9::0.0.0.66", "2001:Db8:0007:9:0::0042"]
IPV6_NEIGHBOURS = ["2001:db8:7:9::1", "2001:db8:7:9:ffff:ffff:ffff:ffff", "2001:db8:7:9:1234:5678:9abc:def0"]


def case_ipv6(folder):
    """The per-client limit counts an IPv6 /64 once, however it is spelled;
    a server on [::1] answers."""
    server = Server(folder)
    clients = itertools.cycle(IPV6_SPELLINGS + IPV6_NEIGHBOURS)
    statuses = [post_score(server.port, "six", 5, 1, next(clients))[0] for _ in range(31)]
    check(all(s not in (0, 429) for s in statuses[:30]), f"the first 30 answered {statuses[:30]}")
    check(statuses[30] == 429, f"the 31st from one /64 answered {statuses[30]}, not 429")
    check(post_score(server.port, "six", 5, 1, "2001:db8:7:a::42")[0] != 429, "the next /64 was held back")
    server.stop()
    try:
        socket.socket(socket.AF_INET6).bind(("::1", 0))
    except OSError:
        raise Skip("no IPv6 loopback here")
    v6 = Server(os.path.join(folder, "v6"), listen="[::1]:0")
    status, _, body, _ = request(v6.port, "GET", "/healthz", host="::1")
    check(v6.host == "::1" and status == 200 and body == b"ok", f"[::1] answered {status} {body[:40]!r}")
    v6.stop()


def case_limit_shared(folder):
    """Two servers on one database share the per-client count."""
    db = TEST_DB or f"sqlite:{os.path.join(folder, 'shared.db')}"
    a = Server(os.path.join(folder, "a"), db=db)
    b = Server(os.path.join(folder, "b"), db=db)
    statuses = [post_score((a, b)[i % 2].port, "shared", 5, 1, "10.70.0.1")[0] for i in range(31)]
    check(all(s not in (0, 429) for s in statuses[:30]), f"the first 30 answered {statuses[:30]}")
    check(statuses[30] == 429, f"the 31st through two servers answered {statuses[30]}, not 429")
    a.stop()
    b.stop()


def board(port):
    """Every entry of the board's best 100: (name, score, verified)."""
    status, _, body, _ = request(port, "GET", "/ranking/api/top?limit=100")
    check(status == 200, f"the board answered {status}")
    return [(e["name"], e["score"], e["verified"]) for e in json.loads(body)["entries"]] if status == 200 else []


def case_same_record_twice(folder):
    """One record sent to two servers on one database at once: one entry."""
    db = TEST_DB or f"sqlite:{os.path.join(folder, 'shared.db')}"
    a = Server(os.path.join(folder, "a"), db=db)
    b = Server(os.path.join(folder, "b"), db=db)
    record = make_record(7300, 3000)
    answers = [None, None]
    gate = threading.Barrier(2)

    def upload(i, server):
        gate.wait(10)
        answers[i] = post_record(server.port, record, f"twice-{i}", f"10.80.0.{i + 1}")

    threads = [threading.Thread(target=upload, args=(i, s), daemon=True) for i, s in enumerate((a, b))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    statuses = sorted(x[0] if x else None for x in answers)
    check(statuses == [201, 409], f"the two servers answered {statuses}, not one 201 and one 409")
    entries = [e for e in board(b.port) if e[0].startswith("twice-")]
    check(len(entries) == 1 and entries[0][2], f"the board holds {entries}, not the game once, proven")
    a.stop()
    b.stop()


def case_kill_one_of_two(folder):
    """Two servers on one database under load, one killed with SIGKILL: the
    other answers on, and every 201 from either is on the board once."""
    passes = {900000 + c * 100 + i: pass_of(900000 + c * 100 + i) for c in range(8) for i in range(12)}
    db = TEST_DB or f"sqlite:{os.path.join(folder, 'shared.db')}"
    a = Server(os.path.join(folder, "a"), db=db)
    b = Server(os.path.join(folder, "b"), db=db)
    answered = {}  # name -> score, for every 201
    after_kill = []  # statuses from the survivor once the other was killed
    killed = threading.Event()
    lock = threading.Lock()

    def load(c):
        for i in range(12):
            name, score = f"kill-{c}-{i}", 900000 + c * 100 + i
            server = (a, b)[(c + i) % 2]
            status = post_score(server.port, name, score, passes[score], f"10.90.{c}.{i + 1}", timeout=5)[0]
            with lock:
                if status == 201:
                    answered[name] = score
                if server is b and killed.is_set():
                    after_kill.append(status)

    threads = [threading.Thread(target=load, args=(c,), daemon=True) for c in range(8)]
    for t in threads:
        t.start()
    deadline = time.monotonic() + 30
    while len(answered) < 24 and time.monotonic() < deadline:  # killed a quarter of the way in
        time.sleep(0.01)
    a.stop(signal.SIGKILL, quiet=True)
    killed.set()
    for t in threads:
        t.join(60)
    figure("answered 201 by the two", len(answered))
    figure("survivor's answers after the kill",
           ", ".join(f"{s}: {after_kill.count(s)}" for s in sorted(set(after_kill))))
    check(after_kill and all(s == 201 for s in after_kill), f"the survivor answered {after_kill} after the kill")
    entries = [e for e in board(b.port) if e[0].startswith("kill-")]
    names = [e[0] for e in entries]
    check(len(names) == len(set(names)), "an entry is on the board twice")
    missing = {n for n in answered if n not in names}
    check(not missing, f"{len(missing)} entries answered 201 are not on the board: {sorted(missing)[:5]}")
    b.stop()


def raw_get(port, path, headers):
    """GET with `headers` as (name, value) pairs sent as they stand, repeated
    names included: (status, headers with lower-case names, body)."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        conn.putrequest("GET", path)
        for name, value in headers:
            conn.putheader(name, value)
        conn.endheaders()
        r = conn.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        conn.close()


FSI, PDI = "\u2068", "\u2069"


def case_names_lie(folder):
    """Names that turn the words around them or show nothing are refused;
    names are kept in NFC and stand isolated in titles, previews and feeds;
    a name of dots links to its own page, not to the board."""
    srv = Server(folder)
    refused = ["1006\u202e", "a\u2066b", "x\u200f", " ", "   ", "\u00a0", "\u200b", "\u200d", "\u3164",
               "\u115f", "\u3000\u200b"]
    for i, name in enumerate(refused):
        status, _, body, _ = post_score(srv.port, name, 5, pass_of(5), f"10.90.1.{i + 1}")
        check(status == 400, f"the name {name!r} answered {status}, not 400: {body[:80]!r}")
    status, _, body, _ = post_score(srv.port, "Cafe\u0301", 1006, pass_of(1006), "10.90.2.1")
    check(status == 201, f"a decomposed name answered {status}: {body[:80]!r}")
    entry = json.loads(body)["id"] if status == 201 else 0
    status, _, body, _ = request(srv.port, "GET", "/ranking/api/top?kind=typed&limit=10")
    if status != 200:  # a board without kinds lists every entry
        status, _, body, _ = request(srv.port, "GET", "/ranking/api/top?limit=10")
    names = [e["name"] for e in json.loads(body)["entries"]] if status == 200 else []
    check("Caf\u00e9" in names, f"the name is not kept in NFC: {names!r}")
    status, _, page, _ = request(srv.port, "GET", f"/ranking/games/{entry}")
    text = page.decode(errors="replace")
    title = re.search(r"<title>(.*?)</title>", text, re.S)
    og = re.search(r'<meta property="og:title" content="([^"]*)"', text)
    check(title and (FSI + "Caf\u00e9" + PDI) in title.group(1), f"the title does not isolate the name: {title and title.group(1)!r}")
    check(og and (FSI + "Caf\u00e9" + PDI) in og.group(1), f"og:title does not isolate the name: {og and og.group(1)!r}")
    status, _, feed, _ = request(srv.port, "GET", "/ranking/feed.atom?kind=typed")
    if status != 200:
        status, _, feed, _ = request(srv.port, "GET", "/ranking/feed.atom")
    check(status == 200 and (FSI + "Caf\u00e9" + PDI).encode() in feed, "the feed's titles do not isolate the name")
    for i, dots in enumerate((".", "..")):
        status, _, body, _ = post_score(srv.port, dots, 7, pass_of(7), f"10.90.3.{i + 1}")
        check(status == 201, f"the name {dots!r} answered {status}")
        if status != 201:
            continue
        _, _, page, _ = request(srv.port, "GET", f"/ranking/games/{json.loads(body)['id']}")
        links = [link.replace("&amp;", "&") for link in re.findall(r'href="([^"]*/players[^"]*)"', page.decode())]
        player = [link for link in links if "prefix=" not in link]
        check(player and not any(re.search(r"/players/(\.|%2[eE]){1,2}(\?|$)", link) for link in player),
              f"the player link of {dots!r} is a dot segment: {player!r}")
        if player:
            status, _, ppage, _ = request(srv.port, "GET", player[0])
            check(status == 200 and b"<table" in ppage, f"the player link {player[0]!r} of {dots!r} answered {status}")
    srv.stop()


def case_links_lie(folder):
    """A forged cursor cannot move a day's places, and ?added= claims nothing
    for an entry the visitor did not enter."""
    srv = Server(folder)
    passes = {1000 - i: pass_of(1000 - i) for i in range(105)}
    for i in range(105):
        status, _, _, _ = post_score(srv.port, f"day-{i:03}", 1000 - i, passes[1000 - i], f"10.91.{i // 25}.{i + 1}")
        check(status == 201, f"entry {i} answered {status}")
    status, _, body, _ = request(srv.port, "GET", "/ranking/?period=day&kind=typed&format=json")
    if status == 400:
        status, _, body, _ = request(srv.port, "GET", "/ranking/?period=day&format=json")
    check(status == 200, f"the day's board answered {status}")
    first = json.loads(body)
    nxt = first.get("next") if status == 200 else None
    check(bool(nxt), f"no cursor to the next page: {first!r}"[:200])
    if nxt:
        parts = nxt.split(".")
        parts[-1] = "1001"
        for query in (nxt, ".".join(parts)):
            status, _, body, _ = request(srv.port, "GET", f"/ranking/?period=day&kind=typed&after={query}&format=json")
            if status == 400:
                status, _, body, _ = request(srv.port, "GET", f"/ranking/?period=day&after={query}&format=json")
            check(status == 200, f"the page after {query} answered {status}")
            if status == 200:
                rows = json.loads(body)["entries"]
                check(rows and rows[0]["place"] == 101,
                      f"the page after {query} starts at place {rows and rows[0]['place']}, not 101")
    # Somebody else's entry by its id, as the old links gave it: no words.
    _, _, page, _ = request(srv.port, "GET", "/ranking/?added=1", headers={"Accept-Language": "ja"})
    check("登録しました".encode() not in page, "?added=1 says the visitor entered somebody else's entry")
    # The visitor's own, through the form's answer.
    body = urllib.parse.urlencode({"name": "mine", "score": "4", "pass": pass_of(4)})
    status, headers, _, _ = request(srv.port, "POST", "/ranking/score", body=body,
                                    headers={"Content-Type": "application/x-www-form-urlencoded",
                                             "Accept-Language": "ja", **forwarded("10.91.9.1")})
    location = headers.get("location", "")
    check(status == 303 and "added=" in location, f"the form answered {status} {location!r}")
    if "added=" in location:
        _, _, page, _ = request(srv.port, "GET", location.split("#")[0], headers={"Accept-Language": "ja"})
        check("登録しました".encode() in page, "the visitor's own entry is not announced")
        token = urllib.parse.parse_qs(urllib.parse.urlsplit(location).query)["added"][0]
        forged = token.split(".", 1)
        forged[0] = "1"
        _, _, page, _ = request(srv.port, "GET", "/ranking/?added=" + ".".join(forged), headers={"Accept-Language": "ja"})
        check("登録しました".encode() not in page, "a token moved to another entry is still announced")
    srv.stop()


def case_no_amplification(folder):
    """Links carry only the page's own parameters, and a refused name is not
    given back past its bound."""
    srv = Server(folder)
    _, _, plain, _ = request(srv.port, "GET", "/ranking/")
    junk = "&".join(f"x{i}={'y' * 30}" for i in range(200))
    status, _, page, _ = request(srv.port, "GET", "/ranking/?" + junk)
    check(status in (200, 400) and len(page) < len(plain) + 2048,
          f"a request with {len(junk)} bytes of strange parameters answered {status} with {len(page)} bytes "
          f"(the plain page: {len(plain)})")
    figure("a 7.6 KB query's answer", f"{len(page)} bytes (the plain page {len(plain)})")
    body = urllib.parse.urlencode({"name": "n" * (1 << 20), "score": "4", "pass": "1"})
    status, _, page, _ = request(srv.port, "POST", "/ranking/score", body=body,
                                 headers={"Content-Type": "application/x-www-form-urlencoded", **forwarded("10.92.0.1")})
    check(len(page) < len(plain) + 4096, f"a refused 1 MiB name answered {status} with {len(page)} bytes")
    figure("a refused 1 MiB name's answer", f"{status}, {len(page)} bytes")
    srv.stop()


def case_protocol(folder):
    """Repeated Accept-Language headers are one list; duplicate JSON keys are
    refused as repeated form fields are; a 304 has no Content-Length."""
    srv = Server(folder)
    status, _, page = raw_get(srv.port, "/ranking/", [("Accept-Language", "fr"), ("Accept-Language", "en")])
    check(status == 200 and b'<html lang="en"' in page, f"two Accept-Language headers: {status} {page[:80]!r}")
    body = json.dumps({"name": "a", "score": "4", "pass": pass_of(4)})[:-1] + ', "name": "b"}'
    status, _, answer, _ = request(srv.port, "POST", "/ranking/api/scores", body=body,
                                   headers={"Content-Type": "application/json", **forwarded("10.93.0.1")})
    check(status == 400, f"a JSON object with a repeated key answered {status} {answer[:80]!r}")
    status, headers, _, _ = request(srv.port, "GET", "/ranking/")
    tag = headers.get("etag", "")
    status, headers, body, _ = request(srv.port, "GET", "/ranking/", headers={"If-None-Match": tag})
    check(status == 304 and "content-length" not in headers and body == b"",
          f"If-None-Match answered {status} with Content-Length {headers.get('content-length')!r}")
    srv.stop()


def case_many_clients(folder):
    """A crowd of distinct clients (one IPv6 /48's /64s) asking for pages
    grows the page-view limit by nothing, and a visitor is still served."""
    srv = Server(folder)
    count = 30000
    statuses = {}
    lock = threading.Lock()

    def crowd(part):
        conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=10)
        mine = {}
        for i in range(part, count, 6):
            try:
                conn.request("GET", "/ranking/api/top?limit=1",
                             headers=forwarded(f"2001:db8:77:{i:x}::1"))
                r = conn.getresponse()
                r.read()
                mine[r.status] = mine.get(r.status, 0) + 1
                if r.getheader("connection", "").lower() == "close":
                    conn.close()
                    conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=10)
            except (OSError, http.client.HTTPException):
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=10)
                mine[0] = mine.get(0, 0) + 1
        conn.close()
        with lock:
            for k, v in mine.items():
                statuses[k] = statuses.get(k, 0) + v

    started = time.monotonic()
    threads = [threading.Thread(target=crowd, args=(p,), daemon=True) for p in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(120)
    took = time.monotonic() - started
    check(statuses.get(200, 0) == count, f"the crowd's answers: {statuses}")
    status, _, _, _ = request(srv.port, "GET", "/ranking/", headers=forwarded("198.51.100.9"))
    check(status == 200, f"a visitor after the crowd answered {status}")
    peak = srv.peak_kib()
    figure("distinct clients", f"{count} in {took:.1f} s, peak {peak} KiB")
    check(SANITIZED or (peak is not None and peak <= MEMORY_LIMIT_KIB), f"peak memory {peak} KiB")
    srv.stop()


def case_heavy_records(folder):
    """A padded record of 427,000 frames that restarts every 400, and its
    broken twin, each sent 20 times at once, and a long game on the board
    read 32 times at once: refused or answered, the page within a second,
    the server within 64 MiB."""
    if not PADDED or not os.access(PADDED, os.X_OK):
        raise Skip("records_read_bench is not built")
    os.makedirs(folder, exist_ok=True)
    padded_path = os.path.join(folder, "padded.pmr")
    subprocess.run([PADDED, "--write", padded_path], check=True, stdout=subprocess.DEVNULL, timeout=120)
    with open(padded_path, "rb") as f:
        padded = f.read()
    twin = bytearray(padded)
    twin[-20] ^= 0x40  # its last block, and with it the last check values
    long_game = make_record(7700, 17000)
    srv = Server(folder)
    statuses = []
    lock = threading.Lock()

    def send(i, record):
        status = post_record(srv.port, bytes(record), f"heavy-{i}", f"10.95.{i // 200}.{i % 200 + 1}")[0]
        with lock:
            statuses.append(status)

    with Prober(srv) as prober:
        threads = [threading.Thread(target=send, args=(i, padded if i % 2 else twin), daemon=True) for i in range(40)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        status, _, body, _ = post_record(srv.port, long_game, "long", "10.95.9.1", timeout=120)
        check(status == 201, f"the long game answered {status} {body[:80]!r}")
        entry = json.loads(body)["id"] if status == 201 else 0
        reads = []

        def read(_):
            got = request(srv.port, "GET", f"/ranking/games/{entry}.unpacked",
                          headers={"Accept-Encoding": "gzip"}, timeout=60)
            with lock:
                reads.append(got[0])

        threads = [threading.Thread(target=read, args=(i,), daemon=True) for i in range(32)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
    prober.check()
    check(sorted(set(statuses)) == [422], f"the padded records and their twins answered {sorted(set(statuses))}")
    check(reads.count(200) == 32, f"32 readers of the long game's unpacked form got {reads}")
    peak = srv.peak_kib()
    figure("padded records", f"{len(statuses)} sent, peak {peak} KiB")
    check(SANITIZED or (peak is not None and peak <= MEMORY_LIMIT_KIB), f"peak memory {peak} KiB")
    srv.stop()


def case_copied_game(folder):
    """A game on the board sent again: as it is, 409 before any re-run; its
    path played again a pixel or two off, 409 naming the entry it copies."""
    srv = Server(folder)
    original = make_record(7600, 3000)
    status, _, body, _ = post_record(srv.port, original, "first", "10.96.0.1")
    check(status == 201, f"the original answered {status} {body[:80]!r}")
    entry = json.loads(body)["id"] if status == 201 else 0
    status, _, body, _ = post_record(srv.port, original, "again", "10.96.0.2")
    check(status == 409, f"the same bytes again answered {status} {body[:80]!r}")
    for jitter in (1, 2):
        status, _, body, _ = post_record(srv.port, make_record(7600, 3000, jitter), f"copy-{jitter}", f"10.96.1.{jitter}")
        check(status == 409 and f"entry {entry}".encode() in body,
              f"a copy {jitter} px off answered {status} {body[:120]!r}")
    status, _, body, _ = post_record(srv.port, make_record(7601, 3000), "other", "10.96.2.1")
    check(status == 201, f"another game answered {status} {body[:80]!r}")
    srv.stop()


CASES = [case_chunked_giant, case_million_headers, case_json_keys, case_slowloris, case_proof_crowd,
         case_sigterm, case_repacked, case_form_typed_record, case_port_taken, case_pipelining,
         case_read_only, case_ipv6, case_limit_shared, case_same_record_twice,
         case_kill_one_of_two, case_names_lie, case_links_lie, case_no_amplification, case_protocol,
         case_many_clients, case_heavy_records, case_copied_game]


def main():
    global current_case
    timer = threading.Timer(RUN_LIMIT_S, watchdog)
    timer.daemon = True
    timer.start()
    os.makedirs(SCRATCH, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=SCRATCH)
    names = [c.__name__[len("case_"):] for c in CASES]
    unknown = set(ONLY) - set(names)
    if unknown:
        print(f"no such case: {sorted(unknown)}; the cases are {names}", file=sys.stderr)
        return 2
    skipped = []
    for case, name in zip(CASES, names):
        if ONLY and name not in ONLY:
            continue
        current_case = name
        print(f"{name}: {case.__doc__.splitlines()[0]}", flush=True)
        started = time.monotonic()
        try:
            case(os.path.join(run_dir, name))
        except Skip as e:
            skipped.append(name)
            print(f"  skipped: {e}", flush=True)
        except Exception:
            check(False, traceback.format_exc())
        for s in list(servers):  # a case that failed half-way
            s.stop(signal.SIGKILL, quiet=True)
        print(f"  ({time.monotonic() - started:.1f} s)", flush=True)
    current_case = "-"
    print("\nfigures:")
    for case, what, value in figures:
        print(f"  {case:20} {what}: {value}")
    if failures:
        print(f"\n{len(failures)} failures; the servers' standard error is kept under {run_dir}")
        return 1
    shutil.rmtree(run_dir, ignore_errors=True)
    ran = [n for n in names if (not ONLY or n in ONLY) and n not in skipped]
    if not ran:
        return 77
    print(f"\nall passed{'; skipped: ' + ', '.join(skipped) if skipped else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
