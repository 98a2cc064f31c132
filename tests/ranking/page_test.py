#!/usr/bin/python3
"""The ranking page in a real browser: headless Chromium driven by Selenium.

page_test.py SERVER PASS REPLAY ARTIFACT_DIR MAKE_RECORD

Starts potamop-ranking on a free loopback port (SQLite in a scratch folder),
types a score with its check number (worked out by potamop-pass), uploads a
game record made by potamop-replay (or, from a potamop-replay that writes
none, by the recorder through MAKE_RECORD), and checks that both are on the board,
the proven one marked and leading to its own page with its game-over still
(nothing refused by the security policy on the way), a name with markup shown as text, a name of stacked
marks kept inside its cell, a refusal told in words, the page fitting a
phone's width; the screenshot is checked and kept in ARTIFACT_DIR as
ranking-page.png. Exit 77 (skip) without Chromium or
Selenium.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import chromium, need_browser  # noqa: E402
from png_read import read_png  # noqa: E402

SERVER, PASS, REPLAY, ARTIFACTS, MAKE_RECORD = sys.argv[1:6]

need_browser()
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support import expected_conditions  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def colour_share(png, want, tolerance=40):
    width, height, channels, rows = png
    hits = total = 0
    for line in rows[::3]:
        for x in range(0, width, 3):
            px = line[x * channels:x * channels + 3]
            total += 1
            if all(abs(px[k] - want[k]) <= tolerance for k in range(3)):
                hits += 1
    return hits / total


def submit(driver, form):
    """Sends a form and waits until the server's answer is the page shown: a
    record's re-run takes a while, and the old page stays up until then."""
    button = form.find_element(By.CSS_SELECTOR, "button")
    button.click()
    WebDriverWait(driver, 60).until(expected_conditions.staleness_of(button))
    WebDriverWait(driver, 60).until(lambda d: d.execute_script("return document.readyState") == "complete")


def check_name_clipped(driver, score):
    """The row with `score` on the board paints its name inside its name cell:
    the screen with the name shown and with it hidden differ only inside the
    cell. And with the cell's clip taken away the name does reach outside,
    so the marks are drawn tall enough for the check to mean something."""
    cell = driver.execute_script("""
        const row = [...document.querySelectorAll('tbody tr')].find(
            r => r.querySelector('td:nth-child(3)').textContent === String(arguments[0]));
        if (!row) return null;
        row.scrollIntoView({block: 'center'});
        return row.querySelector('th');""", score)
    check(cell is not None, "the row of score %d is on the board" % score)
    if cell is None:
        return
    scale = driver.execute_script("return window.devicePixelRatio")
    box = driver.execute_script("const r = arguments[0].getBoundingClientRect();"
                                "return [r.left, r.top, r.right, r.bottom];", cell)
    left, top, right, bottom = (int(round(v * scale)) for v in box)

    def screen(name_visible, clipped):
        driver.execute_script("arguments[0].querySelector('a').style.visibility = arguments[1];"
                              "arguments[0].firstElementChild.style.overflow = arguments[2];",
                              cell, "visible" if name_visible else "hidden", "" if clipped else "visible")
        path = os.path.join(ARTIFACTS, "ranking-page-stacked.png")
        driver.save_screenshot(path)
        return read_png(path)

    def outside(a, b):
        """Pixels that differ between two screens outside the cell, with a
        pixel of slack for edges rounded the other way; the row drawn again
        may shift a shade of a rounded corner, which is no ink."""
        width, height, channels, rows_a = a
        rows_b = b[3]
        count = 0
        for y in range(height):
            if rows_a[y] == rows_b[y]:
                continue
            for x in range(width):
                if top - 1 <= y <= bottom and left - 1 <= x <= right:
                    continue
                i = x * channels
                if any(abs(rows_a[y][i + k] - rows_b[y][i + k]) > 24 for k in range(3)):
                    count += 1
        return count

    hidden = screen(False, True)
    shown = screen(True, True)
    check(hidden[3] != shown[3], "the stacked name draws nothing")
    spill = outside(hidden, shown)
    check(spill == 0, "the stacked name paints %d pixels outside its cell" % spill)
    unclipped = outside(hidden, screen(True, False))
    print("stacked name: %d pixels outside its cell with the clip, %d without" % (spill, unclipped))
    check(unclipped > 0, "without the clip the stacked name stays in its cell: the check above proves nothing")
    screen(True, True)


def check_entry_page(driver, row):
    """The row's name leads to the entry's own page, which without script
    shows its game-over still (the server's picture, 320 x 240, drawn twice
    as large) and its time in Japan, with nothing refused by the pages'
    security policy or asked for in vain (the icon among them) on the way
    from the board. (With script the viewer takes the still's place; the
    viewer's own test looks at that.)"""
    driver.get_log("browser")  # what came before
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    row.find_element(By.CSS_SELECTOR, "th a").click()
    WebDriverWait(driver, 30).until(lambda d: "/games/" in d.current_url)
    WebDriverWait(driver, 30).until(lambda d: d.execute_script(
        "const i = document.getElementById('still'); return i !== null && i.complete;"))
    size = driver.execute_script(
        "const i = document.getElementById('still');"
        "return [i.naturalWidth, i.naturalHeight, i.getBoundingClientRect().width];")
    check(size[:2] == [320, 240], "the entry's still is %r" % size)
    check(size[2] >= 320, "the still is shown %r px wide" % size[2])
    when = driver.find_element(By.CSS_SELECTOR, "dd time")
    check(when.text.endswith("JST") and when.get_attribute("datetime").endswith("Z"),
          "the entry's time: %r %r" % (when.text, when.get_attribute("datetime")))
    complaints = [e["message"] for e in driver.get_log("browser")
                  if "Content Security Policy" in e["message"] or "Failed to load resource" in e["message"]]
    check(not complaints, "the browser complained: %r" % complaints)
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


def make_record(scratch):
    """A game record from potamop-replay: a game left to run out."""
    folder = os.path.join(scratch, "replay")
    os.makedirs(folder)
    with open(os.path.join(folder, "game.script"), "w") as f:
        f.write("seed 1234\nclock 2026-12-16 09:30:00\nlag 16\n2 key UP alt\n20000 end\n")
    subprocess.run([REPLAY, "game.script"], cwd=folder, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    records = sorted(os.listdir(os.path.join(folder, "replays"))) if os.path.isdir(
        os.path.join(folder, "replays")) else []
    if records:
        return os.path.join(folder, "replays", records[0])
    print("potamop-replay made no game record; one is made by the recorder instead")
    path = os.path.join(folder, "game.pmr")
    subprocess.run([MAKE_RECORD, "4321", "1200", path], check=True, stdout=subprocess.DEVNULL, timeout=120)
    return path


def main():
    scratch = tempfile.mkdtemp(prefix="potamop-page-")
    server = driver = None
    try:
        server = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", "sqlite:ranking.db"],
                                  cwd=scratch, stdout=subprocess.PIPE, text=True)
        line = server.stdout.readline()
        port = int(line.rsplit("127.0.0.1:", 1)[1].split("/", 1)[0])
        page = "http://127.0.0.1:%d/ranking/" % port

        driver = chromium(scratch)

        # A score typed with its check number, under a name that looks like markup.
        name = "<b>太郎</b>"
        score = 1234
        pass_code = subprocess.run([PASS, str(score)], capture_output=True, text=True, check=True).stdout.strip()
        driver.get(page)
        check("インターネットランキング" in driver.title, "page title: %r" % driver.title)
        typed_form = driver.find_element(By.CSS_SELECTOR, "form[action$='/score']")
        typed_form.find_element(By.NAME, "name").send_keys(name)
        typed_form.find_element(By.NAME, "score").send_keys(str(score))
        typed_form.find_element(By.NAME, "pass").send_keys(pass_code)
        submit(driver, typed_form)
        message = driver.find_element(By.CSS_SELECTOR, ".message.done").text
        check("登録しました" in message, "typed score's message: %r" % message)
        rows = driver.find_elements(By.CSS_SELECTOR, "tbody tr")
        typed_rows = [r for r in rows if r.find_element(By.CSS_SELECTOR, "th").text == name]
        check(len(typed_rows) == 1, "the typed row shows the name as text")
        check(not driver.find_elements(By.CSS_SELECTOR, "tbody th b"), "markup in a name became markup")
        if typed_rows:
            check("typed" in typed_rows[0].get_attribute("class"), "typed row's class")
            check(typed_rows[0].find_element(By.CSS_SELECTOR, "td:nth-child(3)").text == str(score), "typed row's score")
            check("申告" in typed_rows[0].text, "typed row's mark")

        # A name of the longest length, 19 marks stacked above and below one
        # letter: it draws inside its own cell and nowhere else on the board.
        stacked = "Z" + "".join(map(chr, (0x300, 0x301, 0x302, 0x303, 0x304, 0x306, 0x307, 0x308, 0x30A, 0x30B,
                                          0x323, 0x324, 0x325, 0x326, 0x327, 0x328, 0x32D, 0x32E, 0x330)))
        stacked_score = 777
        stacked_pass = subprocess.run([PASS, str(stacked_score)], capture_output=True, text=True,
                                      check=True).stdout.strip()
        typed_form = driver.find_element(By.CSS_SELECTOR, "form[action$='/score']")
        typed_form.find_element(By.NAME, "name").clear()
        typed_form.find_element(By.NAME, "name").send_keys(stacked)
        typed_form.find_element(By.NAME, "score").send_keys(str(stacked_score))
        typed_form.find_element(By.NAME, "pass").send_keys(stacked_pass)
        submit(driver, typed_form)
        check_name_clipped(driver, stacked_score)

        # A wrong check number: the page says so, and the name comes back.
        typed_form = driver.find_element(By.CSS_SELECTOR, "form[action$='/score']")
        typed_form.find_element(By.NAME, "name").clear()
        typed_form.find_element(By.NAME, "name").send_keys("まちがい")
        typed_form.find_element(By.NAME, "score").send_keys("99")
        typed_form.find_element(By.NAME, "pass").send_keys("12345")
        submit(driver, typed_form)
        refused = driver.find_elements(By.CSS_SELECTOR, ".message.refused")
        check(bool(refused) and "Pass が Score と合いません" in refused[0].text, "wrong pass message")
        check("まちがい" not in [e.text for e in driver.find_elements(By.CSS_SELECTOR, "tbody th")],
              "a refused score is on the board")

        # A record from potamop-replay, proven by the server.
        record = make_record(scratch)
        if record is None:
            print("potamop-replay made no game record; the record upload is not checked")
        else:
            driver.get(page)
            record_form = driver.find_element(By.CSS_SELECTOR, "form[action$='/record']")
            record_form.find_element(By.NAME, "name").send_keys("証明くん")
            record_form.find_element(By.NAME, "record").send_keys(record)
            submit(driver, record_form)
            message = driver.find_elements(By.CSS_SELECTOR, ".message.done")
            check(bool(message), "record upload's message: %r" % driver.find_element(By.CSS_SELECTOR, "main").text[:200])
            proven = [r for r in driver.find_elements(By.CSS_SELECTOR, "tbody tr.proven")
                      if r.find_element(By.CSS_SELECTOR, "th").text == "証明くん"]
            check(len(proven) == 1, "the proven row is on the board, marked")
            if proven:
                check("証明済" in proven[0].text, "proven row's mark")
                check_entry_page(driver, proven[0])
                driver.get(page)
            # The same record again is refused.
            record_form = driver.find_element(By.CSS_SELECTOR, "form[action$='/record']")
            record_form.find_element(By.NAME, "name").send_keys("もう一度")
            record_form.find_element(By.NAME, "record").send_keys(record)
            submit(driver, record_form)
            refused = driver.find_elements(By.CSS_SELECTOR, ".message.refused")
            check(bool(refused) and "もう登録されています" in refused[0].text, "a record sent twice")

        # The board as a player sees it: night blue, amber, aqua for proof.
        driver.get(page)
        shot = os.path.join(ARTIFACTS, "ranking-page.png")
        driver.save_screenshot(shot)
        png = read_png(shot)
        check(png[0] >= 900 and png[1] >= 1000, "screenshot size %dx%d" % (png[0], png[1]))
        check(colour_share(png, (0x0a, 0x12, 0x30), 12) > 0.3, "mostly night blue")
        check(colour_share(png, (0xff, 0xb0, 0x00)) > 0.002, "amber shows")
        check(colour_share(png, (0x00, 0xff, 0xff)) > 0.0002, "aqua shows")

        # A phone: nothing wider than the screen.
        driver.set_window_size(390, 844)
        driver.get(page)
        wide = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
        check(wide <= 0, "the page is %d px wider than a phone's screen" % wide)
        driver.save_screenshot(os.path.join(ARTIFACTS, "ranking-page-phone.png"))
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.terminate()
            try:
                check(server.wait(timeout=20) == 0, "server's exit status after SIGTERM")
            except subprocess.TimeoutExpired:
                server.kill()
                failures.append("server did not stop")
        shutil.rmtree(scratch, ignore_errors=True)
    print("page test:", "FAILED" if failures else "OK")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
