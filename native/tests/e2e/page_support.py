"""What the end-to-end tests of the application's page share: the sandbox with a PATH of fake
tools, the shell's landmarks, and the main of a test file.

A test file `e2e_<name>.py` in this folder becomes the ctest entry `e2e.<name>`, run under
xvfb-run with `--agent PROGRAM --shots FOLDER [TEST ...]`; its tests are the functions whose
names begin with "test_", each called as test(args, root) with a fresh temporary folder.
"""
import argparse
import os
import shutil
import stat
import time

from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from window_support import retry_transient, run_tests, sandbox_env

ORIGIN = "app://localhost"
NAV = 'nav[aria-label="Primary navigation"]'


def write_tool(bin_dir, name, body):
    """A fake tool: a /bin/sh script named `name` in `bin_dir` with `body` after its first line."""
    os.makedirs(bin_dir, exist_ok=True)
    path = os.path.join(bin_dir, name)
    with open(path, "w") as script:
        script.write(f"#!/bin/sh\n{body}\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


def page_env(root, tools):
    """The sandbox of window_support (home, registry store, temporary folder under `root`) with PATH
    holding only the fake tools `tools` (name -> script body) and the driver to start."""
    env = sandbox_env(root)
    bin_dir = os.path.join(root, "bin")
    os.makedirs(bin_dir)
    for name, body in tools.items():
        write_tool(bin_dir, name, body)
    # The driver is started by name and passes its environment on to the application.
    driver = shutil.which("WebKitWebDriver")
    assert driver, "WebKitWebDriver is not on PATH"
    os.symlink(driver, os.path.join(bin_dir, "WebKitWebDriver"))
    env["PATH"] = bin_dir
    return env


def path_of(driver):
    url = driver.current_url
    assert url.startswith(ORIGIN + "/"), url
    return url[len(ORIGIN):]


def script_with_retry(driver, script, *args):
    """`driver.execute_script` for a script that may run twice. The driver now and then answers a
    script right after a load or a route change with an empty error (seen on a loaded machine,
    never reproduced alone); a second ask answers normally."""
    return retry_transient(lambda: driver.execute_script(script, *args))


def wait_for_shell(session):
    """Waits until the page's script has drawn the shell: the document's own static frame,
    marked data-static-frame, shows it before."""
    # One script, not element look-ups: the driver's handle of a node that the script replaces
    # while it is being found goes stale.
    WebDriverWait(session.driver, 20).until(
        lambda d: d.execute_script(
            "return !!document.querySelector(arguments[0]) && !document.querySelector('[data-static-frame]')", NAV
        )
    )


def set_viewport_width(driver, width):
    """Sizes the window so that the page's viewport is exactly `width` CSS pixels wide."""
    for _ in range(3):
        inner = driver.execute_script("return window.innerWidth")
        if inner == width:
            return
        size = driver.get_window_size()
        driver.set_window_size(size["width"] + width - inner, size["height"])
        time.sleep(0.2)
    assert driver.execute_script("return window.innerWidth") == width


def button(scope, text):
    """The first shown button of `scope` (the driver or an element) whose text is `text`, blanks
    around it aside. One that the page redraws while it is looked at counts as not found, so that
    waits try again."""
    try:
        for element in scope.find_elements(By.XPATH, f'.//button[normalize-space()="{text}"]'):
            if element.is_displayed():
                return element
    except StaleElementReferenceException:
        pass
    raise NoSuchElementException(f"no button {text}")


# The driver's element text runs block boxes together; the page's own innerText keeps them apart.
LINES = """const element = document.querySelector(arguments[0]);
return element ? element.innerText : null;"""


def lines_of(driver, selector):
    """The non-empty text lines of the first element that matches `selector` as drawn, or None
    when none does."""
    text = driver.execute_script(LINES, selector)
    return None if text is None else [line.strip() for line in text.splitlines() if line.strip()]


def wait_for_lines(driver, selector, expected, timeout=30):
    """Waits until the lines of `selector` equal `expected` (a list, or None for no element) or
    satisfy it (a function of the lines); answers them."""
    test = expected if callable(expected) else (lambda lines: lines == expected)
    seen = []

    def settled(_):
        seen[:] = [lines_of(driver, selector)]
        return test(seen[0])

    try:
        # The driver now and then answers a script with an empty error on a busy machine: ask again.
        WebDriverWait(driver, timeout, ignored_exceptions=[WebDriverException]).until(settled)
    except Exception:
        raise AssertionError(f"{selector}: {seen[0] if seen else None!r}, expected {expected!r}")
    return seen[0]


# Notices leave after 4 s, and on a busy machine a poll can miss one: a recorder in the page
# keeps every text that elements of a selector have shown, in order.
RECORD = """const selector = arguments[0];
const seen = (window.__mirevalSeen ??= {});
if (!seen[selector]) {
  seen[selector] = [];
  const note = () => document.querySelectorAll(selector).forEach((element) => {
    const text = element.textContent;
    if (text && seen[selector].at(-1) !== text) seen[selector].push(text);
  });
  new MutationObserver(note).observe(document.body, {subtree: true, childList: true, characterData: true});
  note();
}
return seen[selector];"""


def recorded_texts(driver, selector):
    """Every text that elements of `selector` have shown since the first call for it."""
    return driver.execute_script(RECORD, selector)


# A notice leaves 4 s after it is shown, by a timer of its own that a later notice neither stops
# nor restarts: a notice shown within 4 s of an earlier one may be cleared by the earlier one's
# timer, on a busy machine before it is ever drawn. A watcher in the page notes when a notice
# text last appeared (in the page's own time) and answers how long ago that was.
NOTICE_MS = 4000
NOTICE_AGE = """
if (!window.__mirevalNoticeAge) {
  const age = (window.__mirevalNoticeAge = { texts: [], shown: -1e9 });
  const note = () => {
    const texts = [...document.querySelectorAll('main [role="alert"], main [role="status"]')].map((e) => e.textContent);
    if (texts.some((text) => text && !age.texts.includes(text))) age.shown = performance.now();
    age.texts = texts;
  };
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  note();
}
return performance.now() - window.__mirevalNoticeAge.shown;"""


def watch_notices(driver):
    """Starts the page's notice watcher (a new document needs it again)."""
    script_with_retry(driver, NOTICE_AGE)


def wait_until_notices_are_old(driver, timeout=60):
    """Waits until every notice shown so far is past its 4 s, so that no earlier timer clears
    the notice of the next action: call it before an action whose notice the test reads."""
    WebDriverWait(driver, timeout, ignored_exceptions=[WebDriverException]).until(
        lambda d: d.execute_script(NOTICE_AGE) >= NOTICE_MS, "a notice stays new")


def record_from_now(driver, selector="main"):
    """Starts recording anew what `selector` shows (e.g. just before a click whose notice will
    leave after a few seconds)."""
    driver.execute_script("window.__mirevalSeen = {}")
    recorded_texts(driver, selector)


def has_shown(driver, text, selector="main"):
    """Whether `text` is in what `selector` shows now or has shown since recording began."""
    return any(text in shown for shown in recorded_texts(driver, selector) + [driver.execute_script(
        "return document.querySelector(arguments[0])?.innerText ?? ''", selector)])


def wait_for_text(driver, selector, test, after=0, timeout=30):
    """Waits until a text recorded for `selector`, beyond the first `after`, passes `test`."""
    found = []

    def shown(_):
        found[:] = [text for text in recorded_texts(driver, selector)[after:] if test(text)]
        return bool(found)

    try:
        WebDriverWait(driver, timeout, ignored_exceptions=[WebDriverException]).until(shown)
    except Exception:
        raise AssertionError(f"{selector}: {recorded_texts(driver, selector)!r}")
    return found[0]


def page_main(namespace, label, prepare=lambda root: root):
    """The main of a page test file: `namespace` is its globals(); each test is called as
    test(args, prepare(root)) (by default with the temporary folder itself)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True, help="the application")
    parser.add_argument("--shots", required=True, help="folder for screenshots")
    parser.add_argument("tests", nargs="*", help="names of tests to run (default: all)")
    args = parser.parse_args()
    tests = [value for name, value in namespace.items() if name.startswith("test_") and callable(value)]
    return run_tests(tests, args.tests, lambda test, root: test(args, prepare(root)), label)
