#!/usr/bin/python3
"""End-to-end tests of the workbench under a flood of output in the real window: typing into the
shown tab while a hidden one floods, Ctrl-C during a flood, and a full-screen program drawn
again at the right width when the user comes back to the workbench."""
import contextlib
import os
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from page_support import button, page_env, page_main, path_of
from terminal_support import agent_tools, enter_workbench, go, shown_rows, type_line, wait_for_row
from window_support import Session


# An agent that floods its console without end (the shell's PATH holds only the fake tools).
FLOOD_AGENT = """
if [ "$1" = "--version" ]; then echo "1.0.0"; exit 0; fi
exec /usr/bin/yes '洪水 flood 0123456789 终端输出 abcdefghijklmnopqrstuvwxyz'
"""

# A full-screen agent: on the alternate screen, a frame as wide and high as the console, drawn
# with cursor moves and erases, again whenever the console's size changes.
FULL_SCREEN_AGENT = r"""
if [ "$1" = "--version" ]; then echo "1.0.0"; exit 0; fi
draw() {
  set -- $(/bin/stty size)
  rows=$1; cols=$2
  border="+$(printf '%*s' $((cols - 2)) '' | /usr/bin/tr ' ' '-')+"
  printf '\033[?1049h\033[H\033[2J%s' "$border"
  i=2
  while [ $i -lt $rows ]; do printf '\033[%d;1H|\033[K\033[%d;%dH|' $i $i $cols; i=$((i + 1)); done
  printf '\033[%d;1H%s\033[2;3Hscreen %sx%s' $rows "$border" $cols $rows
}
trap draw WINCH
draw
while :; do /bin/sleep 0.2; done
"""


def start(driver, agent, caption):
    button(driver, agent).click()
    WebDriverWait(driver, 20).until(
        lambda d: caption in [tab.text for tab in d.find_elements(By.CSS_SELECTOR, "[role=tab]")],
        message=f"no tab {caption}")


def open_workbench(session, project):
    driver = enter_workbench(session)
    button(driver, "浏览").click()
    field = driver.find_element(By.CSS_SELECTOR, "main input[type=text]")
    WebDriverWait(driver, 10).until(lambda _: field.get_attribute("value") == project)
    return driver


def sandbox(root, tools):
    env = page_env(root, tools)
    project = os.path.join(root, "项目")
    os.makedirs(project)
    env["MIREVAL_TEST_FOLDER_CHOICE"] = project
    return env, project


def rows_stop_changing(driver, timeout=20):
    """Waits until the shown rows read the same twice, a second apart; answers them."""
    last = [None]

    def settled(d):
        rows = shown_rows(d)
        same = rows == last[0]
        last[0] = rows
        return rows if same else False

    return WebDriverWait(driver, timeout, poll_frequency=1).until(settled, message="the rows keep changing")


@contextlib.contextmanager
def flooding_tab(args, root):
    """A window on the workbench whose first tab, Codex 1, floods; yields the session."""
    tools = agent_tools()
    tools["codex"] = FLOOD_AGENT
    env, project = sandbox(root, tools)
    with Session(args.agent, env) as session:
        driver = open_workbench(session, project)
        start(driver, "Codex", "Codex 1")
        wait_for_row(driver, lambda row: "洪水 flood" in row)
        yield session


def shown_input(driver):
    return driver.find_element(By.CSS_SELECTOR, "[role=tabpanel][aria-hidden=false] .xterm-helper-textarea")


def test_typing_while_a_hidden_tab_floods(args, root):
    with flooding_tab(args, root) as session:
        driver = session.driver
        start(driver, "Claude", "Claude 2")
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE ready:")
        # Keystroke by keystroke, while the hidden tab keeps flooding: each line comes back whole.
        area = shown_input(driver)
        lines = [f"line{n:02d} abcdefghijklmnopqrstuvwxyz 0123456789" for n in range(5)]
        for line in lines:
            for key in line:
                area.send_keys(key)
            area.send_keys(Keys.ENTER)
        for line in lines:
            wait_for_row(driver, lambda row, line=line: row == f"heard: {line}", timeout=60)
        heard = [row for row in shown_rows(driver) if row.startswith("heard: ")]
        assert heard == [f"heard: {line}" for line in lines], heard
        session.screenshot(args.shots, "flood-typed-beside-a-hidden-flood")
        # The hidden view parses its flood but draws none of it while hidden.
        hidden_rows = "return document.querySelector('[role=tabpanel][aria-hidden=true] .xterm-rows').textContent"
        before = driver.execute_script(hidden_rows)
        time.sleep(1)
        assert driver.execute_script(hidden_rows) == before
        # The hidden tab is still flooding and is drawn when shown.
        driver.find_element(By.CSS_SELECTOR, "[role=tab]").click()
        wait_for_row(driver, lambda row: "洪水 flood" in row)


def test_ctrl_c_during_a_flood_ends_the_scrolling(args, root):
    with flooding_tab(args, root) as session:
        driver = session.driver
        shown_input(driver).send_keys(Keys.CONTROL + "c")
        rows_stop_changing(driver)
        # The shell is back and answers.
        type_line(driver, "echo after-$((6 * 7))")
        wait_for_row(driver, lambda row: row == "after-42")
        rows = rows_stop_changing(driver)
        assert "after-42" in rows, rows
        session.screenshot(args.shots, "flood-ctrl-c")


def test_full_screen_program_is_drawn_again_at_the_right_width(args, root):
    tools = agent_tools()
    tools["claude"] = FULL_SCREEN_AGENT
    env, project = sandbox(root, tools)
    with Session(args.agent, env) as session:
        driver = open_workbench(session, project)
        start(driver, "Claude", "Claude 1")
        # The console follows the widget: the frame is drawn at its width, wider than 80.
        row = wait_for_row(driver, lambda row: row.startswith("|") and "screen " in row and "screen 80x24" not in row)
        size = row.split("screen ")[1].rstrip("|").strip()
        cols, rows = (int(value) for value in size.split("x"))
        assert cols > 80, size
        session.screenshot(args.shots, "flood-full-screen")

        go(driver, "历史记录")
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/session-history")
        go(driver, "工作台")
        WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.CSS_SELECTOR, "[role=tabpanel] .xterm-rows"))
        drawn = rows_stop_changing(driver)
        border = "+" + "-" * (cols - 2) + "+"
        assert len(drawn) == rows, (len(drawn), rows, drawn)
        assert drawn[0] == border and drawn[-1] == border, drawn
        for line in drawn[1:-1]:
            assert line.startswith("|") and line.endswith("|") and len(line) == cols, drawn
        assert [line for line in drawn if "screen " in line] == [drawn[1]], drawn
        assert drawn[1].split("screen ")[1].rstrip("|").strip() == size, drawn
        session.screenshot(args.shots, "flood-full-screen-returned")

        # Typing goes to the terminal without a click: it took the focus on the way back.
        active = driver.execute_script("return document.activeElement && document.activeElement.className")
        assert "xterm-helper-textarea" in (active or ""), active


if __name__ == "__main__":
    sys.exit(page_main(globals(), "workbench flood end-to-end tests"))
