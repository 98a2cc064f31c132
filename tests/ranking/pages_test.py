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
import html
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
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
    def __init__(self, scratch, now=None):
        env = dict(os.environ)
        if now:
            env["POTAMOP_RANKING_TEST_NOW"] = now
        self.process = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:ranking.db"],
                                        cwd=scratch, stdout=subprocess.PIPE, text=True, env=env)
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
    # The visitor's own entry, announced by the token of the form's answer.
    code = subprocess.run([PASS, "77"], capture_output=True, text=True, check=True).stdout.strip()
    status, headers, _ = srv.post("/ranking/score", "name=switch&score=77&pass=%s&lang=en" % code,
                                  {"Content-Type": "application/x-www-form-urlencoded"})
    location = headers.get("location", "").split("#")[0]
    check(status == 303 and "added=" in location and location.endswith("&lang=en"),
          "the form's answer: %d %r" % (status, location))
    status, _, body = srv.get(location)
    switch = [href for href, a in parse(body).anchors if a.get("hreflang") == "ja"]
    check(status == 200 and switch == [location[:-len("en")] + "ja"],
          "the switch keeps the other parameters: %r" % switch)
    status, _, body = srv.get(switch[0] if switch else "/ranking/?lang=ja")
    check("登録しました" in body.decode("utf-8"), "the switched page says the same in Japanese")
    status, _, body = srv.get("/ranking/?added=%d&lang=ja" % entry_id)
    check("登録しました" not in body.decode("utf-8"), "a bare id announces an entry the visitor did not enter")


def check_forms(srv):
    """The page's forms answer in the page's language."""
    code = subprocess.run([PASS, "55"], capture_output=True, text=True, check=True).stdout.strip()
    form = {"Content-Type": "application/x-www-form-urlencoded"}
    cases = [("name=A&score=55&pass=1&lang=en", 422, "Pass is not the check number"),
             ("name=A&score=55&pass=1&lang=ja", 422, "Pass が Score と合いません"),
             ("name=A&score=55&pass=1", 422, "Pass が Score と合いません"),
             ("name=&score=55&pass=1&lang=en", 400, "Name must be 1 to 20 characters")]
    for body, status_wanted, words in cases:
        status, _, page = srv.post("/ranking/score", body, form)
        check(status == status_wanted and words in page.decode("utf-8"), "form %s: %d" % (body, status))
    status, headers, _ = srv.post("/ranking/score", "name=Eng&score=55&pass=%s&lang=en" % code, form)
    location = headers.get("location", "")
    check(status == 303 and "lang=en" in location, "a form's entry: %d %r" % (status, location))
    _, _, page = srv.get(location.split("#")[0])
    check(b"It stands at place" in page, "the entry's message in English")
    boundary = "b0undary"
    body = ("--%s\r\nContent-Disposition: form-data; name=\"lang\"\r\n\r\nen\r\n"
            "--%s\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nX\r\n--%s--\r\n"
            % (boundary, boundary, boundary))
    status, _, page = srv.post("/ranking/record", body,
                               {"Content-Type": "multipart/form-data; boundary=" + boundary})
    check(status == 400 and b"No record was sent" in page, "the record form in English: %d" % status)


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
    # Proven entries by default and by ?proven=1 as before; typed scores by ?kind=typed.
    for query, proven_only in (("", True), ("?proven=1", True), ("?proven=1&lang=en", True), ("?kind=typed", False)):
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
        check(len(proven_ids) == (1 if proven_only else 0), "feed%s: the proven entry" % query)
        if proven_only:
            check(len(entries) == 1, "feed%s: only the proven entry, not %d" % (query, len(entries)))


def check_etag(srv):
    for path in ("/ranking/", "/ranking/?lang=en", "/ranking/?format=json", "/ranking/feed.atom", "/ranking/?kind=typed",
                 "/ranking/moderation"):
        status, headers, body = srv.get(path)
        tag = headers.get("etag")
        check(status == 200 and tag and tag.startswith('"'), "%s: ETag %r" % (path, tag))
        if not tag:
            continue
        for match, want in ((tag, 304), ('"other", ' + tag, 304), ("W/" + tag, 304), ('"other"', 200)):
            status, headers, body = srv.get(path, {"If-None-Match": match})
            check(status == want and (want == 200 or body == b""),
                  "%s If-None-Match %r: %d, not %d" % (path, match, status, want))
            check(want == 200 or "content-length" not in headers,
                  "%s: a 304 with Content-Length %r" % (path, headers.get("content-length")))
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
        ("/ranking/?kind=all", {}, 400),
        ("/ranking/?kind=typed&kind=proven", {}, 400),
        ("/ranking/feed.atom?kind=typed&proven=1", {}, 400),
        ("/ranking/moderation?after=nope", {}, 400),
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
    """A board of 100 rows of long names stays under 30 KB, were they all
    proven: typed here, each row is weighed as it would be with the proven
    row's class and mark."""
    for i in range(100):
        srv.type_score("ポタモップの名人ナンバー%02dさんです" % i, 900000 + i)
    _, _, body = srv.get("/ranking/?kind=typed")
    rows = body.count(b"<tr")
    check(rows >= 101, "the board shows %d rows" % rows)
    proven = len(body) + 100 * (len(' class="proven"') + len("証明済".encode()) - len("申告".encode()))
    print("a board of 100 long names: %d bytes typed, %d proven" % (len(body), proven))
    check(proven <= 30000, "a board of 100 long names weighs %d bytes" % proven)


def rows_of(body):
    """The board's rows: (place, entry id, name, score)."""
    return [(int(p), int(i), html.unescape(n), int(sc)) for p, i, n, sc in re.findall(
        r'<tr[^>]*><td>(\d+)</td><th scope="row"><a href="/ranking/games/(\d+)">([^<]*)</a></th>'
        r'<td>(\d+)</td>', body.decode("utf-8"))]


def check_paging(srv):
    """100 rows a page; the next page's link carries its cursor and goes on
    from the last place shown; a cursor not made here is refused."""
    status, _, body = srv.get("/ranking/?lang=en&kind=typed")
    first = rows_of(body)
    nexts = [href for href, a in parse(body).anchors if a.get("rel") == "next"]
    check(status == 200 and len(first) == 100 and len(nexts) == 1, "page 1: %d rows, next %r" % (len(first), nexts))
    if not nexts:
        return
    check(re.fullmatch(r"/ranking/\?lang=en&kind=typed&period=all&after=[^&]+", html.unescape(nexts[0])) is not None,
          "the next page's link: %r" % nexts[0])
    status, _, body = srv.get(html.unescape(nexts[0]))
    second = rows_of(body)
    check(status == 200 and len(second) > 0 and second[0][0] == 101, "page 2 begins at 101: %r" % second[:1])
    check(not {r[1] for r in first} & {r[1] for r in second}, "an entry on both pages")
    check([r[3] for r in first + second] == sorted([r[3] for r in first + second], reverse=True),
          "the pages are not in score order")
    cursor = html.unescape(nexts[0]).rsplit("after=", 1)[1]
    for query in ("after=", "after=%s&after=%s" % (cursor, cursor), "after=" + cursor[:-1] + "!",
                  "after=" + "A" * 3000, "after=%FF%FE", "period=month", "period=", "period=day&period=all"):
        status, _, body = srv.get("/ranking/?" + query)
        check(status == 400, "?%s: %d, not 400" % (query[:40], status))


def check_periods(scratch):
    """Entries of last week, of yesterday and of today (Japan time) on the
    boards of the day, the week and all time, on the page and the API."""
    folder = os.path.join(scratch, "periods")
    os.makedirs(folder)
    # Sunday 23:00 JST, Wednesday 23:00 JST, then Thursday 10:00 JST.
    for now, name, score in (("2026-12-13T14:00:00Z", "last-week", 300), ("2026-12-16T14:00:00Z", "yesterday", 200),
                             ("2026-12-17T01:00:00Z", "today", 100)):
        srv = Server(folder, now)
        try:
            srv.type_score(name, score)
            if name != "today":
                continue
            cases = [("day", ["today"]), ("week", ["yesterday", "today"]),
                     ("all", ["last-week", "yesterday", "today"])]
            for period, names in cases:
                status, _, body = srv.get("/ranking/api/top?limit=100&kind=typed&period=" + period)
                got = [e["name"] for e in json.loads(body)["entries"]] if status == 200 else status
                check(got == names, "/api/top?period=%s: %r, not %r" % (period, got, names))
                status, _, body = srv.get("/ranking/api/top?limit=100&period=" + period)
                got = [e["name"] for e in json.loads(body)["entries"]] if status == 200 else status
                check(got == [], "/api/top?period=%s without a kind: %r, not proven entries alone" % (period, got))
                status, _, body = srv.get("/ranking/?lang=en&kind=typed&period=" + period)
                got = [r[2] for r in rows_of(body)]
                check(got == names, "the %s board: %r, not %r" % (period, got, names))
                tabs = re.search(r'<nav class="tabs" aria-label="Period">(.*?)</nav>', body.decode("utf-8"))
                current = re.findall(r'<a href="([^"]*)" aria-current="page">', tabs.group(1) if tabs else "")
                check(len(current) == 1 and "period=" + period in current[0], "the %s tab: %r" % (period, current))
                kinds = re.search(r'<nav class="tabs" aria-label="Kind">(.*?)</nav>', body.decode("utf-8"))
                current = re.findall(r'<a href="([^"]*)" aria-current="page">', kinds.group(1) if kinds else "")
                check(len(current) == 1 and "kind=typed" in current[0], "the typed tab: %r" % current)
                _, _, feed = srv.get("/ranking/feed.atom?kind=typed&period=" + period)
                titles = [e.find(ATOM + "title").text for e in ET.fromstring(feed).findall(ATOM + "entry")]
                check(len(titles) == len(names), "the %s feed: %r" % (period, titles))
            status, _, body = srv.get("/ranking/api/top?period=year")
            check(status == 400, "/api/top?period=year: %d" % status)
        finally:
            srv.stop()


def check_players(srv, proven_id):
    """A name's page: every entry newest first, linked; its sums; the search."""
    name = "ポタモップの名人ナンバー07さんです"
    for i in range(3):
        srv.type_score(name, 100 + i)
    path = "/ranking/players/" + urllib.parse.quote(name)
    for lang, words in (("ja", ("名前はアカウントではありません", "ベストスコア")),
                        ("en", ("Names are not accounts", "Best typed score"))):
        status, _, body = srv.get(path + "?lang=" + lang)
        text = body.decode("utf-8")
        check(status == 200 and all(w in text for w in words), "%s page of %s: %d" % (lang, name, status))
        check(re.search(r"<dd class=\"score\">900007</dd>", text) is not None, "the best score")
        check(re.search(r"<dt>[^<]+</dt><dd>4</dd>\n<dt>[^<]+</dt><dd>0</dd>", text) is not None,
              "the counts: %r" % re.findall(r"<dd>\d+</dd>", text))
        scores = [int(x) for x in re.findall(r'</a></th><td>(\d+)</td>', text)]
        check(scores == [102, 101, 100, 900007], "newest first: %r" % scores)
        links = re.findall(r'<a href="/ranking/games/(\d+)\?lang=' + lang, text)
        check(len(links) == 4, "each entry links to its page: %r" % links)
    status, _, body = srv.get(path + "?format=json")
    j = json.loads(body) if status == 200 else {}
    check(j.get("entries") == 4 and j.get("best") == 900007 and j.get("best_typed") == 900007 and
          j.get("best_proven") is None and len(j.get("page", [])) == 4, "its JSON: %r" % j)
    # The entry's page leads to its name's page.
    _, _, body = srv.get("/ranking/games/%d" % proven_id)
    check('href="/ranking/players/%E8%A8%BC%E6%98%8E?lang=ja"' in body.decode("utf-8"), "entry -> player link")
    status, _, body = srv.get("/ranking/players?prefix=" + urllib.parse.quote("ポタモップの名人ナンバー0"))
    names = [html.unescape(n) for n in re.findall(r"<bdi>([^<]*)</bdi></a></li>", body.decode("utf-8"))]
    check(status == 200 and len(names) == 10 and name in names, "the search: %d %r" % (status, names[:3]))
    status, _, body = srv.get("/ranking/players?prefix=zzz&lang=en")
    check(status == 200 and b"No name starts with that" in body, "a search that finds nothing")
    for bad, want in (("/ranking/players/", 404), ("/ranking/players/%00x", 404), ("/ranking/players/%FF", 404),
                      ("/ranking/players/%E3%81", 404), ("/ranking/players/%", 200), ("/ranking/players/a%2Fb", 200),
                      ("/ranking/players/" + "a" * 21, 404), ("/ranking/players/" + "%E3%81%82" * 21, 404),
                      ("/ranking/players/Hanako?after=nope", 400), ("/ranking/players/Hanako?lang=de", 400),
                      ("/ranking/players?prefix=", 400), ("/ranking/players", 400),
                      ("/ranking/players?prefix=" + "a" * 21, 400), ("/ranking/players?prefix=%01", 400)):
        status, _, _ = srv.get(bad)
        check(status == want, "%s: %d, not %d" % (bad[:50], status, want))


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

        check_languages(srv, [("/ranking/", "board"), ("/ranking/?kind=typed", "board"),
                              ("/ranking/moderation", "entry"), ("/ranking/games/%d" % typed, "entry"),
                              ("/ranking/games/%d" % proven, "entry"), ("/ranking/games/99999", "entry"),
                              ("/ranking/players/Hanako", "entry"), ("/ranking/players?prefix=H", "entry")])
        check_switch_keeps_query(srv, typed)
        check_forms(srv)
        check_times(srv, proven)
        check_alternates_and_feeds(srv, proven)
        check_etag(srv)
        check_hostile(srv, typed)
        check_weight(srv)
        check_paging(srv)
        check_players(srv, proven)
        check_periods(scratch)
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
