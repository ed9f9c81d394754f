#!/usr/bin/python3
"""End-to-end tests of the real window, driven by WebKitWebDriver through Selenium.

Runs under a display (ctest wraps it in xvfb-run). Every run gets a fresh home folder in a
temporary folder; screenshots go to --shots. Exit code 0 when every test passed.
"""
import argparse
import json
import os
import subprocess
import sys
import time

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from page_support import wait_for_shell
from window_support import HERE, Session, retry_transient, run_tests, sandbox_env

TITLE = "MirevalAgent助手 - Dravelo出品"


def test_calls_answer_and_reject(args, env):
    with Session(args.e2e_agent, env) as session:
        got = session.click_and_read("call")
        assert got == '"windows"', got
        expected = "rejected: invalid args `text` for command `e2e_echo`: command e2e_echo missing required key text"
        got = session.click_and_read("reject")
        assert got == expected, got
        got = session.click_and_read("unknown")
        assert got == "rejected: Command no_such_command not found", got
        session.screenshot(args.shots, "calls")


# Texts holding half of a UTF-16 pair, made by the page's script, sent as the page sends them;
# answered with the code points of each echo.
LONE_HALVES = """const done = arguments[arguments.length - 1];
const texts = ['a' + String.fromCharCode(0xD800) + 'b', String.fromCharCode(0xDE00, 0xD83D), '\\uD83D\\uDE00'];
Promise.all(texts.map((text) => window.__MIREVAL_INTERNALS__.invoke('e2e_echo', {text})))
  .then((answers) => done(answers.map((answer) => [...answer].map((c) => c.codePointAt(0)))),
        (error) => done('rejected: ' + error));"""


def test_lone_surrogates_arrive_as_replacement_characters(args, env):
    with Session(args.e2e_agent, env) as session:
        got = retry_transient(lambda: session.driver.execute_async_script(LONE_HALVES))
        assert got == [[0x61, 0xFFFD, 0x62], [0xFFFD, 0xFFFD], [0x1F600]], got


def test_worker_events_arrive_in_order(args, env):
    with Session(args.e2e_agent, env) as session:
        got = session.click_and_read("events", timeout=60)
        assert got == "1000 events in order", got
        session.screenshot(args.shots, "events")


def test_terminal_output_arrives_whole_and_in_order(args, env):
    # A few megabytes, so that the output travels in several batches while the page asks for
    # the session's buffer: a stand-in shell that prints "R", waits for a line and prints the file.
    root = env["TMPDIR"]
    line = "第 {:06d} 行 terminal output 终端输出\n"
    text = "".join(line.format(n) for n in range(100_000))
    output = os.path.join(root, "output.txt")
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)
    tools = os.path.join(root, "tools")
    os.makedirs(tools)
    shell = os.path.join(tools, "powershell")
    with open(shell, "w") as script:
        script.write(f"#!/bin/sh\nstty -opost -echo\nprintf R\nIFS= read -r line\nexec cat '{output}'\n")
    os.chmod(shell, 0o755)
    env = dict(env, PATH=tools + os.pathsep + env.get("PATH", "/usr/bin:/bin"))
    with Session(args.e2e_agent, env) as session:
        got = session.click_and_read("terminal-output", timeout=120)
        count, _, rest = got.partition(" characters, ")
        assert int(count) == len(text), got
        assert rest.endswith("faults: none"), got
        session.screenshot(args.shots, "terminal-output")


def test_local_storage_survives_restart(args, env):
    with Session(args.e2e_agent, env) as first:
        stored = first.click_and_read("store")
        assert stored.startswith("stored at "), stored
    with Session(args.e2e_agent, env) as second:
        got = second.driver.find_element(By.ID, "stored").text
        assert got == stored, (got, stored)
        second.screenshot(args.shots, "storage-after-restart")


def test_application_window(args, env):
    with Session(args.agent, env) as session:
        driver = session.driver
        assert driver.title == TITLE, driver.title
        assert driver.current_url.startswith("app://localhost/"), driver.current_url
        size = driver.get_window_size()
        assert (size["width"], size["height"]) == (1366, 768), size
        # A route of the page is no file: it answers the page document.
        driver.get("app://localhost/skills")
        session.wait_for_page()
        assert driver.title == TITLE, driver.title
        # Navigation away from the application's origin is refused.
        driver.execute_script("location.href = 'http://127.0.0.1:9/elsewhere'")
        time.sleep(0.5)
        assert driver.current_url.startswith("app://localhost/"), driver.current_url
        # The window never gets smaller than 800 by 600.
        driver.set_window_size(500, 400)
        size = driver.get_window_size()
        assert size["width"] >= 800 and size["height"] >= 600, size
        session.screenshot(args.shots, "window")


def test_refused_plugin_call_shows_the_acl_text(args, env):
    with Session(args.e2e_agent, env) as session:
        got = session.click_and_read("acl")
        assert got == "rejected: Command plugin:window|set_title not allowed by ACL", got
        assert session.driver.title == TITLE, session.driver.title
        assert session.click_and_read("version") == "0.4.0"
        session.screenshot(args.shots, "plugin-refused")


def test_folder_dialog_answer_reaches_the_page(args, env):
    chosen = os.path.join(env["HOME"], "项目 folder")
    env = dict(env, MIREVAL_TEST_FOLDER_CHOICE=chosen)
    with Session(args.e2e_agent, env) as session:
        got = session.click_and_read("folder")
        assert got == json.dumps(chosen, ensure_ascii=False), got
    env["MIREVAL_TEST_FOLDER_CHOICE"] = ""
    with Session(args.e2e_agent, env) as session:
        assert session.click_and_read("folder") == "null"


def test_clipboard_round_trip(args, env):
    with Session(args.e2e_agent, env) as session:
        got = session.click_and_read("clipboard")
        assert got == "round trip ok", got


def test_new_window_link_goes_to_the_opener_only(args, env):
    opened = os.path.join(env["TMPDIR"], "opened-urls.txt")
    env = dict(env, MIREVAL_TEST_OPENED_URLS=opened)
    with Session(args.e2e_agent, env) as session:
        driver = session.driver
        driver.find_element(By.ID, "blank-link").click()
        WebDriverWait(driver, 10).until(lambda _: os.path.exists(opened))
        # A script's window.open (as a terminal link does) takes the same road; other schemes
        # go nowhere.
        driver.find_element(By.ID, "blank-file-link").click()
        driver.find_element(By.ID, "window-open").click()
        WebDriverWait(driver, 10).until(lambda _: len(open(opened, encoding="utf-8").read().splitlines()) >= 2)
        time.sleep(0.5)
        with open(opened, encoding="utf-8") as log:
            lines = log.read().splitlines()
        assert lines == ["https://shop.example.com/buy?from=e2e", "http://127.0.0.1:9/from-script"], lines
        assert len(driver.window_handles) == 1, driver.window_handles
        assert driver.current_url.startswith("app://localhost/"), driver.current_url
        session.screenshot(args.shots, "new-window-link")


def test_a_dropped_file_gives_the_four_drop_events(args, env):
    dropped = os.path.join(env["TMPDIR"], "拖放 file.txt")
    with open(dropped, "w", encoding="utf-8") as file:
        file.write("dropped\n")
    with Session(args.e2e_agent, env) as session:
        driver = session.driver
        WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "drops").get_attribute("data-ready") == "yes")
        rect = driver.get_window_rect()
        point = (rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2)
        drag = subprocess.run(
            ["/usr/bin/python3", os.path.join(HERE, "drag_source.py"), str(point[0]), str(point[1]), dropped],
            env=env, capture_output=True, text=True, timeout=60,
        )
        assert drag.returncode == 0, drag.stderr
        expected = [f"enter {dropped}", "over", "leave", f"enter {dropped}", "over", f"drop {dropped}"]
        got = session.text_becomes("drops", lambda text: text.endswith(f"drop {dropped}"), timeout=10)
        assert got.splitlines() == expected, got
        positions = json.loads(driver.find_element(By.ID, "drops").get_attribute("data-positions"))
        assert all(0 <= x <= rect["width"] and 0 <= y <= rect["height"] for _, x, y in positions), positions
        driver.execute_script("document.getElementById('drops').scrollIntoView()")
        session.screenshot(args.shots, "file-drop")


def test_alert_does_not_block_the_page(args, env):
    with Session(args.agent, env) as session:
        driver = session.driver
        # The page's script routes alerts to the native dialog; it runs once the document's
        # static frame has been painted.
        wait_for_shell(session)
        went_on = driver.execute_script("window.alert('登录失败'); return 'went on';")
        assert went_on == "went on", went_on
        try:
            text = driver.switch_to.alert.text
            raise AssertionError(f"the web view shows its own alert: {text}")
        except NoAlertPresentException:
            pass
        session.screenshot(args.shots, "alert-native")


def test_exit_101_without_display(args, env):
    bare = {key: value for key, value in env.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = subprocess.run([args.agent], env=bare, capture_output=True, text=True, timeout=60)
    assert run.returncode == 101, (run.returncode, run.stderr)
    assert "Failed to setup app: " in run.stderr, run.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True, help="the application")
    parser.add_argument("--e2e-agent", required=True, help="the application with the bridge test page")
    parser.add_argument("--shots", required=True, help="folder for screenshots")
    parser.add_argument("tests", nargs="*", help="names of tests to run (default: all)")
    args = parser.parse_args()
    tests = [value for name, value in globals().items() if name.startswith("test_")]
    return run_tests(tests, args.tests, lambda test, root: test(args, sandbox_env(root)), "end-to-end tests")

if __name__ == "__main__":
    sys.exit(main())
