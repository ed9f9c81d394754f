#!/usr/bin/python3
"""End-to-end tests of the install page in the real window: an agent installed where Node.js is
missing (its installer is refused here), the mirror dialog and the one-click mirrors, and the
Codex desktop card, with fake tools on PATH and the fake agent service for every download."""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from agent_service import AgentService
from fake_service import Reply, TestCA
from page_support import (button, lines_of, page_env, page_main, recorded_texts, set_viewport_width, wait_for_lines,
                          wait_for_text)
from window_support import Session
import x_input

# npm without Node.js: it answers its version and "installs" Claude Code by writing a `claude`
# beside itself; each install's arguments go to a log in the home folder.
FAKE_NPM = r"""case "$1" in
  --version) echo 10.9.2 ;;
  install)
    printf '%s\n' "$*" >> "$HOME/npm-calls.log"
    printf '#!/bin/sh\necho "2.0.1 (Claude Code)"\n' > "${0%/*}/claude"
    /bin/chmod +x "${0%/*}/claude" ;;
  *) exit 1 ;;
esac"""

NPM_MIRROR = "https://registry.npmmirror.com"
TSINGHUA = "https://pypi.tuna.tsinghua.edu.cn/simple"
ALIYUN = "https://mirrors.aliyun.com/pypi/simple/"
# What changing uv's mirror answers while a file stands where its folder belongs.
UV_FAILURE = "创建目录失败: "
NOTICE = '[role="status"], [role="alert"]'
DIALOG = '[role="dialog"]'
DIALOG_NOTICE = '[role="dialog"] [role="alert"]'


def card(test_id):
    """The install page's card that holds the button `test_id`."""
    return f'section:has([data-testid="{test_id}"])'


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def test_agent_install_with_node_missing(args, root):
    ca = TestCA(root)
    env = page_env(root, {"npm": FAKE_NPM})
    home = env["HOME"]
    with AgentService(root, ca) as service:
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, card("install-claude"), ["Claude", "未安装", "未安装", "安装"])
            session.screenshot(args.shots, "install-required")
            codex_look = """const codex = document.querySelector('[data-testid="install-codex"]');
                return [codex.disabled, getComputedStyle(codex).backgroundColor];"""
            disabled, pressable_colour = driver.execute_script(codex_look)
            assert not disabled, "the Codex button was disabled before any install"
            driver.find_element(By.CSS_SELECTOR, '[data-testid="install-claude"]').click()
            # Both agent buttons wait while the flow runs, and the waiting one looks it: its own
            # grey, not the theme's green of a button that can be pressed.
            disabled, waiting_colour = driver.execute_script(codex_look)
            assert disabled, "the Codex button stayed enabled while Claude Code installed"
            assert waiting_colour != pressable_colour, waiting_colour
            session.screenshot(args.shots, "install-waiting")
            wait_for_lines(driver, card("install-claude"), ["Claude", "已安装", "已安装 2.0.1", "重新安装"], timeout=120)
            session.screenshot(args.shots, "install-claude-installed")
            # The green badge's dot stands out from the badge (the theme's badge look is only
            # for the light shade).
            dot, badge = driver.execute_script("""
                const dot = document.querySelector(arguments[0] + ' span[aria-hidden="true"]');
                return [getComputedStyle(dot).backgroundColor, getComputedStyle(dot.parentElement).backgroundColor];""",
                card("install-claude"))
            assert dot != badge, (dot, badge)
            # The failed Node.js install's error gave way to the agent install's outcome.
            assert lines_of(driver, '[role="alert"]') is None, lines_of(driver, '[role="alert"]')
    # The Node.js installer was refused before its download: there is no Authenticode here, and
    # no pin. The npm mirror was set before the agent was installed through it.
    assert not [r.path for r in service.native.requests("GET") if r.path.endswith(".msi")]
    assert f"registry={NPM_MIRROR}" in read(os.path.join(home, ".npmrc"))
    assert read(os.path.join(home, "npm-calls.log")).splitlines() == [
        f"install -g @anthropic-ai/claude-code --registry={NPM_MIRROR}"]


# Where the keyboard's focus is: the focused element's text or label, and whether it lies in
# the dialog.
FOCUS = """const element = document.activeElement;
const label = element.closest('label');
return [(label ?? element).innerText.split('\\n').map((line) => line.trim()).find(Boolean) ?? '', !!element.closest('[role=dialog]')];"""


def test_the_mirror_dialog_holds_the_keyboard(args, root):
    env = page_env(root, {})
    with Session(args.agent, env) as session:
        driver = session.driver
        wait_for_lines(driver, "main h1", ["Agent一键安装"], timeout=60)
        button(driver, "可选软件").click()
        for width in (1366, 800):
            set_viewport_width(driver, width)
            pip_row = driver.find_element(By.CSS_SELECTOR, '[data-testid="optional-pip"]')
            button(pip_row, "配置镜像").click()
            wait_for_lines(driver, DIALOG, lambda lines: bool(lines) and lines[0] == "配置 pip 镜像")
            # No preset is set: the first one has the focus, and the keys go round the dialog.
            assert driver.execute_script(FOCUS) == ["官方（国外）", True], driver.execute_script(FOCUS)
            session.screenshot(args.shots, f"install-mirror-focus-{width}")
            # "确认配置" is disabled until a choice is made: no stop there.
            steps = [(("Tab",), "取消"), (("Tab",), "官方（国外）"), (("Tab",), "取消"), (("Shift", "Tab"), "官方（国外）"),
                     (("Shift", "Tab"), "取消")]
            for keys, expected in steps:
                x_input.press_keys(*keys)
                WebDriverWait(driver, 5).until(lambda d: d.execute_script(FOCUS) == [expected, True],
                                               message=f"{keys}: {driver.execute_script(FOCUS)}, not {expected}")
            x_input.press_keys("Escape")
            wait_for_lines(driver, DIALOG, None)
            assert driver.execute_script(FOCUS) == ["配置镜像", False], driver.execute_script(FOCUS)
            session.screenshot(args.shots, f"install-mirror-escaped-{width}")


def test_mirrors_and_the_desktop_card(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    home = env["HOME"]
    # A file where uv's configuration folder belongs: every uv mirror change fails.
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "uv"), "w") as blocker:
        blocker.write("in the way\n")
    with AgentService(root, ca) as service:
        service.native.route("GET", "/latest/win", lambda request: Reply(200, b"not a real package"))
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, "main h1", ["Agent一键安装"], timeout=60)
            recorded_texts(driver, NOTICE)
            recorded_texts(driver, DIALOG_NOTICE)
            button(driver, "可选软件").click()
            assert button(driver, "可选软件").get_attribute("aria-pressed") == "true"
            assert button(driver, "Agent软件").get_attribute("aria-pressed") == "false"
            pip_row = driver.find_element(By.CSS_SELECTOR, '[data-testid="optional-pip"]')
            button(pip_row, "配置镜像").click()
            wait_for_lines(driver, DIALOG, lambda lines: bool(lines) and lines[:4] == [
                "配置 pip 镜像", "当前镜像", "未配置", "选择镜像源"])
            session.screenshot(args.shots, "install-mirror-dialog")
            dialog = driver.find_element(By.CSS_SELECTOR, DIALOG)
            assert not button(dialog, "确认配置").is_enabled()
            dialog.find_element(By.XPATH, './/label[.//span[text()="阿里云"]]').click()
            confirm_captions = '[role="dialog"] button:last-child'
            recorded_texts(driver, confirm_captions)
            button(dialog, "确认配置").click()
            wait_for_text(driver, NOTICE, lambda text: text == f"pip 镜像已设置为 {ALIYUN}")
            wait_for_lines(driver, DIALOG, None)
            assert recorded_texts(driver, confirm_captions)[:2] == ["确认配置", "配置中..."]
            assert f"index-url = {ALIYUN}" in read(os.path.join(home, ".config", "pip", "pip.ini"))
            session.screenshot(args.shots, "install-mirror-set")

            # The dialog opens on the preset that is set now.
            button(pip_row, "配置镜像").click()
            wait_for_lines(driver, DIALOG, lambda lines: bool(lines) and lines[2] == ALIYUN)
            checked = driver.find_element(By.XPATH, '//label[.//span[text()="阿里云"]]//input')
            assert checked.is_selected()
            button(driver.find_element(By.CSS_SELECTOR, DIALOG), "取消").click()
            wait_for_lines(driver, DIALOG, None)

            # A failed change keeps the dialog open with its choice.
            uv_row = driver.find_element(By.CSS_SELECTOR, '[data-testid="optional-uv"]')
            button(uv_row, "配置镜像").click()
            dialog = driver.find_element(By.CSS_SELECTOR, DIALOG)
            dialog.find_element(By.XPATH, './/label[.//span[text()="自定义"]]').click()
            field = dialog.find_element(By.CSS_SELECTOR, 'input[placeholder="https://..."]')
            field.send_keys("  https://mirror.example.cn/simple  ")
            # Once the pip notice's timer has run out (it would end the next notice early).
            wait_for_lines(driver, NOTICE, None)
            button(dialog, "确认配置").click()
            # The command's error text, in the page's notice and again in the dialog over it.
            failure = wait_for_text(driver, NOTICE, lambda text: text.startswith(UV_FAILURE))
            session.screenshot(args.shots, "install-mirror-failed")
            wait_for_text(driver, DIALOG_NOTICE, lambda text: text == failure)
            assert lines_of(driver, DIALOG) is not None
            assert field.get_attribute("value") == "  https://mirror.example.cn/simple  "
            button(driver.find_element(By.CSS_SELECTOR, DIALOG), "取消").click()
            wait_for_lines(driver, DIALOG, None)

            # Once the uv notice's timer has run out.
            wait_for_lines(driver, NOTICE, None)
            button(driver, "一键配置国内镜像").click()
            # (The notice's text keeps its line breaks; the driver's innerText runs them together.)
            lines = wait_for_text(driver, NOTICE, lambda text: text.startswith("npm: ")).split("\n")
            session.screenshot(args.shots, "install-one-click-partly-failed")
            assert lines[:2] == [f"npm: 已配置为 {NPM_MIRROR}", f"pip: 已配置为 {TSINGHUA}"], lines
            assert lines[2].startswith(f"uv: 失败 - {UV_FAILURE}"), lines
            # The mirror status was read again: the pip dialog now shows the Tsinghua index.
            button(pip_row, "配置镜像").click()
            wait_for_lines(driver, DIALOG, lambda lines: bool(lines) and lines[2] == TSINGHUA)
            button(driver.find_element(By.CSS_SELECTOR, DIALOG), "取消").click()
            set_viewport_width(driver, 900)
            session.screenshot(args.shots, "install-optional-narrow")
            set_viewport_width(driver, 1280)

            # The desktop card: the package comes from the fake service, the Windows package
            # installer is missing here.
            button(driver, "Agent软件").click()
            wait_for_lines(driver, card("install-codex-desktop"), ["Codex 桌面版", "未安装", "未安装", "安装"])
            # Once the one-click notice's timer has run out (it would end the next notice early).
            wait_for_lines(driver, NOTICE, None)
            earlier = len(recorded_texts(driver, NOTICE))
            driver.find_element(By.CSS_SELECTOR, '[data-testid="install-codex-desktop"]').click()
            failed = wait_for_text(driver, NOTICE, lambda text: True, after=earlier)
            session.screenshot(args.shots, "install-desktop-failed")
            assert failed != "Codex 桌面版安装完成", failed
            assert len(service.native.requests("GET", "/latest/win")) == 1
            wait_for_lines(driver, card("install-codex-desktop"), ["Codex 桌面版", "未安装", "未安装", "安装"])


if __name__ == "__main__":
    sys.exit(page_main(globals(), "install page end-to-end tests"))
