#!/usr/bin/python3
"""End-to-end tests of the terminal workbench in the real window: agents started in tabs in the
project folder, typed into, resized, pasted and dropped into, links opened in the system
browser, tabs kept while the user is elsewhere, ended sessions marked and tabs closed."""
import os
import subprocess
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from page_support import button, page_env, page_main, path_of
from terminal_support import (
    WIDE,
    agent_tools,
    enter_workbench,
    go,
    process_is_gone,
    read_lines,
    shown_rows,
    type_line,
    wait_for_row,
    wait_until,
)
from window_support import HERE, Session

NARROW = (900, 768)

# The box of the first occurrence of `text` in the shown view's rows, in viewport pixels.
TEXT_BOX = """
const [text] = arguments;
const panel = document.querySelector('[role=tabpanel][aria-hidden=false]');
for (const row of panel.querySelectorAll('.xterm-rows > div')) {
  const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.textContent.indexOf(text);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + text.length);
    const box = range.getBoundingClientRect();
    return {x: box.left, y: box.top, width: box.width, height: box.height};
  }
}
return null;
"""

WRITE_CLIPBOARD = """
const [text, done] = arguments;
window.__MIREVAL_INTERNALS__.invoke('plugin:clipboard-manager|write_text', {text}).then(() => done(true), done);
"""


def tab_captions(driver):
    return driver.execute_script("return [...document.querySelectorAll('[role=tab]')].map((tab) => tab.textContent)")


def wait_for_captions(driver, expected, timeout=20):
    WebDriverWait(driver, timeout).until(lambda d: tab_captions(d) == expected, message=f"captions {tab_captions(driver)}")


def console_size(driver):
    """The console's size as the agent reads it: (rows, columns)."""
    before = [row for row in shown_rows(driver) if row.startswith("size: ")]
    type_line(driver, "size")
    WebDriverWait(driver, 10).until(
        lambda d: len([row for row in shown_rows(d) if row.startswith("size: ")]) > len(before))
    row = [row for row in shown_rows(driver) if row.startswith("size: ")][-1]
    rows, cols = row[len("size: "):].split()
    return int(rows), int(cols)


def test_agents_in_tabs(args, root):
    env = page_env(root, agent_tools())
    project = os.path.join(root, "项目 one")
    os.makedirs(project)
    opened = os.path.join(root, "opened-urls.txt")
    dropped = os.path.join(root, "拖放 file.txt")
    with open(dropped, "w", encoding="utf-8") as file:
        file.write("dropped\n")
    env.update(MIREVAL_TEST_FOLDER_CHOICE=project, MIREVAL_TEST_OPENED_URLS=opened)
    home = env["HOME"]
    with Session(args.agent, env) as session:
        # The install page's probe at start-up finds the fake agents.
        driver = enter_workbench(session)
        session.screenshot(args.shots, "workbench-empty")

        # Without a folder the start is refused.
        button(driver, "Claude").click()
        WebDriverWait(driver, 10).until(lambda d: "启动 Agent CLI 前请选择项目目录" in d.find_element(By.TAG_NAME, "main").text)
        session.screenshot(args.shots, "workbench-no-folder")

        # The folder from the dialog; Claude starts there and its output is drawn.
        button(driver, "浏览").click()
        field = driver.find_element(By.CSS_SELECTOR, "main input[type=text]")
        WebDriverWait(driver, 10).until(lambda _: field.get_attribute("value") == project)
        button(driver, "Claude").click()
        wait_for_captions(driver, ["Claude 1"])
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE ready:")
        session.screenshot(args.shots, "workbench-started")

        # Typed input reaches the agent, which echoes it.
        type_line(driver, "hello 你好")
        wait_for_row(driver, lambda row: row == "heard: hello 你好")
        session.screenshot(args.shots, "workbench-typed")

        # The console follows the widget's size.
        wide_size = console_size(driver)
        driver.set_window_size(*NARROW)
        narrow_size = wait_for_narrower(driver, wide_size)
        assert narrow_size[1] < wide_size[1], (wide_size, narrow_size)
        assert narrow_size[0] == len(shown_rows(driver)), (narrow_size, len(shown_rows(driver)))
        session.screenshot(args.shots, "workbench-narrow")
        driver.set_window_size(*WIDE)

        # Paste through the view's own menu.
        assert driver.execute_async_script(WRITE_CLIPBOARD, "pasted 粘贴 line\n") is True
        view = driver.find_element(By.CSS_SELECTOR, "[role=tabpanel][aria-hidden=false] .xterm-screen")
        ActionChains(driver).context_click(view).perform()
        menu = WebDriverWait(driver, 10).until(lambda d: d.find_element(By.CSS_SELECTOR, "[role=menu]"))
        assert [item.text for item in menu.find_elements(By.CSS_SELECTOR, "[role=menuitem]")] == ["复制", "粘贴"]
        # The menu hides the terminal's text behind it: nothing shows through.
        look = "const s = getComputedStyle(arguments[0]); return [s.backgroundColor, s.backdropFilter || s.webkitBackdropFilter];"
        assert driver.execute_script(look, menu) == ["rgb(255, 255, 255)", "none"], driver.execute_script(look, menu)
        session.screenshot(args.shots, "workbench-menu")
        button(driver, "粘贴").click()
        wait_for_row(driver, lambda row: row == "heard: pasted 粘贴 line")
        assert not driver.find_elements(By.CSS_SELECTOR, "[role=menu]")
        session.screenshot(args.shots, "workbench-pasted")

        # A dropped file is typed as its quoted path.
        rect = driver.get_window_rect()
        point = (rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2)
        drag = subprocess.run(
            ["/usr/bin/python3", os.path.join(HERE, "drag_source.py"), str(point[0]), str(point[1]), dropped],
            env=env, capture_output=True, text=True, timeout=60,
        )
        assert drag.returncode == 0, drag.stderr
        type_line(driver, "")
        wait_for_row(driver, lambda row: row == f'heard: "{dropped}"')
        session.screenshot(args.shots, "workbench-dropped")

        # A printed link opens in the system browser only.
        box = WebDriverWait(driver, 10).until(lambda d: d.execute_script(TEXT_BOX, "http://127.0.0.1:9/docs/claude"))
        x, y = int(box["x"] + box["width"] / 2), int(box["y"] + box["height"] / 2)
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(x - 5, y)
        actions.pointer_action.move_to_location(x, y)
        actions.pointer_action.pause(0.3)
        actions.pointer_action.click()
        actions.perform()
        wait_until(lambda: read_lines(opened) == ["http://127.0.0.1:9/docs/claude"], message=f"opened {read_lines(opened)}")
        assert len(driver.window_handles) == 1, driver.window_handles
        session.screenshot(args.shots, "workbench-link")

        # A second agent in automatic mode.
        driver.find_element(By.CSS_SELECTOR, "main [role=switch]").click()
        button(driver, "Codex").click()
        wait_for_captions(driver, ["Claude 1", "Codex 2"])
        wait_for_row(driver, lambda row: row == "FAKE-CODEX ready: --sandbox workspace-write --ask-for-approval never")
        button(driver, "浅色").click()
        session.screenshot(args.shots, "workbench-codex-light")

        # Leaving and coming back: the same tabs, the output drawn once, the dark theme again.
        go(driver, "历史记录")
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/session-history")
        go(driver, "工作台")
        wait_for_captions(driver, ["Claude 1", "Codex 2"])
        driver.find_element(By.CSS_SELECTOR, "[role=tab]").click()
        wait_for_row(driver, lambda row: row == "heard: hello 你好")
        rows = shown_rows(driver)
        assert rows.count("FAKE-CLAUDE ready:") == 1, rows
        assert rows.count("heard: hello 你好") == 1, rows
        assert button(driver, "深色").get_attribute("aria-pressed") == "true"
        assert driver.find_element(By.CSS_SELECTOR, "main [role=switch]").get_attribute("aria-checked") == "true"
        session.screenshot(args.shots, "workbench-returned")

        # The agent ends on its word, then the shell: the tab is marked.
        type_line(driver, "bye")
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE bye")
        type_line(driver, "exit")
        wait_for_captions(driver, ["Claude 1 (已结束)", "Codex 2"])
        session.screenshot(args.shots, "workbench-exited")

        # Closing the running Codex tab kills its session; closing the ended one leaves none.
        codex_pid = int(read_lines(os.path.join(home, "codex.pid"))[0])
        assert not process_is_gone(codex_pid)
        driver.find_element(By.CSS_SELECTOR, '[aria-label="Close Codex 2"]').click()
        wait_for_captions(driver, ["Claude 1 (已结束)"])
        wait_until(lambda: process_is_gone(codex_pid), message="the closed session's agent still runs")
        button(driver, "关闭当前").click()
        WebDriverWait(driver, 10).until(lambda d: "选择项目目录，点击上方按钮启动 Agent CLI" in d.find_element(By.TAG_NAME, "main").text)
        session.screenshot(args.shots, "workbench-closed")
        assert read_lines(os.path.join(home, "claude.runs")) == [""]


def wait_for_narrower(driver, wide_size):
    """Asks the agent for the console's size until it has fewer columns than the wide one.

    Rows can still change while the page settles (a notice going away), so only the
    columns tell that the narrower window has reached the console."""
    sizes = []

    def changed(_):
        size = console_size(driver)
        sizes.append(size)
        return size if size[1] < wide_size[1] else False

    return WebDriverWait(driver, 20, poll_frequency=0.5).until(changed, message=f"sizes {sizes}")


if __name__ == "__main__":
    sys.exit(page_main(globals(), "workbench end-to-end tests"))
