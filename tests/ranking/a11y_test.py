#!/usr/bin/python3
"""The ranking's pages read by everyone: axe-core in headless Chromium, w3m,
a phone's width, visible focus.

a11y_test.py SERVER PASS MAKE_RECORD AXE_DIR ARTIFACT_DIR

Starts potamop-ranking on a free loopback port (SQLite in a scratch folder),
puts typed scores and a proven record on its board and one action in its
moderation log, installs axe-core from AXE_DIR's lock file (npm ci, into a
scratch folder), and runs it on the boards of both kinds, a player's page,
an entry's page (its report form open) and the moderation log in both
languages, the script given to the page by the driver (the page's own
policy is left as it is): no violation. w3m's dump of the typed scores'
board reads as a table, a row's place, name and score on one line. At 360 px nothing is wider than the screen. A link
that has the keyboard's focus shows it. Screenshots of the board, a player's
page and the English board go to ARTIFACT_DIR. Exit 77 (skip) without
Chromium, Selenium, w3m or npm.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import chromium, need_browser  # noqa: E402

SERVER, PASS, MAKE_RECORD, AXE_DIR, ARTIFACTS = sys.argv[1:6]

need_browser("/usr/bin/w3m", "npm")
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def fetch(url, body=None, headers=None):
    request = urllib.request.Request(url, data=body, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=60) as res:
            return res.status, res.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def install_axe(scratch):
    folder = os.path.join(scratch, "axe")
    os.makedirs(folder)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(AXE_DIR, name), folder)
    subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, timeout=300)
    with open(os.path.join(folder, "node_modules", "axe-core", "axe.min.js")) as f:
        return f.read()


def fill(base, scratch):
    names = ["ポタモップ名人", "Hanako", "<i>水玉</i>", "ながいながいなまえのプレイヤーさん"]
    for i, name in enumerate(names * 2):
        score = 1000 * (i + 1) + 7
        code = subprocess.run([PASS, str(score)], capture_output=True, text=True, check=True).stdout.strip()
        status, _ = fetch(base + "/api/scores",
                          json.dumps({"name": name, "score": score, "pass": int(code)}).encode(),
                          {"Content-Type": "application/json", "X-Forwarded-For": "192.0.2.%d" % (i + 1)})
        check(status == 201, "typed score %d: %d" % (i, status))
    record = os.path.join(scratch, "game.pmr")
    subprocess.run([MAKE_RECORD, "4321", "1200", record], check=True, stdout=subprocess.DEVNULL, timeout=120)
    with open(record, "rb") as f:
        status, body = fetch(base + "/api/records?name=" + urllib.parse.quote("ポタモップ名人"), f.read())
    check(status == 201, "the record: %d %r" % (status, body))
    return json.loads(body)["id"] if status == 201 else 1


def axe(driver, script, what):
    driver.execute_script(script)
    result = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document).then(r => done({passes: r.passes.length, violations: r.violations.map("
        "  v => v.id + ': ' + v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(' | '))}),"
        "  e => done({passes: 0, violations: ['axe failed: ' + e]}));")
    check(result["passes"] > 10, "%s: axe-core ran %d rules" % (what, result["passes"]))
    check(result["violations"] == [], "%s: axe-core finds %r" % (what, result["violations"]))


def check_w3m(url):
    dump = subprocess.run(["w3m", "-dump", "-cols", "120", "-I", "UTF-8", "-O", "UTF-8", url],
                          capture_output=True, text=True, timeout=60).stdout
    lines = dump.splitlines()
    # "1  ながいながい…  8007  申告  2026-…": place, name and score on one line.
    row = [line for line in lines if re.search(r"^\s*1\s+\S.*\s8007\s", line)]
    check(len(row) == 1, "w3m: the first row on one line: %r" % lines[:30])
    check(any("<i>水玉</i>" in line for line in lines), "w3m: a name with markup as text")


def main():
    scratch = tempfile.mkdtemp(prefix="potamop-a11y-")
    server = driver = None
    try:
        script = install_axe(scratch)
        server = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:ranking.db"],
                                  cwd=scratch, stdout=subprocess.PIPE, text=True)
        line = server.stdout.readline()
        port = int(line.rsplit("127.0.0.1:", 1)[1].split("/", 1)[0])
        base = "http://127.0.0.1:%d/ranking" % port
        proven = fill(base, scratch)
        # One action of the operator, for the moderation log to show.
        subprocess.run([SERVER, "admin", "--db", "sqlite:ranking.db", "hide", "1", "--reason", "a test of the log"],
                       cwd=scratch, check=True, stdout=subprocess.DEVNULL, timeout=60)

        driver = chromium(scratch)

        player = base + "/players/" + urllib.parse.quote("ポタモップ名人", safe="")
        pages = [("board", base + "/", "ranking-board.png"), ("board-en", base + "/?lang=en&period=week", "ranking-english.png"),
                 ("player", player, "ranking-player.png"), ("player-en", player + "?lang=en", None),
                 ("entry", base + "/games/%d" % proven, None), ("entry-en", base + "/games/%d?lang=en" % proven, None),
                 ("typed", base + "/?kind=typed", None), ("typed-en", base + "/?kind=typed&lang=en", None),
                 ("moderation", base + "/moderation", None), ("moderation-en", base + "/moderation?lang=en", None),
                 ("search", base + "/players?prefix=" + urllib.parse.quote("ポ"), None)]
        for what, url, shot in pages:
            driver.get(url)
            lang = driver.execute_script("return document.documentElement.lang")
            check(lang == ("en" if what.endswith("-en") else "ja"), "%s: <html lang=%r>" % (what, lang))
            # The report form, open as a visitor opens it.
            driver.execute_script("document.querySelectorAll('details').forEach(d => d.open = true)")
            axe(driver, script, what)
            if shot:
                driver.save_screenshot(os.path.join(ARTIFACTS, shot))

        # The keyboard's focus is seen: the first link takes an outline.
        driver.get(base + "/")
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.TAB)
        outline = driver.execute_script(
            "const s = getComputedStyle(document.activeElement);"
            "return [document.activeElement.tagName, s.outlineStyle, s.outlineWidth];")
        check(outline[0] == "A" and outline[1] != "none" and outline[2] != "0px", "focus outline: %r" % outline)

        # A phone's width: nothing reaches past the screen.
        driver.set_window_size(360, 800)
        for what, url, _ in pages:
            driver.get(url)
            width = driver.execute_script("return [document.documentElement.scrollWidth, window.innerWidth];")
            check(width[0] <= width[1], "%s at 360 px: %r wide" % (what, width))

        check_w3m(base + "/?kind=typed")
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.terminate()
            server.wait(timeout=20)
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
