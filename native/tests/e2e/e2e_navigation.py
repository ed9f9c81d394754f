#!/usr/bin/python3
"""The application's page through many navigations in one WebDriver session: loads of other
routes, history back and forward, and a quiet spell. After each step the shell is drawn and the
page's calls answer; at the end the program has printed no sanitizer report and the session
ends normally.
"""
import os
import sys
import time

from selenium.webdriver.support.ui import WebDriverWait

from page_support import ORIGIN, page_env, page_main, wait_for_shell, write_tool
from window_support import Session, retry_transient

# One call through the bridge, as the page makes them.
PLATFORM = """const done = arguments[arguments.length - 1];
window.__MIREVAL_INTERNALS__.invoke('get_platform').then(done, (error) => done('rejected: ' + error));"""

# The engine lets go of the script context it reads the page's messages in once none has come
# for about ten seconds; that release ran the engine's own objects through code of the program.
QUIET_SPELL_S = 15

# (how, where the view is afterwards): "get" loads the route as a new document; "quiet" sends
# nothing for a while.
STEPS = [
    ("get", "/skills"),
    ("get", "/session-history"),
    ("get", "/terminal"),
    ("back", "/session-history"),
    ("back", "/skills"),
    ("forward", "/session-history"),
    ("quiet", "/session-history"),
    ("get", "/sub2api"),
    ("get", "/user"),
    ("back", "/sub2api"),
    ("get", "/"),
]

# What the sanitizers begin their reports with.
REPORT_MARKS = ("runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer")


def program_with_stderr_to(root, program, log):
    """A program that runs `program` with its standard error (which the driver does not keep)
    appended to `log`."""
    return write_tool(os.path.join(root, "program"), "mireval-agent", f'exec "{program}" "$@" 2>>"{log}"')


def navigate(program, env, shown):
    with Session(program, env) as session:
        driver = session.driver
        wait_for_shell(session)
        for how, path in STEPS:
            if how == "get":
                driver.get(ORIGIN + path)
            elif how == "back":
                driver.back()
            elif how == "forward":
                driver.forward()
            else:
                time.sleep(QUIET_SPELL_S)
            session.wait_for_page()
            WebDriverWait(driver, 20).until(lambda d: d.current_url == ORIGIN + path)
            wait_for_shell(session)
            answer = retry_transient(lambda: driver.execute_async_script(PLATFORM))
            assert answer == "windows", (how, path, answer)
            shown.append(path)


def test_many_navigations_in_one_session(args, root):
    log = os.path.join(root, "program-stderr.txt")
    program = program_with_stderr_to(root, args.agent, log)
    shown = []
    failure = None
    try:
        navigate(program, page_env(root, {}), shown)
    except Exception as error:  # a report, when there is one, says more
        failure = error
    stderr = ""
    if os.path.exists(log):
        with open(log, errors="replace") as f:
            stderr = f.read()
    assert not any(mark in stderr for mark in REPORT_MARKS), f"after {shown}:\n{stderr}"
    if failure is not None:
        raise failure
    assert shown == [path for _, path in STEPS], shown


def main():
    return page_main(globals(), "navigation end-to-end tests")


if __name__ == "__main__":
    sys.exit(main())
