#!/usr/bin/python3
"""The game viewer of an entry's page, in headless Chromium driven by Selenium.

viewer_test.py SERVER REPLAY MAKE_RECORD EXPERT_GAME ARTIFACT_DIR [--bench]

Starts potamop-ranking on a free loopback port (SQLite in a scratch folder)
and enters three proven games: a short one, one of five minutes and an
expert's. On each entry's page the viewer, the game's own rules in
WebAssembly, must show at chosen frames the picture potamop-replay --shot
makes of the same frame, in every pixel outside the texts' boxes, with each
text inside its box; start each sound at the frame potamop-replay's dump
cues it; and prove the record ("prove it here"). A record whose check
value was edited in the database must be shown to part at that frame. The
page runs under its Content-Security-Policy without a single console error.
The canvases and a screenshot of the page stay in ARTIFACT_DIR.

With --bench it prints the viewer's figures instead: main-thread time per
animation frame at x1, seeking to the end of the five-minute game, the first
frame after the page is opened, and the bytes the viewer loads.

Exit 77 (skip) without Chromium or Selenium.
"""
import base64
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import chromium, console_errors, need_browser  # noqa: E402
from png_read import differ_outside_texts, read_png  # noqa: E402

SERVER, REPLAY, MAKE_RECORD, EXPERT_GAME, ARTIFACTS = map(os.path.abspath, sys.argv[1:6])
BENCH = "--bench" in sys.argv[6:]

need_browser()
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def http(url, data=None, method=None):
    req = urllib.request.Request(url, data=data, method=method)
    try:
        with urllib.request.urlopen(req, timeout=60) as r:
            return r.status, dict(r.headers), r.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


def make_records(scratch):
    """The three games: (name, file)."""
    games = []
    for name, chase in (("short", "0"), ("five-minutes", "17000")):
        path = os.path.join(scratch, name + ".pmr")
        subprocess.run([MAKE_RECORD, "7", chase, path], check=True)
        games.append((name, path))
    folder = os.path.join(scratch, "expert")
    out = subprocess.run([EXPERT_GAME, folder], check=True, capture_output=True, text=True).stdout
    record = [line.split()[1] for line in out.splitlines() if line.startswith("record ")][0]
    games.append(("expert", os.path.join(folder, "replays", record)))
    return games


def record_frames(path):
    """The frame count in a record's header."""
    data = open(path, "rb").read()
    at = 8 + 2
    at += 1 + data[at]
    return struct.unpack_from("<I", data, at)[0]


def zstd_raw_frame(body):
    """One zstd frame holding `body` in raw blocks, with its content size."""
    out = bytearray(b"\x28\xb5\x2f\xfd\xa0") + struct.pack("<I", len(body))
    blocks = [body[i:i + 65536] for i in range(0, len(body), 65536)] or [b""]
    for i, block in enumerate(blocks):
        last = 1 if i == len(blocks) - 1 else 0
        out += struct.pack("<I", last | (len(block) << 3))[:3] + block
    return bytes(out)


def with_check_value(unpacked, frames, check_index):
    """The record file of an unpacked record whose check value
    `check_index` is changed."""
    at = 8 + 2
    at += 1 + unpacked[at]
    at += 4 + 4 + 2 + 5
    at += 1 + unpacked[at]
    body_len = struct.unpack_from("<I", unpacked, at)[0]
    header, body = unpacked[:at], bytearray(unpacked[at + 8:])
    assert len(body) == body_len
    checks = (frames + 59) // 60
    pos = len(body) - 8 * checks + 8 * check_index
    body[pos] ^= 0x01
    packed = zstd_raw_frame(bytes(body))
    return header + struct.pack("<II", body_len, len(packed)) + packed


def start_server(scratch):
    server = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:ranking.db"],
                              cwd=scratch, stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    port = int(line.rsplit("127.0.0.1:", 1)[1].split("/", 1)[0])
    return server, "http://127.0.0.1:%d/ranking" % port


def enter(base, name, path):
    status, _, body = http(base + "/api/records?name=" + name, open(path, "rb").read(), "POST")
    assert status == 201, (status, body)
    return json.loads(body)["id"]


def open_entry(driver, base, entry_id):
    """The entry's page, its viewer's test hooks on (?test)."""
    driver.get("%s/games/%d?lang=ja&test" % (base, entry_id))
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("const v = document.getElementById('viewer');"
                                   "return v && (v.dataset.ready === '1' || v.dataset.proof === 'unreadable');"))


def report(driver):
    driver.execute_script("document.getElementById('viewer').dispatchEvent(new CustomEvent('viewer-report'));")
    return json.loads(driver.execute_script("return document.getElementById('viewer').dataset.report;"))


def show_frame(driver, frame):
    driver.execute_script("const v = document.getElementById('viewer'); delete v.dataset.shown;"
                          "v.dispatchEvent(new CustomEvent('viewer-seek', {detail: {frame: arguments[0]}}));", frame)
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("return document.getElementById('viewer').dataset.shown;") == str(frame))


def canvas_png(driver):
    url = driver.execute_script("return document.querySelector('#viewer canvas').toDataURL('image/png');")
    return read_png(base64.b64decode(url.split(",", 1)[1]))


def compare_frame(name, canvas, shot, texts):
    """The canvas against --shot outside the texts' boxes (widened by the
    few pixels a typeface's widths differ between the two), and each text
    inside its box: the canvas differs from the shot only in the boxes."""
    outside = differ_outside_texts(canvas, shot, texts)
    check(not outside, "%s: %d pixels outside the text boxes differ from --shot, first at %s" %
          (name, len(outside), outside[:3]))
    for t in texts:
        check(0 <= t["x"] and t["x"] + t["width"] <= 320 + 6 and t["height"] > 0,
              "%s: text %r leaves the surface" % (name, t["text"]))


def cue_frames(record, scratch):
    """(frame, sound item) of every sound potamop-replay's dump starts."""
    dump = os.path.join(scratch, "cues.jsonl")
    subprocess.run([REPLAY, record, "--dump", dump], check=True, stdout=subprocess.DEVNULL)
    cues = []
    for line in open(dump):
        f = json.loads(line)
        if f.get("played", 0) > 0:
            cues.append([f["frame"], f["played"] - 1])
    return cues


def test(driver, base, games, ids, scratch):
    status, headers, _ = http("%s/games/%d" % (base, ids["short"]))
    csp = headers.get("Content-Security-Policy", "")
    check(status == 200 and "script-src 'self'" in csp and "'unsafe-inline'" not in csp.split("script-src")[1]
          .split(";")[0], "the entry page's CSP allows no inline script: %r" % csp)

    for name, path in games:
        frames = record_frames(path)
        chosen = sorted({2, 61, frames // 3, frames * 2 // 3, frames - 1, frames})
        shots = {f: os.path.join(scratch, "%s-%d.png" % (name, f)) for f in chosen}
        subprocess.run([REPLAY, path] + [a for f, p in shots.items() for a in ("--shot", "%d:%s" % (f, p))], check=True,
                       stdout=subprocess.DEVNULL)
        open_entry(driver, base, ids[name])
        for f in chosen:
            show_frame(driver, f)
            canvas = canvas_png(driver)
            texts = report(driver)["texts"]
            compare_frame("%s frame %d" % (name, f), canvas, read_png(shots[f]), texts)
            url = driver.execute_script("return document.querySelector('#viewer canvas').toDataURL('image/png');")
            open(os.path.join(ARTIFACTS, "viewer-%s-%d.png" % (name, f)), "wb").write(
                base64.b64decode(url.split(",", 1)[1]))
            if name == "expert" and f == frames * 2 // 3:
                driver.save_screenshot(os.path.join(ARTIFACTS, "viewer-page.png"))

        # Proving it here: the whole record again at full speed.
        driver.find_element(By.CSS_SELECTOR, ".viewer-prove").click()
        WebDriverWait(driver, 60).until(
            lambda d: d.execute_script("return document.getElementById('viewer').dataset.proof;") in
            ("proven", "differs"))
        status_text = driver.find_element(By.CSS_SELECTOR, ".viewer-status").text
        check(status_text == "このブラウザでも証明済", "%s: proving here shows %r" % (name, status_text))
        errors = console_errors(driver)
        check(not errors, "%s: console errors: %s" % (name, errors))

    # The keys: Space pauses, the arrows step a frame, Home and End.
    open_entry(driver, base, ids["short"])
    screen = driver.find_element(By.CSS_SELECTOR, "#viewer canvas")
    screen.send_keys(" ")
    paused = report(driver)["frame"]
    steps = [(Keys.ARROW_RIGHT, paused + 1), (Keys.ARROW_RIGHT, paused + 2), (Keys.ARROW_LEFT, paused + 1),
             (Keys.END, record_frames(dict(games)["short"])), (Keys.HOME, 1)]
    for key, want in steps:
        screen.send_keys(key)
        got = report(driver)["frame"]
        check(got == want, "key %r shows frame %d, not %d" % (key, got, want))

    # The sounds of the short game, played through at x8.
    short = dict(games)["short"]
    open_entry(driver, base, ids["short"])
    driver.execute_script("document.querySelector('#viewer .viewer-speeds button:last-child').click();")
    WebDriverWait(driver, 120).until(lambda d: report(d)["frame"] >= record_frames(short))
    got = report(driver)["cues"]
    want = cue_frames(short, scratch)
    check(got == want, "sounds start at the frames the dump cues them: %d in the viewer, %d in the dump, "
          "first difference %s" % (len(got), len(want),
                                   next(((g, w) for g, w in zip(got, want) if g != w), None)))

    # A record whose stored check value was changed parts at that frame.
    frames = record_frames(short)
    _, _, unpacked = http("%s/games/%d.unpacked" % (base, ids["short"]))
    another = os.path.join(scratch, "another.pmr")
    subprocess.run([MAKE_RECORD, "8", "0", another], check=True)
    edited_id = enter(base, "edited", another)
    db = sqlite3.connect(os.path.join(scratch, "ranking.db"))
    db.execute("UPDATE entries SET record = ?, frames = ? WHERE id = ?",
               (with_check_value(unpacked, frames, 9), frames, edited_id))
    db.commit()
    db.close()
    open_entry(driver, base, edited_id)
    driver.find_element(By.CSS_SELECTOR, ".viewer-prove").click()
    WebDriverWait(driver, 60).until(
        lambda d: d.execute_script("return document.getElementById('viewer').dataset.proof;") == "differs")
    status_text = driver.find_element(By.CSS_SELECTOR, ".viewer-status").text
    check("600" in status_text, "an edited check value is named by its frame: %r" % status_text)
    errors = console_errors(driver)
    check(not errors, "edited record: console errors: %s" % errors)


def bench(driver, base, games, ids):
    five = dict(games)["five-minutes"]
    frames = record_frames(five)
    open_entry(driver, base, ids["five-minutes"])
    first = report(driver)["firstFrameMs"]
    loaded = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => [e.name, e.transferSize, e.encodedBodySize]);")
    time.sleep(10)  # ten seconds at x1
    ticks = sorted(report(driver)["tickMs"])
    p99 = ticks[min(len(ticks) - 1, int(len(ticks) * 0.99))] if ticks else float("nan")
    seeks = []
    for _ in range(5):
        show_frame(driver, 1)
        show_frame(driver, frames)
        seeks.append(report(driver)["seekMs"])
    driver.execute_script("document.getElementById('viewer').dispatchEvent(new CustomEvent('viewer-seek', "
                          "{detail: {frame: 1}}));")
    cold = []
    for _ in range(3):  # a fresh load: no snapshot yet, the whole game re-run
        open_entry(driver, base, ids["five-minutes"])
        show_frame(driver, frames)
        cold.append(report(driver)["seekMs"])
    total = sum(max(t, b) for _, t, b in loaded)
    print("viewer: first frame %.0f ms after the page was opened" % first)
    print("viewer: main-thread time per animation frame at x1: p50 %.3f ms, p99 %.3f ms, max %.3f ms (%d frames)" %
          (ticks[len(ticks) // 2], p99, ticks[-1], len(ticks)))
    print("viewer: seek to the end of the %d-frame game: from the start %.1f ms (best of 3), "
          "with snapshots %.1f ms (best of 5)" % (frames, min(cold), min(seeks)))
    print("viewer: loaded %d bytes in %d files:" % (total, len(loaded)))
    for name, t, b in loaded:
        print("  %8d  %s" % (max(t, b), name.rsplit("/", 1)[1]))


def main():
    scratch = tempfile.mkdtemp(prefix="potamop-viewer-")
    os.makedirs(ARTIFACTS, exist_ok=True)
    server = driver = None
    try:
        games = make_records(scratch)
        server, base = start_server(scratch)
        ids = {name: enter(base, name, path) for name, path in games}
        # Sounds may start without a click.
        driver = chromium(scratch, window="1000,1100", extra=("--autoplay-policy=no-user-gesture-required",))
        if BENCH:
            bench(driver, base, games, ids)
        else:
            test(driver, base, games, ids, scratch)
    finally:
        if driver:
            driver.quit()
        if server:
            server.terminate()
            server.wait(timeout=30)
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("viewer: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
