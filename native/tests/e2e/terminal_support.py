"""What the end-to-end tests of the workbench and the session history share: the fake agents
on PATH and the terminal view as the page draws it."""
import os

from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from page_support import NAV, button, path_of, wait_for_shell
from window_support import retry_transient

# A fake agent: answers the probe's version question; otherwise prints a known line with its
# arguments and a link, notes its process id, and echoes each input line until the word "bye".
# "size" prints the console's size as the agent sees it; "widths" a line of Latin letters, emoji
# and Chinese (WIDTHS_LINE).
FAKE_AGENT = """
if [ "$1" = "--version" ]; then echo "1.0.0"; exit 0; fi
echo $$ > "$HOME/{name}.pid"
printf '%s\\n' "$*" >> "$HOME/{name}.runs"
echo "FAKE-{upper} ready: $*"
echo "docs: http://127.0.0.1:9/docs/{name}"
while IFS= read -r line; do
  case "$line" in
    bye) echo "FAKE-{upper} bye"; exit 0 ;;
    size) echo "size: $(/bin/stty size)" ;;
    widths) printf 'W:ab\\360\\237\\230\\200\\344\\270\\255\\346\\226\\207cd\\360\\237\\232\\200|\\n' ;;
    *) echo "heard: $line" ;;
  esac
done
"""


# What "widths" prints, and the columns each of its characters takes as the agents count them.
WIDTHS_LINE = "W:ab😀中文cd🚀|"
WIDTHS = [("W", 1), (":", 1), ("a", 1), ("b", 1), ("😀", 2), ("中", 2), ("文", 2), ("c", 1), ("d", 1), ("🚀", 2),
          ("|", 1)]


def agent_tools():
    """node, claude and codex as fake tools (name -> script body)."""
    tools = {"node": "echo v22.14.0"}
    for name in ("claude", "codex"):
        tools[name] = FAKE_AGENT.replace("{name}", name).replace("{upper}", name.upper())
    return tools


# The rows of the shown terminal view, as drawn, with trailing blanks removed.
SHOWN_ROWS = """
const panel = document.querySelector('[role=tabpanel][aria-hidden=false]');
if (!panel) return null;
return [...panel.querySelectorAll('.xterm-rows > div')].map(
  (row) => row.textContent.replace(/\\u00a0/g, ' ').replace(/\\s+$/, ''));
"""


def shown_rows(driver):
    return driver.execute_script(SHOWN_ROWS) or []


def wait_for_row(driver, predicate, timeout=20):
    """Waits until a drawn row of the shown view satisfies `predicate`; answers that row."""
    found = []

    def check(d):
        rows = [row for row in shown_rows(d) if predicate(row)]
        found[:] = rows
        return bool(rows)

    WebDriverWait(driver, timeout).until(check, message=f"no such row in {shown_rows(driver)}")
    return found[0]


def type_line(driver, text):
    """Types into the shown view's widget as a user does, then Enter."""
    area = driver.find_element(By.CSS_SELECTOR, "[role=tabpanel][aria-hidden=false] .xterm-helper-textarea")
    area.send_keys(text + Keys.ENTER)


def go(driver, label):
    """Follows the visible navigation entry `label` (looked up again after the driver's empty
    errors)."""
    def find():
        for link in driver.find_elements(By.CSS_SELECTOR, f"{NAV} a"):
            if link.is_displayed() and link.text.startswith(label):
                return link
        return None

    # An entry that the shell draws anew between finding and clicking it is found again.
    for attempt in range(3):
        link = retry_transient(find)
        if link is None:
            raise AssertionError(f"no navigation entry {label}")
        try:
            link.click()
            return
        except StaleElementReferenceException:
            if attempt == 2:
                raise


# The window's size in the workbench tests: the shell's wide layout.
WIDE = (1366, 768)


def enter_workbench(session):
    """The wide window on the workbench, once the start-up probe has found the fake agents;
    answers the driver."""
    driver = session.driver
    driver.set_window_size(*WIDE)
    wait_for_shell(session)
    go(driver, "工作台")
    WebDriverWait(driver, 20).until(lambda d: path_of(d) == "/terminal")
    WebDriverWait(driver, 20).until(lambda d: button(d, "Claude").is_enabled())
    return driver


def wait_until(predicate, timeout=20, message="condition"):
    WebDriverWait(None, timeout).until(lambda _: predicate(), message=message)


def process_is_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()
