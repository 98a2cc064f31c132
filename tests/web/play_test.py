#!/usr/bin/python3
"""The game page ({base}/play) in headless Chromium driven by Selenium.

play_test.py SERVER REPLAY GOLDEN_DIR ARTIFACT_DIR [--bench]

Starts potamop-ranking on a free loopback port (SQLite in a scratch folder).

Same games, two targets: every golden replay script runs through the
page's test hook (?test) and through potamop-replay. Each record the
browser writes must be, byte for byte, the unpacked form of potamop-replay's
(so the same digest, score, frames and check values; potamop-replay
--verify proves both alike), the table the same text, the same frames run;
at the scripts' shot frames the canvas must equal potamop-replay --shot
outside the texts' boxes.

Real input with Selenium's pointer actions: the first start's box, then
START hit where it is drawn at two window sizes (different whole
multiples), a click beside it missing; a game played to its end; the send
form putting it on the board as proven; its entry's page playing it back
and proving it; Escape ending the game with its table saved and a way to
play again; the table surviving a reload. A browser that refuses storage
says so once and plays on. After one visit the service worker keeps the
game (and nothing of the ranking's pages or API): with the server stopped
the page opens and a game is played. No console error under the page's
CSP.

With --bench it prints the page's figures instead: main-thread time per
animation frame, pointer-to-canvas latency, the first frame after the page
is opened and the bytes it loads.

Exit 77 (skip) without Chromium, Selenium or zstd.
"""
import base64
import glob
import re
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import chromium, console_errors, need_browser  # noqa: E402
from png_read import differ_outside_texts, read_png  # noqa: E402

SERVER, REPLAY, GOLDEN, ARTIFACTS = map(os.path.abspath, sys.argv[1:5])
BENCH = "--bench" in sys.argv[5:]

need_browser("zstd")
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

FIRST_START = "ファイルが見つかりません."
REFUSED = "このブラウザは保存を許していません。"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def http(url):
    try:
        with urllib.request.urlopen(url, timeout=60) as r:
            return r.status, dict(r.headers), r.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


def start_server(scratch):
    server = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:ranking.db"],
                              cwd=scratch, stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    port = int(line.rsplit("127.0.0.1:", 1)[1].split("/", 1)[0])
    return server, "http://127.0.0.1:%d/ranking" % port


def unpacked(record):
    """A packed record file in its unpacked form (the body through zstd)."""
    at = 8 + 2
    at += 1 + record[at]
    at += 4 + 4 + 2 + 5
    at += 1 + record[at]
    body_len, _ = struct.unpack_from("<II", record, at)
    body = subprocess.run(["zstd", "-d", "-c"], input=record[at + 8:], capture_output=True, check=True).stdout
    return record[:at] + struct.pack("<II", body_len, body_len) + body


def verify(folder, files):
    """potamop-replay --verify's line for each file, by file name."""
    out = subprocess.run([REPLAY, "--verify"] + files, cwd=folder, capture_output=True, text=True).stdout
    lines = [json.loads(line) for line in out.splitlines()]
    return {line.pop("file"): line for line in lines}


def wait_for(driver, condition, seconds=30, what="the page"):
    def met(d):
        s = state(d)
        return s if s and condition(s) else None

    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.05).until(met)
    except Exception:
        raise AssertionError("%s: waited in vain; state %s" % (what, json.dumps(brief(state(driver)))))


def state(driver):
    return driver.execute_script("return window.potamopPlayState ? window.potamopPlayState() : null;") or {}


def brief(s):
    return {k: v for k, v in s.items() if k not in ("ticks", "texts")}


def open_play(driver, base, query="?test"):
    driver.get(base + "/play" + query)
    return wait_for(driver, lambda s: s.get("box") is not None or s.get("frames", 0) > 0 or s.get("status"),
                    what="the game page")


def dismiss_box(driver):
    driver.find_element(By.CSS_SELECTOR, ".play-box button").click()


def golden_scripts():
    """(name, script text, table file or None, shot frames, frames) of every golden script."""
    scripts = []
    for path in sorted(glob.glob(os.path.join(GOLDEN, "*.script"))):
        text = open(path, encoding="utf-8").read()
        notes = dict(line[2:].split(": ", 1) for line in text.splitlines() if line.startswith("# ") and ": " in line)
        shots = [int(f) for f in notes.get("shots", "").split()]
        frames = int(notes["frames"]) if "frames" in notes else None
        scripts.append((os.path.basename(path)[:-7], text, notes.get("hisc"), shots, frames))
    return scripts


def same_games(driver, scratch):
    """Every golden script in the browser and in potamop-replay."""
    over = 0
    for name, text, hisc, shots, frames in golden_scripts():
        folder = os.path.join(scratch, "golden-" + name)
        os.makedirs(folder)
        table = None
        if hisc:
            table = open(os.path.join(GOLDEN, hisc), "rb").read()
            open(os.path.join(folder, "hisc.dat"), "wb").write(table)
        shot_args = [a for f in shots for a in ("--shot", "%d:shot-%d.png" % (f, f))]
        subprocess.run([REPLAY, os.path.join(GOLDEN, name + ".script")] + shot_args, cwd=folder, check=True,
                       capture_output=True)
        native = sorted(glob.glob(os.path.join(folder, "replays", "*.pmr")))
        ran = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "potamopPlayTest(arguments[0], arguments[1], {shots: arguments[2]}).then(done, e => done(String(e)));",
            text, None if table is None else table.decode("latin1"), shots)
        if not check(isinstance(ran, dict), "%s: the test hook failed: %s" % (name, ran)):
            continue
        if frames is not None:
            check(ran["frames"] == frames, "%s: %d frames ran in the browser, %d in the bench" %
                  (name, ran["frames"], frames))
        check(ran["hisc"].encode("latin1") == open(os.path.join(folder, "hisc.dat"), "rb").read(),
              "%s: the browser's table differs from the bench's" % name)
        records = [base64.b64decode(r) for r in ran["records"]]
        check(len(records) == len(native), "%s: %d records in the browser, %d in the bench" %
              (name, len(records), len(native)))
        for i, (ours, theirs) in enumerate(zip(records, native)):
            over += 1
            packed = open(theirs, "rb").read()
            check(ours == unpacked(packed), "%s: record %d is not the bench's, unpacked" % (name, i + 1))
            mine = "browser-%d.pmr" % (i + 1)
            open(os.path.join(folder, mine), "wb").write(ours)
            proved = verify(folder, [mine, os.path.relpath(theirs, folder)])
            a, b = proved.get(mine, {}), proved.get(os.path.relpath(theirs, folder), {})
            check(a.get("verified") is True and a == b,
                  "%s: record %d: --verify tells the two apart: %s / %s" % (name, i + 1, a, b))
        for f in shots:
            got = ran["shots"].get(str(f))
            if not check(got is not None, "%s: no shot of frame %d" % (name, f)):
                continue
            canvas = read_png(base64.b64decode(got["png"].split(",", 1)[1]))
            outside = differ_outside_texts(canvas, read_png(os.path.join(folder, "shot-%d.png" % f)), got["texts"])
            check(not outside, "%s frame %d: %d pixels outside the text boxes differ from --shot, first at %s" %
                  (name, f, len(outside), outside[:3]))
            open(os.path.join(ARTIFACTS, "play-%s-%d.png" % (name, f)), "wb").write(
                base64.b64decode(got["png"].split(",", 1)[1]))
    check(over >= 3, "the golden scripts reach game over %d times" % over)


def click_surface(driver, x, y, button="left"):
    """A click at surface pixel (x, y) where the canvas shows it."""
    canvas = driver.find_element(By.CSS_SELECTOR, ".play-area canvas")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", canvas)
    c = state(driver)["canvas"]
    k = c["w"] / 320
    dx, dy = (x + 0.5) * k - c["w"] / 2, (y + 0.5) * k - c["h"] / 2
    actions = ActionChains(driver).move_to_element_with_offset(canvas, dx, dy).pause(0.1)
    (actions.context_click() if button == "right" else actions.click()).perform()
    return k


def to_title(driver):
    """From the intro (any button skips it) to the title menu."""
    wait_for(driver, lambda s: s["frames"] > 2, what="the first frames")
    click_surface(driver, 300, 20)
    wait_for(driver, lambda s: s["screen"] == 3, what="the title menu")


def real_input(driver, base, scratch):
    open_play(driver, base)
    s = state(driver)
    check(s.get("box") == FIRST_START, "the first start shows the box %r, not %r" % (FIRST_START, s.get("box")))
    dismiss_box(driver)
    multiples = []
    for window in ("1000,1100", "600,700"):
        w, h = map(int, window.split(","))
        driver.set_window_size(w, h)
        wait_for(driver, lambda s: s["canvas"]["w"] > 0, what="the canvas")
        to_title(driver)
        time.sleep(0.2)  # a resize settles in the next frame
        # Beside START (its zone ends before x 170; RANKING's starts after 180).
        k = click_surface(driver, 175, 165)
        time.sleep(0.3)
        check(state(driver)["screen"] == 3, "%s: a click between the buttons presses neither" % window)
        click_surface(driver, 100, 165)
        wait_for(driver, lambda s: s["screen"] == 5, what="%s: START" % window)
        multiples.append(k)
        if window == "1000,1100":
            # Two seconds into the game, the rag among the drops.
            at = state(driver)["frames"]
            wait_for(driver, lambda s: s["frames"] > at + 120, what="play")
            click_surface(driver, 150, 120)
            driver.save_screenshot(os.path.join(ARTIFACTS, "play-page.png"))
            # Escape: the game ends, its table saved; then again.
            driver.find_element(By.CSS_SELECTOR, ".play-area").send_keys(Keys.ESCAPE)
            wait_for(driver, lambda s: s["ended"], what="Escape")
            saved = driver.execute_script("return localStorage.getItem('potamop.hisc');")
            check(saved is not None and saved.count("\r\n") == 20, "Escape saves the table: %r" % saved)
            driver.find_element(By.CSS_SELECTOR, ".play-again").click()
            wait_for(driver, lambda s: not s["ended"] and s["frames"] > 0 and s["box"] is None, what="again")
    check(len(set(multiples)) == 2 and all(k == int(k) for k in multiples),
          "two window sizes give two whole multiples: %s" % multiples)

    # A table of the player's where any score takes place 1, read at the
    # start; then a game played to its end, the pointer off the drops until
    # the limit runs out.
    driver.find_element(By.CSS_SELECTOR, ".play-area").send_keys(Keys.ESCAPE)
    wait_for(driver, lambda s: s["ended"], what="Escape")
    low = open(os.path.join(GOLDEN, "hisc-negative.dat"), "rb").read().decode("latin1")
    driver.execute_script("localStorage.setItem('potamop.hisc', arguments[0]);", low)
    open_play(driver, base)
    check(state(driver)["table"] == low, "the table is read at the start")
    to_title(driver)
    click_surface(driver, 100, 165)
    wait_for(driver, lambda s: s["screen"] == 5, what="START")
    click_surface(driver, 160, 235)
    s = wait_for(driver, lambda s: any(t["text"] == "RETURN" for t in s["texts"]), 180, "game over")
    score = s["score"]
    item = WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, ".play-list li"))[0]
    name = item.get_attribute("data-name")
    check(name.endswith("-%d.pmr" % score), "the record is named by its score: %s" % name)
    table = state(driver)["table"]
    check(table.startswith("%d\r\n" % score), "the table after game over has the score %d first" % score)
    check(driver.execute_script("return localStorage.getItem('potamop.hisc');") == table,
          "the table is kept after game over")

    # Sent by the player's click: on the board, proven.
    field = driver.find_element(By.CSS_SELECTOR, ".play-name input")
    field.send_keys("ブラウザの人")
    item.find_element(By.CSS_SELECTOR, ".play-send").click()
    sent = WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.CSS_SELECTOR, ".play-list li .play-sent").get_attribute("data-state")
        in ("sent", "refused") and d.find_element(By.CSS_SELECTOR, ".play-list li .play-sent"))
    check(sent.get_attribute("data-state") == "sent", "the record is sent: %r" % sent.text)
    driver.execute_script("arguments[0].scrollIntoView({block: 'end'});", sent)
    driver.save_screenshot(os.path.join(ARTIFACTS, "play-sent.png"))
    link = sent.find_elements(By.TAG_NAME, "a")
    if check(link, "the answer links the entry"):
        href = link[0].get_attribute("href")
        entry_id = int(href.rsplit("/", 1)[1].split("?")[0])
        _, _, body = http("%s/games/%d?format=json" % (base, entry_id))
        entry = json.loads(body)
        check(entry.get("verified") is True and entry.get("score") == score and entry.get("name") == "ブラウザの人",
              "the entry is the game, proven: %s" % entry)
        # Sent again: the board has it already, and the record stays.
        item.find_element(By.CSS_SELECTOR, ".play-send").click()
        WebDriverWait(driver, 30).until(
            lambda d: d.find_element(By.CSS_SELECTOR, ".play-list li .play-sent").get_attribute("data-status")
            == "409")
        check(len(driver.find_elements(By.CSS_SELECTOR, ".play-list li")) == 1, "a refused record stays")
        errors = console_errors(driver)
        check(all("409" in e["message"] for e in errors), "the game page: console errors: %s" % errors)

        # Its entry's page plays it back and proves it.
        driver.get(href + "&test")
        WebDriverWait(driver, 30).until(
            lambda d: d.execute_script("return document.getElementById('viewer').dataset.ready === '1';"))
        driver.find_element(By.CSS_SELECTOR, ".viewer-prove").click()
        WebDriverWait(driver, 60).until(
            lambda d: d.execute_script("return document.getElementById('viewer').dataset.proof;") in
            ("proven", "differs"))
        check(driver.find_element(By.CSS_SELECTOR, ".viewer-status").text == "このブラウザでも証明済",
              "the entry's page proves the browser's game")
        check(not console_errors(driver), "the entry's page: console errors")

    # The table survives a reload: no first-start box, the same table.
    s = open_play(driver, base)
    s = wait_for(driver, lambda s: s["frames"] > 0, what="the reloaded game")
    check(s["box"] is None, "a reload shows no first-start box")
    check(s["table"] == table, "the table survives a reload")
    check(len(driver.find_elements(By.CSS_SELECTOR, ".play-list li")) == 1, "the record survives a reload")
    check(not console_errors(driver), "reloaded: console errors")


def refused_storage(scratch, base):
    """A browser that keeps no site data: said once, and the game plays on."""
    driver = chromium(os.path.join(scratch, "refusing"), window="1000,1100",
                      prefs={"profile.default_content_setting_values.cookies": 2})
    try:
        s = open_play(driver, base)
        s = wait_for(driver, lambda s: s["status"], what="the refusal")
        check(s["status"].startswith(REFUSED), "refused storage is said: %r" % s["status"])
        check(s["box"] == FIRST_START, "without storage it is a first start: %r" % s["box"])
        dismiss_box(driver)
        wait_for(driver, lambda s: s["frames"] > 30, what="play without storage")
        # Hidden, then shown: the table cannot be kept, and that was said.
        driver.execute_script(
            "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'));"
            "Object.defineProperty(document, 'hidden', {value: false, configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'));")
        before = state(driver)["frames"]
        s = wait_for(driver, lambda s: s["frames"] > before + 30, what="play after hiding")
        check(s["status"].count(REFUSED) == 1 and len(driver.find_elements(By.CSS_SELECTOR, ".play-status")) == 1,
              "it is said once: %r" % s["status"])
        check(not console_errors(driver), "refused storage: console errors")
    finally:
        driver.quit()


def offline(scratch, base, server):
    """After one visit the service worker keeps the game: with the server
    stopped, {base}/play opens and a game is played; it keeps nothing of the
    ranking's pages or its API."""
    driver = chromium(os.path.join(scratch, "offline"), window="1000,1100")
    try:
        open_play(driver, base)
        dismiss_box(driver)
        kept = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(async () => {"
            "  const names = await caches.keys();"
            "  const urls = [];"
            "  for (const n of names) for (const r of await (await caches.open(n)).keys()) urls.push(r.url);"
            "  done(urls);"
            "}, e => done(String(e)));")
        # The board and the API asked for through the worker's page.
        driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "Promise.all([fetch(arguments[0] + '/'), fetch(arguments[0] + '/api/top')]).then(() => done(), done);",
            base)
        driver.get(base + "/play?test")
        wait_for(driver, lambda s: s["frames"] > 0, what="the game again")
        urls = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "(async () => { const urls = [];"
            "  for (const n of await caches.keys()) for (const r of await (await caches.open(n)).keys()) urls.push(r.url);"
            "  done(urls); })();")
        paths = sorted({u.split("?", 1)[0][len(base.rsplit("/", 1)[0]):] for u in urls})
        check(any(p.endswith("/play.wasm") for p in paths) and "/ranking/play" in paths,
              "the service worker keeps the game: %s" % kept)
        kept_else = [p for p in paths if not (p.startswith("/ranking/viewer/") or p in (
            "/ranking/play", "/ranking/ranking.css", "/ranking/favicon.png", "/ranking/play.webmanifest",
            "/ranking/icons/potamop-128.png", "/ranking/icons/potamop-256.png"))]
        check(not kept_else, "the service worker keeps nothing else: %s" % kept_else)
        server.terminate()
        server.wait(timeout=30)
        open_play(driver, base)
        s = wait_for(driver, lambda s: s["frames"] > 30, what="the game with no server")
        check(s["box"] is None, "offline, the table is there still")
        text = open(os.path.join(GOLDEN, "whole-game.script"), encoding="utf-8").read()
        table = open(os.path.join(GOLDEN, "hisc-low.dat"), "rb").read().decode("latin1")
        ran = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "potamopPlayTest(arguments[0], arguments[1]).then(done, e => done(String(e)));", text, table)
        check(isinstance(ran, dict) and len(ran["records"]) == 1, "offline, a game is played to its record")
        errors = console_errors(driver)
        check(not errors, "offline: console errors: %s" % errors)
    finally:
        driver.quit()


def test(base, scratch, server):
    status, headers, body = http(base + "/play")
    csp = headers.get("Content-Security-Policy", "")
    check(status == 200 and "script-src 'self' 'wasm-unsafe-eval'" in csp and "'unsafe-inline'" not in csp,
          "the game page's CSP allows no inline script: %r" % csp)
    check(b"<script>" not in body and re.search(rb'src="/ranking/viewer/[0-9a-f]{16}/play.js"', body),
          "the page's one script is a file of this build's")
    _, _, board = http(base + "/")
    check(b'href="/ranking/play?lang=ja"' in board, "the board's footer links the game")
    driver = chromium(os.path.join(scratch, "player"), window="1000,1100",
                      extra=("--autoplay-policy=no-user-gesture-required",))
    try:
        open_play(driver, base)
        same_games(driver, scratch)
        check(not console_errors(driver), "the test hook: console errors")
        real_input(driver, base, scratch)
    finally:
        driver.quit()
    refused_storage(scratch, base)
    offline(scratch, base, server)


def bench(base, scratch, server):
    driver = chromium(os.path.join(scratch, "bench"), window="1000,1100")
    try:
        open_play(driver, base)
        cold = wait_for(driver, lambda s: s["boxMs"] > 0, what="the first start's box")["boxMs"]
        loaded = driver.execute_script(
            "return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
            ".map(e => [e.name, e.transferSize]);")
        dismiss_box(driver)
        to_title(driver)
        # Opened again, the table there: the first frame with no box.
        open_play(driver, base)
        s = wait_for(driver, lambda s: s["firstFrameMs"] > 0, what="the first frame")
        first = s["firstFrameMs"]
        # The pointer swept over the canvas for ten seconds, in small moves.
        canvas = driver.find_element(By.CSS_SELECTOR, ".play-area canvas")
        c = s["canvas"]
        end = time.time() + 10
        i = 0
        while time.time() < end:
            actions = ActionChains(driver, duration=10)
            for j in range(20):
                x = (i * 7 + j * 13) % 300 - 150
                actions.move_to_element_with_offset(canvas, x * c["w"] / 320, (j % 9 - 4) * c["h"] / 24)
            actions.perform()
            i += 1
        ticks = state(driver)["ticks"]
    finally:
        driver.quit()

    def p(values, q):
        values = sorted(values)
        return values[min(len(values) - 1, int(len(values) * q))] if values else float("nan")

    ms = [t["ms"] for t in ticks]
    per_step = [t["ms"] / len(t["steps"]) for t in ticks if t["steps"]]
    latency = [t["pointer"] for t in ticks if t["pointer"] is not None]
    total = sum(t for _, t in loaded)
    print("play: first visit: the first start's box %.0f ms after the page was opened" % cold)
    print("play: visit after: first frame %.0f ms after the page was opened" % first)
    print("play: main-thread time per animation frame: p50 %.3f ms, p99 %.3f ms, max %.3f ms (%d frames); "
          "per step p99 %.3f ms" % (p(ms, 0.5), p(ms, 0.99), max(ms), len(ms), p(per_step, 0.99)))
    print("play: pointer to the frame that shows it: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%d frames), "
          "plus the browser's present" % (p(latency, 0.5), p(latency, 0.99), max(latency), len(latency)))
    print("play: the first visit transferred %d bytes in %d files (headers included):" % (total, len(loaded)))
    for name, t in loaded:
        print("  %8d  %s" % (t, name.rsplit("/", 1)[1] or name))


def main():
    scratch = tempfile.mkdtemp(prefix="potamop-play-")
    os.makedirs(ARTIFACTS, exist_ok=True)
    server = None
    try:
        server, base = start_server(scratch)
        (bench if BENCH else test)(base, scratch, server)
    finally:
        if server and server.poll() is None:
            server.terminate()
            server.wait(timeout=30)
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("play: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
