#!/usr/bin/python3
"""The ranking's pages over HTTP, without a browser.

pages_test.py SERVER PASS MAKE_RECORD

Starts potamop-ranking on a free loopback port (SQLite in a scratch folder),
fills its board through the API (typed scores and one proven record), and
checks: every page in Japanese and in English, chosen by ?lang= or by
Accept-Language and switched by a link that keeps the other parameters;
times in Japan time with their UTC instant; the Atom feeds and the JSON
forms; ETag and 304; the weight of a board of 100 long names; and odd
parameters and headers answered 400 or 404, never 500.
"""
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta, timezone
from html.parser import HTMLParser

SERVER, PASS, MAKE_RECORD = sys.argv[1:4]
ATOM = "{http://www.w3.org/2005/Atom}"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


class Server:
    def __init__(self, scratch):
        self.process = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:ranking.db"],
                                        cwd=scratch, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.port = int(line.rsplit("127.0.0.1:", 1)[1].split("/", 1)[0])
        self.sent = 0

    def get(self, path, headers=None, method="GET", body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            res = conn.getresponse()
            return res.status, {k.lower(): v for k, v in res.getheaders()}, res.read()
        finally:
            conn.close()

    def post(self, path, body, headers):
        # Each submission as from a client of its own behind the proxy, so
        # that filling the board meets no per-client limit.
        self.sent += 1
        headers = dict(headers, **{"X-Forwarded-For": "192.0.2.%d" % (self.sent % 250 + 1)})
        return self.get(path, headers, "POST", body)

    def type_score(self, name, score):
        code = subprocess.run([PASS, str(score)], capture_output=True, text=True, check=True).stdout.strip()
        status, _, body = self.post("/ranking/api/scores",
                                    json.dumps({"name": name, "score": score, "pass": int(code)}),
                                    {"Content-Type": "application/json"})
        check(status == 201, "typed score %r %d: %d %r" % (name, score, status, body))
        return json.loads(body)["id"]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)


class Links(HTMLParser):
    """The page's <html lang>, its links and <link rel=alternate>s."""

    def __init__(self):
        super().__init__()
        self.lang = None
        self.anchors = []  # (href, attributes)
        self.alternates = {}  # type -> href

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html":
            self.lang = a.get("lang")
        elif tag == "a" and "href" in a:
            self.anchors.append((a["href"], a))
        elif tag == "link" and a.get("rel") == "alternate":
            self.alternates.setdefault(a.get("type"), a.get("href"))


def parse(body):
    links = Links()
    links.feed(body.decode("utf-8"))
    return links


def check_languages(srv, pages):
    """Each page in the language asked for, with the switch to the other."""
    words = {"ja": "ランキングへ戻る", "en": "Back to the ranking"}
    board_words = {"ja": "順位", "en": "Place"}
    cases = [
        # (query, Accept-Language, language)
        ("", None, "ja"),
        ("lang=en", None, "en"),
        ("lang=ja", "en", "ja"),
        ("", "en-US,en;q=0.9", "en"),
        ("", "fr, en;q=0.5, ja;q=0.8", "ja"),
        ("", "ja;q=0, en", "en"),
        ("", "EN-gb;q=0.7, de", "en"),
        ("", "en;q=2, ja;q=0.1", "ja"),  # a q-value out of range counts for nothing
        ("", "en;q=0.5;x=1, fr", "ja"),
        ("", "x" * 1100 + ", en", "ja"),  # over a KiB: not read at all
        ("", ",".join(["fr"] * 30) + ", en", "ja"),  # more than 30 items
        ("", "*, en;q=0.1", "ja"),
        ("", "fr, *;q=0.1, en;q=0.2", "en"),
    ]
    for path, word in pages:
        for query, accept, lang in cases:
            url = path + ("&" if "?" in path else "?") + query if query else path
            status, headers, body = srv.get(url, {"Accept-Language": accept} if accept else {})
            what = "%s ?%s Accept-Language %r" % (path, query, (accept or "")[:40])
            check(status in (200, 404), "%s: status %d" % (what, status))
            links = parse(body)
            check(links.lang == lang, "%s: <html lang=%r>, not %r" % (what, links.lang, lang))
            want = (board_words if word == "board" else words)[lang]
            check(want in body.decode("utf-8"), "%s: no %r" % (what, want))
            check("Accept-Language" in headers.get("vary", ""), "%s: Vary %r" % (what, headers.get("vary")))
            other = "en" if lang == "ja" else "ja"
            switch = [href for href, a in links.anchors if a.get("hreflang") == other]
            check(len(switch) == 1 and "lang=" + other in switch[0], "%s: the switch %r" % (what, switch))


def check_switch_keeps_query(srv, entry_id):
    status, _, body = srv.get("/ranking/?added=%d&lang=en" % entry_id)
    switch = [href for href, a in parse(body).anchors if a.get("hreflang") == "ja"]
    check(status == 200 and switch == ["/ranking/?added=%d&lang=ja" % entry_id],
          "the switch keeps the other parameters: %r" % switch)
    status, _, body = srv.get(switch[0] if switch else "/ranking/?lang=ja")
    check("登録しました" in body.decode("utf-8"), "the switched page says the same in Japanese")


def check_times(srv, entry_id):
    """Japan time shown, the UTC instant in datetime, on the board and the entry's page."""
    for path in ("/ranking/", "/ranking/games/%d" % entry_id):
        _, _, body = srv.get(path)
        times = re.findall(r'<time datetime="([^"]+)">([^<]+)</time>', body.decode("utf-8"))
        check(bool(times), "%s: no <time>" % path)
        for instant, shown in times:
            utc = datetime.strptime(instant, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc)
            want = (utc + timedelta(hours=9)).strftime("%Y-%m-%d %H:%M JST")
            check(shown == want, "%s: %r shown for %s, not %r" % (path, shown, instant, want))


def check_alternates_and_feeds(srv, proven_id):
    """The board announces its JSON and its feeds; the feeds are Atom."""
    _, _, body = srv.get("/ranking/?lang=en")
    links = parse(body)
    json_href = links.alternates.get("application/json")
    feed_href = links.alternates.get("application/atom+xml")
    check(json_href is not None and feed_href is not None, "alternates: %r" % links.alternates)
    if json_href:
        status, headers, body = srv.get(json_href)
        entries = json.loads(body).get("entries", []) if status == 200 else []
        check(status == 200 and headers["content-type"].startswith("application/json") and len(entries) > 0,
              "the board's JSON: %d %r" % (status, body[:80]))
    status, headers, body = srv.get("/ranking/games/%d?format=json" % proven_id)
    entry = json.loads(body) if status == 200 else {}
    check(entry.get("id") == proven_id and entry.get("verified") is True and len(entry.get("digest", "")) > 0,
          "the entry's JSON: %r" % entry)
    for query, proven_only in (("", False), ("?proven=1", True), ("?proven=1&lang=en", True)):
        status, headers, body = srv.get("/ranking/feed.atom" + query)
        check(status == 200 and headers.get("content-type", "").startswith("application/atom+xml"),
              "feed%s: %d %r" % (query, status, headers.get("content-type")))
        root = ET.fromstring(body)
        check(root.tag == ATOM + "feed", "feed%s: root %r" % (query, root.tag))
        for name in ("id", "title", "updated", "author"):
            check(root.find(ATOM + name) is not None, "feed%s: no <%s>" % (query, name))
        check(root.find(ATOM + "link[@rel='self']") is not None, "feed%s: no self link" % query)
        entries = root.findall(ATOM + "entry")
        check(len(entries) > 0, "feed%s: no entries" % query)
        for e in entries:
            for name in ("id", "title", "updated"):
                check(e.find(ATOM + name) is not None and e.find(ATOM + name).text,
                      "feed%s: an entry without <%s>" % (query, name))
            link = e.find(ATOM + "link")
            check(link is not None and "/games/" in link.get("href", ""), "feed%s: an entry's link" % query)
        ids = [e.find(ATOM + "id").text for e in entries]
        check(len(set(ids)) == len(ids), "feed%s: ids repeat" % query)
        updated = [e.find(ATOM + "updated").text for e in entries]
        check(updated == sorted(updated, reverse=True), "feed%s: not newest first" % query)
        proven_ids = [i for i in ids if i.endswith("/games/%d" % proven_id)]
        check(len(proven_ids) == 1, "feed%s: the proven entry" % query)
        if proven_only:
            check(len(entries) == 1, "feed%s: only the proven entry, not %d" % (query, len(entries)))


def check_etag(srv):
    for path in ("/ranking/", "/ranking/?lang=en", "/ranking/?format=json", "/ranking/feed.atom"):
        status, headers, body = srv.get(path)
        tag = headers.get("etag")
        check(status == 200 and tag and tag.startswith('"'), "%s: ETag %r" % (path, tag))
        if not tag:
            continue
        for match, want in ((tag, 304), ('"other", ' + tag, 304), ("W/" + tag, 304), ('"other"', 200)):
            status, headers, body = srv.get(path, {"If-None-Match": match})
            check(status == want and (want == 200 or body == b""),
                  "%s If-None-Match %r: %d, not %d" % (path, match, status, want))
    _, ja, _ = srv.get("/ranking/")
    _, en, _ = srv.get("/ranking/", {"Accept-Language": "en"})
    check(ja.get("etag") != en.get("etag"), "the two languages share a tag")


def check_hostile(srv, entry_id):
    cases = [
        ("/ranking/?lang=fr", {}, 400),
        ("/ranking/?lang=en&lang=ja", {}, 400),
        ("/ranking/?lang=%00", {}, 400),
        ("/ranking/?format=xml", {}, 400),
        ("/ranking/games/%d?lang=zz" % entry_id, {}, 400),
        ("/ranking/games/%d?format=%%FF" % entry_id, {}, 400),
        ("/ranking/feed.atom?proven=yes", {}, 400),
        ("/ranking/feed.atom?lang=" + "e" * 2000, {}, 400),
        ("/ranking/", {"Accept-Language": "ja;q=" + "0" * 3000}, 200),
        ("/ranking/", {"Accept-Language": ";;;,,,;q=,q,=," * 20}, 200),
        ("/ranking/", {"Accept-Language": "\u00e9n".encode("utf-8").decode("latin-1")}, 200),
        ("/ranking/games/%d" % (entry_id + 100000), {"Accept-Language": "en"}, 404),
        ("/ranking/games/0x1", {}, 404),
    ]
    for path, headers, want in cases:
        status, _, body = srv.get(path, headers)
        check(status == want, "%s %r: %d, not %d" % (path[:60], list(headers.values())[:1], status, want))


def check_weight(srv):
    """A board of 100 rows of long names stays under 30 KB."""
    for i in range(100):
        srv.type_score("ポタモップの名人ナンバー%02dさんです" % i, 900000 + i)
    _, _, body = srv.get("/ranking/")
    rows = body.count(b"<tr")
    check(rows >= 101, "the board shows %d rows" % rows)
    print("a board of 100 long names: %d bytes" % len(body))
    check(len(body) <= 30000, "a board of 100 long names weighs %d bytes" % len(body))


def main():
    scratch = tempfile.mkdtemp(prefix="potamop-pages-")
    srv = None
    try:
        srv = Server(scratch)
        typed = srv.type_score("<b>太郎</b>", 1234)
        srv.type_score("Hanako", 777)
        record = os.path.join(scratch, "game.pmr")
        subprocess.run([MAKE_RECORD, "4321", "1200", record], check=True, stdout=subprocess.DEVNULL, timeout=120)
        with open(record, "rb") as f:
            status, _, body = srv.post("/ranking/api/records?name=%E8%A8%BC%E6%98%8E", f.read(), {})
        check(status == 201, "the record: %d %r" % (status, body))
        proven = json.loads(body)["id"] if status == 201 else typed

        check_languages(srv, [("/ranking/", "board"), ("/ranking/games/%d" % typed, "entry"),
                              ("/ranking/games/%d" % proven, "entry"), ("/ranking/games/99999", "entry")])
        check_switch_keeps_query(srv, typed)
        check_times(srv, proven)
        check_alternates_and_feeds(srv, proven)
        check_etag(srv)
        check_hostile(srv, typed)
        check_weight(srv)
        status, _, _ = srv.get("/healthz")
        check(status == 200, "the server is still up")
    finally:
        if srv is not None:
            srv.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all page checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    started = time.monotonic()
    code = main()
    print("%.1f s" % (time.monotonic() - started))
    sys.exit(code)
