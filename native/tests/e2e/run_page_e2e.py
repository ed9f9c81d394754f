#!/usr/bin/python3
"""End-to-end tests of the application's own page in the real window: the shell, its routes and
navigation, its two layouts, and the environment check as the page sees it.

Runs under a display (ctest wraps it in xvfb-run). Every test gets a fresh temporary folder for
the home folder, the registry store and a PATH of fake tools; screenshots go to --shots.
Exit code 0 when every test passed.
"""
import re
import sys
import time

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from page_support import (NAV, ORIGIN, lines_of, page_env, page_main, path_of, script_with_retry,
                          set_viewport_width, wait_for_shell)
from window_support import Session

# The navigation entries in the order the shell draws them: path, label, hint.
ENTRIES = [
    ("/", "Agent一键安装", "Agent 与软件一键安装"),
    ("/user", "用户信息", "账户与 Key 管理"),
    ("/launcher", "启动器", "在新终端启动 Agent"),
    ("/skills", "技能仓库", "下载并安装技能"),
    ("/session-history", "历史记录", "恢复 Agent 对话"),
    ("/terminal", "工作台", "启动 Agent CLI"),
]

# Routes that no entry leads to: the shell draws them with no entry active.
ROUTES_WITHOUT_ENTRY = [
    "/agent-config",
    "/sub2api",
    "/sub2api/register",
    "/sub2api/account",
    "/sub2api/keys",
    "/sub2api/models",
]

# The fake tools on the application's PATH: name -> script body. pnpm answers but fails.
FAKE_TOOLS = {
    "node": "printf 'v22.14.0\\n'",
    "npm": "echo 10.9.2",
    "pnpm": "echo 9.0.0; exit 1",
    "codex": "echo 0.5.0",
}
# What the install page shows of them: the agent cards, then the optional tools' rows (cells
# between "|").
EXPECTED_AGENT_CARDS = [["Claude", "未安装", "未安装", "安装"], ["Codex", "已安装", "已安装 0.5.0", "重新安装"]]
EXPECTED_OPTIONAL_ROWS = ["pnpm | 未安装 | - | 安装", "Python | 未安装 | - | 安装", "pip | 未安装 | - | 配置镜像",
                          "uv | 未安装 | - | 安装\n配置镜像"]


def fake_tool_env(root):
    return page_env(root, FAKE_TOOLS)


def shot_name(path):
    return "page-" + (path.strip("/").replace("/", "-") or "root")


def visible_nav(driver):
    """The one navigation region that the current layout shows."""
    navs = [nav for nav in driver.find_elements(By.CSS_SELECTOR, NAV) if nav.is_displayed()]
    assert len(navs) == 1, f"{len(navs)} navigation regions shown"
    return navs[0]


def entry_links(driver):
    links = visible_nav(driver).find_elements(By.TAG_NAME, "a")
    paths = [link.get_attribute("href")[len(ORIGIN):] for link in links]
    assert paths == [path for path, _, _ in ENTRIES], paths
    return links


def assert_active(driver, expected):
    """Only the entry of `expected` (a path, or None for none) is marked and drawn as active."""
    links = entry_links(driver)
    marked = [path for (path, _, _), link in zip(ENTRIES, links) if link.get_attribute("aria-current") == "page"]
    assert marked == ([expected] if expected else []), (path_of(driver), marked)
    # Inactive entries have a transparent border, the active one's is drawn in colour (once the
    # style's transition has run).
    def coloured():
        borders = [alpha(link.value_of_css_property("border-top-color")) for link in links]
        return [path for (path, _, _), border in zip(ENTRIES, borders) if border > 0]

    try:
        WebDriverWait(driver, 5).until(lambda _: coloured() == marked)
    except TimeoutException:
        raise AssertionError(f"entries drawn as active: {coloured()}, marked: {marked}")


def alpha(colour):
    """The opacity of a computed CSS colour: "transparent", rgba(r, g, b, a), or a colour function
    with an optional "/ a" part."""
    if colour == "transparent":
        return 0.0
    found = re.search(r"/\s*([\d.]+)\)$", colour) or re.match(r"rgba\([^,]+,[^,]+,[^,]+,\s*([\d.]+)\)$", colour)
    return float(found.group(1)) if found else 1.0


def assert_page_drawn(driver):
    """Pages other than the first load their script on their first visit: the outlet stays empty
    until it has arrived."""
    try:
        WebDriverWait(driver, 20).until(
            lambda d: d.find_element(By.TAG_NAME, "main").find_elements(By.XPATH, "./*"))
    except TimeoutException:
        raise AssertionError(f"nothing drawn in the outlet at {path_of(driver)}") from None


def install_page_cards(driver):
    """The install page's agent cards (title, badge, status line, button), once the first
    environment check has drawn them."""
    selectors = [f'section:has([data-testid="install-{agent}"])' for agent in ("claude", "codex")]
    WebDriverWait(driver, 60).until(lambda d: lines_of(d, selectors[0]) is not None)
    return [lines_of(driver, selector) for selector in selectors]


# The cells of each row of the install page's optional software table.
OPTIONAL_ROWS = """return [...document.querySelectorAll('[data-testid^="optional-"]')]
  .map((row) => [...row.cells].map((cell) => cell.innerText.trim()).join(" | "));"""


def test_opens_on_root_and_fills_env_store(args, env):
    with Session(args.agent, env) as session:
        driver = session.driver
        wait_for_shell(session)
        assert path_of(driver) == "/", driver.current_url
        assert_active(driver, "/")
        assert_page_drawn(driver)
        cards = install_page_cards(driver)
        assert cards == EXPECTED_AGENT_CARDS, cards
        session.screenshot(args.shots, shot_name("/"))
        driver.find_element(By.XPATH, '//button[text()="可选软件"]').click()
        rows = driver.execute_script(OPTIONAL_ROWS)
        # (Git's row follows; its version text is the probe's own.)
        assert rows[:4] == EXPECTED_OPTIONAL_ROWS and rows[4].startswith("Git | 未安装 | "), rows
        session.screenshot(args.shots, "page-root-optional")


def test_every_entry_routes_and_shows_active(args, env):
    with Session(args.agent, env) as session:
        driver = session.driver
        wait_for_shell(session)
        for (path, label, hint), link in zip(ENTRIES, entry_links(driver)):
            assert link.text == label + hint, link.text
        # A marker on the window survives only if no choice reloads the page.
        driver.execute_script("window.__e2eSamePage = true")
        history_start = driver.execute_script("return history.length")
        # "/" last: choosing the entry of the current route adds no history entry.
        order = ENTRIES[1:] + ENTRIES[:1]
        for steps, (path, label, _) in enumerate(order, start=1):
            link = next(a for a in entry_links(driver) if a.get_attribute("href") == ORIGIN + path)
            link.click()
            WebDriverWait(driver, 10).until(lambda d: path_of(d) == path)
            assert_active(driver, path)
            assert_page_drawn(driver)
            assert driver.execute_script("return window.__e2eSamePage === true"), f"{label} reloaded the page"
            assert driver.execute_script("return history.length") == history_start + steps
            if path != "/":
                session.screenshot(args.shots, shot_name(path))
        # Each choice was a history entry: going back returns to the entry before.
        driver.back()
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == order[-2][0])
        assert_active(driver, order[-2][0])
        assert driver.execute_script("return window.__e2eSamePage === true")


def test_routes_without_entry_and_unknown_location(args, env):
    with Session(args.agent, env) as session:
        driver = session.driver
        for path in ROUTES_WITHOUT_ENTRY:
            driver.get(ORIGIN + path)
            session.wait_for_page()
            wait_for_shell(session)
            assert path_of(driver) == path, driver.current_url
            assert_active(driver, None)
            assert_page_drawn(driver)
            session.screenshot(args.shots, shot_name(path))
        # A location that matches no route draws neither the shell nor a page.
        driver.get(ORIGIN + "/no-such-page")
        session.wait_for_page()
        time.sleep(1)
        drawn = script_with_retry(driver, "return document.querySelectorAll(arguments[0]).length", f"{NAV}, main")
        assert drawn == 0, f"{drawn} shell regions drawn at an unknown location"


def test_narrow_layout_below_64rem(args, env):
    with Session(args.agent, env) as session:
        driver = session.driver
        wait_for_shell(session)
        wide, bar = driver.find_elements(By.CSS_SELECTOR, NAV)
        cases = [
            # viewport width, the region shown, entry texts
            (1024, wide, lambda label, hint: label + hint),
            (1023, bar, lambda label, hint: label),
            (900, bar, lambda label, hint: label),
        ]
        for width, shown, texts in cases:
            set_viewport_width(driver, width)
            assert visible_nav(driver) == shown, f"wrong navigation region at {width}px"
            for (path, label, hint), link in zip(ENTRIES, entry_links(driver)):
                assert link.text == texts(label, hint), (width, link.text)
            assert_active(driver, "/")
        # The narrow bar still routes.
        next(a for a in entry_links(driver) if a.get_attribute("href") == ORIGIN + "/skills").click()
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/skills")
        assert_active(driver, "/skills")
        session.screenshot(args.shots, "page-narrow-skills")


def main():
    return page_main(globals(), "page end-to-end tests", fake_tool_env)


if __name__ == "__main__":
    sys.exit(main())
