#!/usr/bin/python3
"""End-to-end tests of the terminal workbench in the real window: agents started in tabs in the
project folder, typed into, resized, pasted and dropped into, links opened in the system
browser, tabs kept while the user is elsewhere, ended sessions marked and tabs closed; and the
whole window, where nothing a user does with the mouse or the keys reloads the page or leaves
it while sessions run behind it."""
import os
import subprocess
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import x_input
from page_support import button, page_env, page_main, path_of, set_viewport_width
from terminal_support import (
    WIDE,
    WIDTHS,
    WIDTHS_LINE,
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


# The cells of the shown view's widget for the row that starts with arguments[0], each as
# [characters, columns], read from the widget's own buffer: the view keeps its widget in a
# ref of the component, which React keeps on the fiber of the view's nodes.
BUFFER_CELLS = """
const [start] = arguments;
const container = document.querySelector('[role=tabpanel][aria-hidden=false] .xterm').parentElement;
let fiber = container[Object.keys(container).find((key) => key.startsWith('__reactFiber$'))];
for (; fiber; fiber = fiber.return) {
  for (let hook = fiber.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next) {
    const terminal = hook.memoizedState?.current?.terminal;
    if (!terminal?.buffer) continue;
    const buffer = terminal.buffer.active;
    for (let y = 0; y < buffer.length; y++) {
      const line = buffer.getLine(y);
      if (!line.translateToString(true).startsWith(start)) continue;
      const cells = [];
      for (let x = 0; x < line.length; x++) {
        const cell = line.getCell(x);
        if (cell.getWidth() > 0 && cell.getChars()) cells.push([cell.getChars(), cell.getWidth()]);
      }
      return cells;
    }
    return [];
  }
}
return null;
"""

# Where the active tab and the strip's scroll bar stand: whether the tab lies wholly inside the
# strip's visible part, and the height of the bar's own room below the captions (0 when it is
# drawn over them, or there is none).
STRIP = """
const strip = document.querySelector('[role=tablist]');
const active = strip.querySelector('[role=tab][aria-selected=true]').parentElement.getBoundingClientRect();
const box = strip.getBoundingClientRect();
const style = getComputedStyle(strip);
const borders = parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
return {inView: active.left >= box.left - 0.5 && active.right <= box.left + strip.clientWidth + 0.5,
        overflows: strip.scrollWidth > strip.clientWidth, barRoom: strip.offsetHeight - strip.clientHeight - borders};
"""


def strip_state(driver):
    return driver.execute_script(STRIP)


def test_eight_tabs_and_character_widths(args, root):
    env = page_env(root, agent_tools())
    project = os.path.join(root, "project")
    os.makedirs(project)
    env.update(MIREVAL_TEST_FOLDER_CHOICE=project)
    with Session(args.agent, env) as session:
        driver = enter_workbench(session)
        button(driver, "浏览").click()
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.CSS_SELECTOR, "main input[type=text]").get_attribute("value") == project)
        # Emoji and Chinese letters take two columns each, as the agents count them.
        button(driver, "Claude").click()
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE ready:")
        type_line(driver, "widths")
        wait_for_row(driver, lambda row: row.startswith("W:ab"))
        cells = driver.execute_script(BUFFER_CELLS, "W:ab")
        assert [tuple(cell) for cell in cells] == WIDTHS, cells
        assert "".join(chars for chars, _ in cells) == WIDTHS_LINE
        session.screenshot(args.shots, "workbench-widths-1366")
        set_viewport_width(driver, 800)
        session.screenshot(args.shots, "workbench-widths-800")

        # Seven more tabs at 800 px: each new one is in view, above the strip's scroll bar.
        states = []
        for number in range(2, 9):
            button(driver, "Codex" if number % 2 else "Claude").click()
            WebDriverWait(driver, 20).until(lambda d: len(tab_captions(d)) == number and button(d, "Claude").is_enabled())
            states.append(strip_state(driver))
        session.screenshot(args.shots, "workbench-eight-tabs-800")
        assert states[-1]["overflows"], states
        assert all(state["inView"] for state in states), states
        assert all(state["barRoom"] > 0 for state in states if state["overflows"]), states

        # The strip scrolled back so that the fourth tab is cut off at its right edge: chosen
        # there, it comes wholly into view.
        index = 3
        x, y = driver.execute_script("""const strip = document.querySelector('[role=tablist]');
const tab = strip.querySelectorAll('[role=tab]')[arguments[0]].parentElement;
const start = tab.getBoundingClientRect().left - strip.getBoundingClientRect().left + strip.scrollLeft;
strip.scrollLeft = start + tab.offsetWidth / 2 - strip.clientWidth;
const box = tab.getBoundingClientRect();
return [Math.round(box.left + 10), Math.round(box.top + box.height / 2)];""", index)
        rect = driver.get_window_rect()
        x_input.click(rect["x"] + x, rect["y"] + y)
        WebDriverWait(driver, 10).until(lambda d: d.execute_script(
            "return document.querySelectorAll('[role=tab]')[arguments[0]].getAttribute('aria-selected')", index) == "true")
        WebDriverWait(driver, 5).until(lambda d: strip_state(d)["inView"], message=str(strip_state(driver)))
        session.screenshot(args.shots, "workbench-tab-chosen-800")

        # Closing the active last tab makes the new last one active, in view.
        driver.find_elements(By.CSS_SELECTOR, "[role=tab]")[-1].click()
        button(driver, "关闭当前").click()
        WebDriverWait(driver, 10).until(lambda d: len(tab_captions(d)) == 7)
        WebDriverWait(driver, 5).until(lambda d: strip_state(d)["inView"], message=str(strip_state(driver)))
        session.screenshot(args.shots, "workbench-tab-closed-800")
        set_viewport_width(driver, 1366)
        WebDriverWait(driver, 5).until(lambda d: strip_state(d)["inView"], message=str(strip_state(driver)))
        session.screenshot(args.shots, "workbench-seven-tabs-1366")


# The page as the user left it: a mark that a reload would take away.
MARK = "window.__mirevalStay = arguments[0];"
STAYED = "return window.__mirevalStay ?? null;"
# The centre of the first element of a selector, in the page's pixels.
CENTRE = """const box = document.querySelector(arguments[0]).getBoundingClientRect();
return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];"""
MENU_ITEMS = "return [...document.querySelectorAll('[role=menu] [role=menuitem]')].map((item) => item.textContent);"
ENABLED_ITEMS = """return [...document.querySelectorAll('[role=menu] [role=menuitem]')]
  .filter((item) => !item.disabled).map((item) => item.textContent);"""
READ_CLIPBOARD = """const done = arguments[0];
window.__MIREVAL_INTERNALS__.invoke('plugin:clipboard-manager|read_text', {}).then(done, (error) => done('failed: ' + error));"""
TERMINAL = "[role=tabpanel][aria-hidden=false] .xterm-screen"


def on_screen(driver, selector):
    """The screen point of the centre of `selector`'s first element (the window lies on the
    screen without a frame: its corner is the page's)."""
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, selector), message=selector)
    x, y = driver.execute_script(CENTRE, selector)
    rect = driver.get_window_rect()
    return rect["x"] + x, rect["y"] + y


def press(selector, number, *held):
    return lambda driver, env: x_input.click_holding(*on_screen(driver, selector), number, *held)


def keys(*names):
    def act(driver, env):
        x_input.click(*on_screen(driver, "main h1, main h2"), 1)
        x_input.press_keys(*names)
    return act


def drop(address):
    def act(driver, env):
        point = on_screen(driver, "main")
        dragged = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "drag_source.py"), str(point[0]),
                                  str(point[1]), address], env=env, capture_output=True, text=True, timeout=60)
        assert dragged.returncode == 0, dragged.stderr
    return act


FIELD_MENU = ["剪切", "复制", "粘贴", "全选"]
# At the narrow width only the cases whose look depends on it: the menus.
NARROW_CASES = ("right-click-card", "right-click-field", "right-click-terminal")
# Everything a user might do that a browser takes as reload, back, forward or a new page:
# (name, route, what is done, the page's own menu that opens, or None).
STAY_CASES = [
    ("right-click-card", "/", press("main section", 3), None),
    ("right-click-field", "/user", press("#login-email", 3), FIELD_MENU),
    ("right-click-terminal", "/terminal", press(TERMINAL, 3), ["复制", "粘贴"]),
    ("middle-click-link", "/", press('nav a[href="/skills"]', 2), None),
    ("ctrl-click-link", "/", press('nav a[href="/skills"]', 1, "Control"), None),
    ("shift-click-link", "/", press('nav a[href="/skills"]', 1, "Shift"), None),
    ("back-button", "/", press("main section", 8), None),
    ("forward-button", "/", press("main section", 9), None),
    ("f5", "/", keys("F5"), None),
    ("ctrl-r", "/", keys("Control", "r"), None),
    ("alt-left", "/", keys("Alt", "Left"), None),
    ("alt-right", "/", keys("Alt", "Right"), None),
    ("backspace", "/", keys("BackSpace"), None),
    ("dropped-link", "/", drop("http://127.0.0.1:9/elsewhere"), None),
]


def menu_items(driver):
    return driver.execute_script(MENU_ITEMS)


def test_nothing_reloads_or_leaves_the_page(args, root):
    env = page_env(root, agent_tools())
    project = os.path.join(root, "project")
    os.makedirs(project)
    env.update(MIREVAL_TEST_FOLDER_CHOICE=project, MIREVAL_TEST_OPENED_URLS=os.path.join(root, "opened-urls.txt"))
    with Session(args.agent, env) as session:
        driver = enter_workbench(session)
        button(driver, "浏览").click()
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.CSS_SELECTOR, "main input[type=text]").get_attribute("value") == project)
        button(driver, "Claude").click()
        wait_for_captions(driver, ["Claude 1"])
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE ready:")
        failures = []
        for width in (1366, 800):
            set_viewport_width(driver, width)
            for name, route, act, page_menu in STAY_CASES:
                if width != 1366 and name not in NARROW_CASES:
                    continue
                token = f"{name}-{width}"
                try:
                    seen = stay_case(session, args.shots, env, token, route, act)
                except Exception as failure:  # a case that cannot even be set up: the page went away before
                    seen = {"failure": repr(failure)[:300]}
                expected = {"engine menus": [], "page menu": page_menu, "mark": token, "path": route, "windows": 1}
                if seen != expected:
                    failures.append((token, seen))
        assert not failures, failures
        set_viewport_width(driver, 1366)
        use_the_field_menu(session, args.shots)
        # The page's own history between its routes is as it was: back returns to the last route.
        before = path_of(driver)
        go(driver, "技能仓库")
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/skills")
        driver.execute_script(MARK, "history")
        driver.execute_script("history.back()")
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == before)
        assert driver.execute_script(STAYED) == "history"


NAV_LABELS = {"/": "Agent一键安装", "/user": "用户信息", "/terminal": "工作台"}


def choose(driver, field_id, item, enabled):
    """Opens the field's menu with a real right click, checks which items can be chosen, and
    chooses `item`."""
    x_input.click(*on_screen(driver, f"#{field_id}"), 3)
    WebDriverWait(driver, 5).until(lambda d: menu_items(d) == FIELD_MENU)
    assert driver.execute_script(ENABLED_ITEMS) == enabled, (field_id, driver.execute_script(ENABLED_ITEMS))
    driver.find_element(By.XPATH, f'//*[@role="menu"]//button[normalize-space()="{item}"]').click()
    WebDriverWait(driver, 5).until(lambda d: not menu_items(d))


def use_the_field_menu(session, shots):
    """The field menu's four items on the sign-in form: their text reaches the clipboard, and
    what they put into a field reaches the page as typing would."""
    driver = session.driver
    go(driver, "用户信息")
    email = driver.find_element(By.ID, "login-email")
    email.send_keys("abc@qq.com")
    choose(driver, "login-email", "全选", ["粘贴", "全选"])
    choose(driver, "login-email", "复制", FIELD_MENU)
    assert driver.execute_async_script(READ_CLIPBOARD) == "abc@qq.com"
    driver.execute_async_script(WRITE_CLIPBOARD, "other")
    choose(driver, "login-email", "剪切", FIELD_MENU)
    assert email.get_attribute("value") == "" and driver.execute_async_script(READ_CLIPBOARD) == "abc@qq.com"
    # A password can be pasted and selected, never copied or cut out of its field.
    driver.find_element(By.ID, "password").send_keys("secret")
    choose(driver, "password", "全选", ["粘贴", "全选"])
    choose(driver, "password", "粘贴", ["粘贴", "全选"])
    assert driver.find_element(By.ID, "password").get_attribute("value") == "abc@qq.com"
    # Pasted text goes through the page's own handling of the field: an address is split.
    driver.find_element(By.XPATH, '//button[@role="tab"][normalize-space(.)="注册"]').click()
    driver.execute_async_script(WRITE_CLIPBOARD, "Newbie@QQ.com")
    x_input.click(*on_screen(driver, "#register-name"), 3)
    WebDriverWait(driver, 5).until(lambda d: menu_items(d) == FIELD_MENU)
    session.screenshot(shots, "field-menu-register")
    driver.find_element(By.XPATH, '//*[@role="menu"]//button[normalize-space()="粘贴"]').click()
    WebDriverWait(driver, 5).until(lambda d: d.find_element(By.ID, "register-name").get_attribute("value") == "Newbie")
    domain = driver.find_element(By.CSS_SELECTOR, 'select[aria-label="邮箱域名"]').get_attribute("value")
    assert domain == "@qq.com", domain
    session.screenshot(shots, "field-menu-pasted")


def stay_case(session, shots, env, token, route, act):
    """Goes to `route`, marks the page, does `act` and answers what came of it."""
    driver = session.driver
    go(driver, NAV_LABELS[route])
    WebDriverWait(driver, 10).until(lambda d: path_of(d) == route)
    if route == "/terminal":
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE ready:")
    driver.execute_script(MARK, token)
    act(driver, env)
    # A menu, the engine's or the page's, shows within a moment of the click.
    try:
        WebDriverWait(driver, 2).until(lambda d: x_input.shown_popups() or menu_items(d))
    except Exception:
        pass
    seen = {"engine menus": x_input.shown_popups(), "page menu": menu_items(driver) or None}
    session.screenshot(shots, f"stay-{token}")
    x_input.press_keys("Escape")
    WebDriverWait(driver, 5).until(lambda _: not x_input.shown_popups() and not menu_items(driver))
    seen.update(mark=driver.execute_script(STAYED), path=path_of(driver), windows=len(driver.window_handles))
    return seen


if __name__ == "__main__":
    sys.exit(page_main(globals(), "workbench end-to-end tests"))
