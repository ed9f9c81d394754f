#!/usr/bin/python3
"""End-to-end tests of the terminal view as a user meets it with an agent that asks the terminal
questions and tracks the mouse, with real pointer buttons and keys: coming back to the workbench
sends the shell nothing, a right click belongs to the program that tracks the mouse, one key
leads the focus out of the terminal, and the tab strip and its captions at 1366 and 800 px."""
import contextlib
import os
import re
import sys
import time

from selenium.webdriver.support.ui import WebDriverWait

import x_input
from e2e_history import claude_log, expand, in_group
from page_support import button, page_env, page_main, path_of, set_viewport_width
from terminal_support import enter_workbench, go, shown_rows, type_line, wait_for_row, wait_until
from window_support import Session

# A fake agent. "queries" asks what full-screen agents ask the terminal at their start (focus
# reports on, the device attributes, a mode, the cursor position, the colours), keeps the
# answers it gets for two seconds and ends (focus reports off again), back to the shell; "mouse" switches mouse reports on
# and "keys" does not, and both then keep every byte they read.
AGENT = r"""
if [ "$1" = "--version" ]; then echo "1.0.0"; exit 0; fi
echo "AGENT ready"
while IFS= read -r line; do
  case "$line" in
    queries)
      /bin/stty raw -echo
      printf '\033[?1004h\033[c\033[?2004$p\033[6n\033]10;?\007\033]11;?\007'
      /usr/bin/timeout --foreground 2 /bin/cat > "$HOME/answers.raw"
      /bin/stty sane
      printf '\033[?1004l'
      echo "AGENT asked"
      exit 0 ;;
    mouse)
      printf '\033[?1000h\033[?1006h'
      echo "AGENT tracks the mouse"
      /bin/stty raw -echo
      exec /bin/cat > "$HOME/agent.raw" ;;
    keys)
      echo "AGENT records keys"
      /bin/stty raw -echo
      exec /bin/cat > "$HOME/agent.raw" ;;
  esac
done
"""

# Typed at the shell's prompt: keeps every byte the shell's console then reads.
RECORD = 'echo "SHELL records"; /bin/stty raw -echo; exec /bin/cat > "$HOME/shell.raw"'

TERMINAL = "[role=tabpanel][aria-hidden=false] .xterm-screen"
MENU_ITEMS = "return [...document.querySelectorAll('[role=menu] [role=menuitem]')].map((item) => item.textContent);"
CENTRE = """const box = document.querySelector(arguments[0]).getBoundingClientRect();
return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];"""
WRITE_CLIPBOARD = """
const [text, done] = arguments;
window.__MIREVAL_INTERNALS__.invoke('plugin:clipboard-manager|write_text', {text}).then(() => done(true), done);
"""
# What has the keyboard focus: its role, name and class.
FOCUSED = """const element = document.activeElement;
return [element.getAttribute('role'), element.getAttribute('aria-label') || element.textContent, element.className];"""


def tools():
    return {"node": "echo v22.14.0", "claude": AGENT, "codex": AGENT, "record": RECORD}


def raw(home, name):
    path = os.path.join(home, name)
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def on_screen(driver, selector):
    WebDriverWait(driver, 10).until(lambda d: d.execute_script("return !!document.querySelector(arguments[0])", selector),
                                    message=selector)
    x, y = driver.execute_script(CENTRE, selector)
    rect = driver.get_window_rect()
    return rect["x"] + x, rect["y"] + y


def start_agent(driver, root, label="Claude"):
    project = os.path.join(root, "project")
    os.makedirs(project, exist_ok=True)
    field = driver.find_element("css selector", "main input[type=text]")
    if field.get_attribute("value") != project:
        button(driver, "浏览").click()
        WebDriverWait(driver, 10).until(lambda _: field.get_attribute("value") == project)
    count = len(driver.find_elements("css selector", "[role=tab]"))
    button(driver, label).click()
    WebDriverWait(driver, 20).until(
        lambda d: len(d.find_elements("css selector", "[role=tab]")) == count + 1 and button(d, "Claude").is_enabled())


def session_env(root):
    env = page_env(root, tools())
    env.update(MIREVAL_TEST_FOLDER_CHOICE=os.path.join(root, "project"))
    return env


@contextlib.contextmanager
def agent_told(args, root, command, answer):
    """A window with one agent's tab, the agent told `command` and its row `answer` drawn:
    yields the session, its driver and the home folder."""
    env = session_env(root)
    with Session(args.agent, env) as session:
        driver = enter_workbench(session)
        start_agent(driver, root)
        wait_for_row(driver, lambda row: row == "AGENT ready")
        type_line(driver, command)
        wait_for_row(driver, lambda row: row == answer)
        yield session, driver, env["HOME"]


def test_coming_back_sends_the_shell_nothing(args, root):
    with agent_told(args, root, "queries", "AGENT asked") as (session, driver, home):
        # The questions asked live are answered.
        answers = raw(home, "answers.raw")
        assert "\x1b[?1;2c" in answers and re.search(r"\x1b\[\d+;\d+R", answers), repr(answers)
        type_line(driver, "record")
        wait_for_row(driver, lambda row: row == "SHELL records")
        wait_until(lambda: os.path.exists(os.path.join(home, "shell.raw")), message="the shell does not record")

        # Away and back: the view draws the old output again, queries included, and the shell
        # reads nothing of what the widget made of them.
        go(driver, "历史记录")
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/session-history")
        go(driver, "工作台")
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/terminal")
        wait_for_row(driver, lambda row: row == "SHELL records")
        time.sleep(2)
        session.screenshot(args.shots, "terminal-view-returned")
        assert raw(home, "shell.raw") == "", repr(raw(home, "shell.raw"))
        type_line(driver, "echo ok")
        wait_until(lambda: raw(home, "shell.raw") in ("echo ok\r", "echo ok\n"), message=repr(raw(home, "shell.raw")))


MOUSE_PRESS = re.compile(r"\x1b\[<2;\d+;\d+M")


def test_a_right_click_belongs_to_the_program_that_tracks_the_mouse(args, root):
    with agent_told(args, root, "mouse", "AGENT tracks the mouse") as (session, driver, home):
        point = on_screen(driver, TERMINAL)

        # A right click: reported to the program once, and no menu, the page's or the engine's.
        x_input.click(*point, 3)
        wait_until(lambda: MOUSE_PRESS.search(raw(home, "agent.raw")), message=repr(raw(home, "agent.raw")))
        time.sleep(1)
        assert driver.execute_script(MENU_ITEMS) == [] and x_input.shown_popups() == []
        reported = raw(home, "agent.raw")
        assert len(MOUSE_PRESS.findall(reported)) == 1, repr(reported)
        session.screenshot(args.shots, "terminal-view-tracked-click")

        # Shift+right click: the view's menu, and nothing for the program.
        x_input.click_holding(*point, 3, "Shift")
        WebDriverWait(driver, 5).until(lambda d: d.execute_script(MENU_ITEMS) == ["复制", "粘贴"])
        session.screenshot(args.shots, "terminal-view-shift-menu")
        set_viewport_width(driver, 800)
        session.screenshot(args.shots, "terminal-view-shift-menu-800")
        set_viewport_width(driver, 1366)
        assert raw(home, "agent.raw") == reported, repr(raw(home, "agent.raw"))

        # 粘贴 pastes once.
        assert driver.execute_async_script(WRITE_CLIPBOARD, "右键粘贴") is True
        x_input.click(*on_screen(driver, "[role=menu] [role=menuitem]:nth-child(2)"))
        wait_until(lambda: raw(home, "agent.raw").endswith("右键粘贴"), message=repr(raw(home, "agent.raw")))
        time.sleep(1)
        assert raw(home, "agent.raw") == reported + "右键粘贴", repr(raw(home, "agent.raw"))
        assert driver.execute_script(MENU_ITEMS) == []


def focused(driver):
    return driver.execute_script(FOCUSED)


def test_one_key_leads_out_of_the_terminal(args, root):
    with agent_told(args, root, "keys", "AGENT records keys") as (session, driver, home):
        area = focused(driver)
        assert "xterm-helper-textarea" in area[2] and "F6" in area[1], area

        # Tab is the program's; F6 leads to the tab strip and never reaches the program.
        x_input.press_keys("Tab")
        wait_until(lambda: raw(home, "agent.raw") == "\t", message=repr(raw(home, "agent.raw")))
        assert focused(driver) == area
        x_input.press_keys("F6")
        WebDriverWait(driver, 5).until(lambda d: focused(d)[:2] == ["tab", "Claude 1"], message=str(focused(driver)))
        session.screenshot(args.shots, "terminal-view-left-by-key")

        # And back by Tab, through the tab's close button, into the terminal.
        stops = []
        for _ in range(4):
            x_input.press_keys("Tab")
            time.sleep(0.3)
            stops.append(focused(driver))
            if "xterm-helper-textarea" in stops[-1][2]:
                break
        assert stops[0][1] == "Close Claude 1" and stops[-1] == area, stops
        x_input.press_keys("z")
        wait_until(lambda: raw(home, "agent.raw") == "\tz", message=repr(raw(home, "agent.raw")))


STRIP = """
const strip = document.querySelector('[role=tablist]');
const active = strip.querySelector('[role=tab][aria-selected=true]').parentElement.getBoundingClientRect();
const box = strip.getBoundingClientRect();
return {inView: active.left >= box.left - 0.5 && active.right <= box.left + strip.clientWidth + 0.5,
        overflows: strip.scrollWidth > strip.clientWidth};
"""
TABS = """return [...document.querySelectorAll('[role=tab]')].map((tab) => [tab.textContent, tab.title,
  tab.scrollWidth <= tab.clientWidth && tab.getClientRects().length === 1 && tab.offsetHeight < 40]);"""

# Resumed titles: an emoji where 18 UTF-16 units end, an emoji of joined characters there, and
# a title of three lines.
EMOJI_TITLE = "a" * 17 + "😀" + "尾巴"
JOINED_TITLE = "修复" * 8 + "b" + "👩‍💻" + "和更多"
LINES_TITLE = "第一行\n第二行\r\n第三行"


def test_tab_strip_and_captions_at_1366_and_800(args, root):
    env = session_env(root)
    home = env["HOME"]
    projects = []
    for number, title in enumerate([EMOJI_TITLE, JOINED_TITLE, LINES_TITLE]):
        project = os.path.join(root, f"resumed-{number}")
        os.makedirs(project)
        claude_log(home, project, f"session-{number}", title, time.time() - number * 60)
        projects.append(project)
    with Session(args.agent, env) as session:
        driver = enter_workbench(session)
        # Resumed tabs: whole characters, on one line.
        for project in projects:
            go(driver, "历史记录")
            WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/session-history")
            WebDriverWait(driver, 20).until(
                lambda d: d.find_elements("css selector", f'main [role=group][aria-label="{project}"]'), message=project)
            expand(driver, project)
            in_group(driver, project, "恢复会话").click()
            WebDriverWait(driver, 20).until(lambda d: path_of(d) == "/terminal")
            wait_for_row(driver, lambda row: row == "AGENT ready")
        captions = [f"Claude {'a' * 17}😀...", f"Claude {'修复' * 8}b👩‍💻...", "Claude 第一行 第二行 第三行"]
        tabs = driver.execute_script(TABS)
        assert [tab[0] for tab in tabs] == captions, tabs
        assert [tab[1] for tab in tabs] == [f"{caption} - {project}" for caption, project in zip(captions, projects)], tabs
        assert all(tab[2] for tab in tabs), tabs
        session.screenshot(args.shots, "terminal-view-captions-1366")

        # Ten tabs; narrowed from 1366 to 800 the active last one stays in view.
        while len(driver.execute_script(TABS)) < 10:
            start_agent(driver, root, "Codex")
        WebDriverWait(driver, 5).until(lambda d: d.execute_script(STRIP)["inView"], message=str(driver.execute_script(STRIP)))
        session.screenshot(args.shots, "terminal-view-ten-tabs-1366")
        set_viewport_width(driver, 800)
        WebDriverWait(driver, 5).until(lambda d: d.execute_script(STRIP) == {"inView": True, "overflows": True},
                                       message=str(driver.execute_script(STRIP)))
        session.screenshot(args.shots, "terminal-view-ten-tabs-800")
        assert all(tab[2] for tab in driver.execute_script(TABS))
        # And widened again, it is still there.
        set_viewport_width(driver, 1366)
        WebDriverWait(driver, 5).until(lambda d: d.execute_script(STRIP)["inView"])
        assert shown_rows(driver)


if __name__ == "__main__":
    sys.exit(page_main(globals(), "terminal view end-to-end tests"))
