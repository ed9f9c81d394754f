"""What every test of the real window shares: a sandbox of its own for each run, one driver
session of the program, the retries of the driver's transient errors, screenshots, and the
runner of a file's tests, which waits for every process a test started before removing its
folder.

The window tests are driven by WebKitWebDriver through Selenium and run under a display (ctest
wraps them in xvfb-run).
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import traceback

from selenium import webdriver
from selenium.common.exceptions import InvalidSessionIdException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from process_cleanup import become_subreaper, end_descendants, end_process_tree, start  # noqa: E402

BROWSER_NAME = "mireval-agent"


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


# The services that the application asks by itself (the update check at start, the skill
# catalogue, installer and package downloads) point at a closed loopback port unless a test
# sets up its own: nothing reaches the Internet, and such a request fails at once.
CLOSED = "127.0.0.1:9"
OFFLINE_SERVICES = {
    "MIREVAL_AGENT_SERVICE_URL": f"http://{CLOSED}",
    "MIREVAL_UPDATE_ENDPOINT": f"https://{CLOSED}/updates/{{{{target}}}}/{{{{arch}}}}/{{{{current_version}}}}",
    "MIREVAL_CODEX_DESKTOP_PACKAGE_URL": f"https://{CLOSED}",
    "MIREVAL_INSTALLER_MIRROR_URL": f"https://{CLOSED}",
    "MIREVAL_GIT_OFFICIAL_URL": f"https://{CLOSED}",
    "MIREVAL_NODE_OFFICIAL_URL": f"https://{CLOSED}",
    "MIREVAL_PYTHON_OFFICIAL_URL": f"https://{CLOSED}",
}


def sandbox_env(root):
    home = os.path.join(root, "home")
    os.makedirs(home, exist_ok=True)
    env = {key: value for key, value in os.environ.items() if not key.startswith("MIREVAL_")}
    env.update(
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        TMPDIR=root,
        MIREVAL_REG_STORE=os.path.join(root, "registry.json"),
        no_proxy="127.0.0.1,localhost",
    )
    env.update(OFFLINE_SERVICES)
    return env


def retry_transient(action, attempts=5):
    """Runs `action` again after the driver's empty errors: on a loaded machine it now and then
    answers a script or a screenshot right after a load with one, and the next ask answers
    normally. A lost session is not retried."""
    for attempt in range(attempts):
        try:
            return action()
        except InvalidSessionIdException:
            raise
        except WebDriverException:
            if attempt == attempts - 1:
                raise
            time.sleep(0.5)


KEEP_DRAWING = """
const done = arguments[0];
if (!window.__e2eDot) {
  const dot = document.createElement("div");
  dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
  document.documentElement.append(dot);
  let odd = false;
  const tick = () => {
    odd = !odd;
    dot.style.background = odd ? "rgba(0,0,0,0.01)" : "rgba(0,0,0,0.02)";
    window.__e2eDot.frame = requestAnimationFrame(tick);
  };
  window.__e2eDot = { dot, frame: 0 };
  tick();
}
requestAnimationFrame(() => requestAnimationFrame(() => done()));
"""

STOP_DRAWING = """
const drawing = window.__e2eDot;
if (drawing) { cancelAnimationFrame(drawing.frame); drawing.dot.remove(); delete window.__e2eDot; }
"""


class Session:
    """One WebKitWebDriver process with one session of the program (one session per driver).
    Leaving it ends the driver and waits for the program and the web view's processes too."""

    def __init__(self, program, env):
        # The program and its web view's processes descend from the driver; once the driver
        # ends they are handed to this process, which can then wait for them.
        become_subreaper()
        self.port = free_port()
        self.driver_process = start(
            ["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        try:
            self.driver = self._start(program)
        except BaseException:
            end_process_tree(self.driver_process)
            raise

    def _start(self, program):
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.05)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = program
        options.add_argument("--automation")
        options.set_capability("browserName", BROWSER_NAME)
        return webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}", options=options)

    def wait_for_page(self):
        WebDriverWait(self.driver, 20, ignored_exceptions=(WebDriverException,)).until(
            lambda d: d.execute_script("return document.readyState") == "complete"
        )

    def text_becomes(self, element_id, predicate, timeout=30):
        element = retry_transient(lambda: self.driver.find_element(By.ID, element_id))
        WebDriverWait(self.driver, timeout).until(lambda _: predicate(retry_transient(lambda: element.text)))
        return element.text

    def click_and_read(self, button_id, timeout=30):
        self.driver.find_element(By.ID, button_id).click()
        return self.text_becomes(button_id + "-out", lambda text: text not in ("", "…"), timeout)

    def screenshot(self, shots, name):
        # The driver's screenshot waits for the window's next frame, and a page that does not
        # change draws none: a dot in a corner changes its (invisible) colour every frame while
        # the picture is taken. Two frames first, or the picture may still show the frame before.
        retry_transient(lambda: self.driver.execute_async_script(KEEP_DRAWING))
        try:
            os.makedirs(shots, exist_ok=True)
            retry_transient(lambda: self.driver.get_screenshot_as_file(os.path.join(shots, name + ".png")))
        finally:
            retry_transient(lambda: self.driver.execute_script(STOP_DRAWING))

    def __enter__(self):
        try:
            self.wait_for_page()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        try:
            self.driver.quit()
        finally:
            end_process_tree(self.driver_process)


def run_tests(tests, selected, run_one, label):
    """Runs each test (or those named in `selected`) in a fresh temporary folder, reports each,
    and answers the exit code: 1 when any failed. Whatever a test started is ended and waited
    for before its folder is removed."""
    if selected:
        # A misspelt name would otherwise run nothing and pass.
        unknown = sorted(set(selected) - {test.__name__ for test in tests})
        if unknown:
            print(f"no such test: {', '.join(unknown)}", flush=True)
            return 1
        tests = [test for test in tests if test.__name__ in selected]
    become_subreaper()
    failed = 0
    for test in tests:
        with tempfile.TemporaryDirectory() as root:
            began = time.monotonic()
            try:
                try:
                    run_one(test, root)
                finally:
                    end_descendants()
                print(f"PASS {test.__name__} ({time.monotonic() - began:.1f} s)", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {test.__name__}", flush=True)
                traceback.print_exc()
    print(f"{len(tests) - failed} of {len(tests)} {label} passed", flush=True)
    return 1 if failed else 0
