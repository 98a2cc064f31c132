"""Headless Chromium for the browser tests, driven by Selenium: Debian's
python3-selenium, chromium and chromium-driver, run by Debian's python3.

A test calls need_browser() first, which ends it with exit status 77 (skip)
when any of them, or any other program it names, is missing; then
chromium() starts the browser with a profile in the test's scratch folder,
in Japanese (with any other preferences given), its console kept for
console_errors().
"""
import importlib.util
import os
import shutil
import sys


def need_browser(*programs):
    if importlib.util.find_spec("selenium") is None:
        print("python3-selenium is not installed; skipping")
        sys.exit(77)
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver") + programs:
        if not (os.path.exists(tool) or shutil.which(tool)):
            print(tool, "is not installed; skipping")
            sys.exit(77)


def chromium(scratch, window="1000,1300", extra=(), prefs=None):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--user-data-dir=" + os.path.join(scratch, "chromium"), "--window-size=" + window,
                "--lang=ja") + tuple(extra):
        o.add_argument(arg)
    o.add_experimental_option("prefs", {"intl.accept_languages": "ja", **(prefs or {})})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(60)
    return driver


def console_errors(driver):
    """The console's errors since the last call."""
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
