#!/usr/bin/python3
"""End-to-end tests of the launcher "/launcher" and the agent configuration page "/agent-config"
in the real window, against the fake relay, fake node, claude and codex, and a fake PowerShell
that records every call and answers the desktop application's status and launch scripts."""
import json
import os
import sys

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select
from selenium.webdriver.support.ui import WebDriverWait

from e2e_user import INVOKE, Relay
from page_support import (ORIGIN, button, has_shown, page_main, record_from_now, recorded_texts, set_viewport_width,
                          wait_for_shell, wait_for_text, wait_until_notices_are_old, write_tool)
from terminal_support import agent_tools, go
from window_support import Session

WAIT_S = 60
ALERT = 'main [role="alert"]'
# Goes to a path of the page without loading it again, as the page's own links do.
OPEN_IN_PAGE = "history.pushState(null, '', arguments[0]); window.dispatchEvent(new PopStateEvent('popstate'));"

# PowerShell on PATH: every call is logged as one JSON line (arguments, environment); the
# desktop package counts as installed while "desktop-installed" exists in the home folder, and
# its launch fails while "desktop-launch-fails" exists.
FAKE_POWERSHELL = r'''#!/usr/bin/python3
import json, os, sys
home = os.environ["HOME"]
args = sys.argv[1:]
with open(os.path.join(home, "powershell.calls"), "a", encoding="utf-8") as log:
    log.write(json.dumps({"args": args, "env": dict(os.environ)}, ensure_ascii=False) + "\n")
script = args[-1] if args else ""
if "Get-AppxPackage" in script:
    print("yes" if os.path.exists(os.path.join(home, "desktop-installed")) else "no")
elif "Get-StartApps" in script and os.path.exists(os.path.join(home, "desktop-launch-fails")):
    sys.stderr.write("未找到 Codex 桌面版\n")
    sys.exit(1)
'''


class Window:
    def __init__(self, session, shots):
        self.session = session
        self.driver = session.driver
        self.shots = shots

    def wait(self, condition, message=""):
        return WebDriverWait(self.driver, WAIT_S).until(lambda _: condition(), message)

    def text(self):
        return self.driver.execute_script("return document.querySelector('main').innerText")

    def wait_text(self, text):
        # Notices leave after a few seconds; on a busy machine a poll can come too late, so what
        # the page has shown since the last click counts too.
        try:
            self.wait(lambda: has_shown(self.driver, text))
        except TimeoutException:
            raise AssertionError(f"no {text!r} on the page; shown since the last click: "
                                 f"{recorded_texts(self.driver, 'main')!r}") from None

    def type_into(self, field, text):
        """Replaces what `field` holds with `text`, as typed, and waits until the field holds it."""
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)
        try:
            self.wait(lambda: field.get_attribute("value") == text)
        except TimeoutException:
            raise AssertionError(f"the field holds {field.get_attribute('value')!r}, not {text!r}") from None

    def card(self, label):
        return self.driver.find_element(By.XPATH, f'//main//article[@aria-label="{label}"]')

    def button(self, caption, within):
        return button(within, caption)

    def click(self, caption, within):
        self.wait(lambda: self.button(caption, within).is_enabled(), f"{caption} stays disabled")
        wait_until_notices_are_old(self.driver)
        record_from_now(self.driver)
        recorded_texts(self.driver, ALERT)
        self.button(caption, within).click()

    def alert_shown(self):
        """The text of the first alert shown since the last click (an alert leaves after 4 s)."""
        return wait_for_text(self.driver, ALERT, lambda text: True, timeout=WAIT_S)

    def select(self, card_label, list_label):
        card = self.card(card_label)
        return Select(card.find_element(By.XPATH, f'.//label[starts-with(normalize-space(.), "{list_label}")]//select'))

    def invoke(self, cmd, args=None):
        return self.driver.execute_async_script(INVOKE, cmd, args or {})

    def focus_window(self):
        self.driver.execute_script("window.dispatchEvent(new Event('focus'))")

    def log_in(self, email, password):
        go(self.driver, "用户信息")
        self.wait(lambda: self.driver.find_elements(By.ID, "login-email"))
        self.driver.find_element(By.ID, "login-email").send_keys(email)
        self.driver.find_element(By.ID, "password").send_keys(password)
        self.driver.find_element(By.CSS_SELECTOR, 'form button[type="submit"]').click()
        self.wait_text(email)

    def shot(self, name):
        self.session.screenshot(self.shots, name)


def fake_tools(services):
    """node, claude, codex and PowerShell first on the application's PATH; answers the home
    folder and the fake PowerShell's path."""
    bin_dir = services.env["PATH"]
    for name, body in agent_tools().items():
        write_tool(bin_dir, name, body)
    powershell = os.path.join(bin_dir, "powershell")
    with open(powershell, "w") as script:
        script.write(FAKE_POWERSHELL)
    os.chmod(powershell, 0o755)
    return services.env["HOME"], powershell


def powershell_calls(home, word=None):
    path = os.path.join(home, "powershell.calls")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        # A line without its line break is still being written.
        calls = [json.loads(line) for line in log if line.endswith("\n")]
    return [call for call in calls if word is None or word in call["args"]]


def test_launcher_preconditions_starts_and_desktop_card(args, root):
    with Relay(root) as services:
        relay = services.relay
        alice = relay.add_account("alice@qq.com", "secret-1")
        claude_key = relay.add_key(alice, "claude", group_id=1)
        home, powershell = fake_tools(services)
        project = os.path.join(root, "my project")
        os.makedirs(project)
        with Session(args.agent, services.env) as session:
            page = Window(session, args.shots)
            wait_for_shell(session)
            go(page.driver, "启动器")
            page.wait_text("选择项目目录，满足全部前置条件后在新终端启动 Agent。")
            page.wait(lambda: "已安装" in page.card("Claude Code").text and "未安装" in page.card("Codex 桌面版").text)
            claude = page.card("Claude Code")
            for hint in ("请先到「用户信息」页登录", "请先到「用户信息」页创建并使用 Claude Key"):
                assert hint in claude.text, claude.text
            assert "请先到「Agent一键安装」页安装" not in claude.text, claude.text
            assert not page.button("启动", claude).is_enabled()
            desktop = page.card("Codex 桌面版")
            assert "请先到「Agent一键安装」页安装 Codex 桌面版" in desktop.text
            assert not page.button("启动", desktop).is_enabled()
            page.shot("launcher-signed-out")

            # Installed and configured elsewhere: seen when the window has the focus again.
            open(os.path.join(home, "desktop-installed"), "w").close()
            assert page.invoke("apply_agent_config", {"agent": "claude", "apiKey": claude_key["key"],
                                                      "model": "claude-opus-5"}) == {"value": None}
            page.focus_window()
            page.wait(lambda: "请先到「用户信息」页创建并使用 Claude Key" not in page.card("Claude Code").text)
            page.wait(lambda: page.button("启动", page.card("Codex 桌面版")).is_enabled())
            assert "请先到「用户信息」页创建并使用 Codex Key" in page.card("Codex").text

            page.log_in("alice@qq.com", "secret-1")
            go(page.driver, "启动器")
            field = WebDriverWait(page.driver, 20).until(
                lambda d: d.find_element(By.CSS_SELECTOR, 'main input[placeholder="留空则为用户主目录"]'))
            field.send_keys(f"  {project}  ")
            page.click("启动", page.card("Claude Code"))
            page.wait_text("已在新终端启动 Claude")
            # The window starts on its own: its call is logged a moment after the answer.
            windows = page.wait(lambda: powershell_calls(home, "-NoExit"), "no PowerShell window started")
            assert [call["args"] for call in windows] == [
                ["-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit", "-Command",
                 f"Set-Location -LiteralPath '{project}'; claude"]], windows
            window_env = windows[0]["env"]
            assert window_env["ANTHROPIC_AUTH_TOKEN"] == claude_key["key"], window_env
            assert window_env["ANTHROPIC_MODEL"] == "claude-opus-5" and window_env["ANTHROPIC_BASE_URL"] == relay.url
            assert field.get_attribute("value") == f"  {project}  "
            assert "请先到「用户信息」页创建并使用 Codex Key" in page.card("Codex").text
            assert not page.button("启动", page.card("Codex")).is_enabled()
            page.shot("launcher-started")

            page.click("启动", page.card("Codex 桌面版"))
            page.wait_text("已启动 Codex 桌面版")
            assert powershell_calls(home) and any("Get-StartApps" in c["args"][-1] for c in powershell_calls(home))
            open(os.path.join(home, "desktop-launch-fails"), "w").close()
            page.click("启动", page.card("Codex 桌面版"))
            assert page.alert_shown() == "未找到 Codex 桌面版"
            page.shot("launcher-desktop-refused")

            # A folder that does not exist: refused with the command's text, and no window starts.
            missing = os.path.join(root, "no [such] folder")
            page.type_into(field, missing)
            page.click("启动", page.card("Claude Code"))
            page.wait_text(f"打开终端失败: 目录不存在: {missing}")
            page.wait(lambda: page.button("启动", page.card("Claude Code")).is_enabled())
            assert len(powershell_calls(home, "-NoExit")) == 1
            page.type_into(field, project)

            # A PowerShell that cannot be started: the start is refused with the command's text.
            with open(powershell, "w") as script:
                script.write("#!/nonexistent/interpreter\n")
            page.click("启动", page.card("Claude Code"))
            page.wait_text("打开终端失败: ")
            page.wait(lambda: page.button("启动", page.card("Claude Code")).is_enabled())
            assert len(powershell_calls(home, "-NoExit")) == 1
            page.shot("launcher-start-refused")
            # Nor can the desktop status be read now: the card waits with "检测中...".
            page.focus_window()
            page.wait(lambda: "检测中..." in page.card("Codex 桌面版").text)
            assert not page.button("启动", page.card("Codex 桌面版")).is_enabled()
            assert "请先到「Agent一键安装」页安装 Codex 桌面版" not in page.card("Codex 桌面版").text
            page.shot("launcher-desktop-checking")
            set_viewport_width(page.driver, 900)
            page.shot("launcher-narrow")


def test_agent_config_applied_read_back_and_cleared(args, root):
    with Relay(root) as services:
        relay = services.relay
        alice = relay.add_account("alice@qq.com", "secret-1")
        solo = relay.add_key(alice, "solo", group_id=2)  # one model
        pair = relay.add_key(alice, "pair", group_id=1)  # two models
        relay.add_key(alice, "paused", group_id=1, status="inactive")
        home, _ = fake_tools(services)
        with Session(args.agent, services.env) as session:
            page = Window(session, args.shots)
            wait_for_shell(session)
            page.driver.get(ORIGIN + "/agent-config")
            page.wait(lambda: page.driver.find_elements(By.XPATH, '//main//article[@aria-label="Codex"]'))
            page.wait_text("请先登录用户信息以获取 API Key 和模型列表")
            codex_key = page.select("Codex", "API Key")
            assert codex_key.first_selected_option.text == "请先登录" and not codex_key._el.is_enabled()
            assert page.select("Codex", "模型").first_selected_option.text == "请先登录"
            page.shot("agent-config-signed-out")

            page.log_in("alice@qq.com", "secret-1")
            # Within the page, as its own links go: a reload right after the sign-in would end the
            # page's reading of the account midway, which then reports the sign-in failed.
            page.driver.execute_script(OPEN_IN_PAGE, "/agent-config")
            page.wait(lambda: len(page.select("Codex", "API Key").options) == 4)
            assert [o.text for o in page.select("Codex", "API Key").options] == [
                "选择 API Key", f"solo ({solo['key'][:8]}...)", f"pair ({pair['key'][:8]}...)",
                f"paused ({alice.keys[2]['key'][:8]}...)"]
            page.wait(lambda: relay.requests("GET", "/v1/models"))
            page.select("Codex", "API Key").select_by_value(str(solo["id"]))
            page.wait(lambda: page.select("Codex", "模型").first_selected_option.text == "GPT-5.6 Sol")
            page.click("应用配置", page.card("Codex"))
            page.wait_text("Codex 配置已应用")

            page.select("Claude Code", "API Key").select_by_value(str(alice.keys[2]["id"]))
            assert page.select("Claude Code", "模型").first_selected_option.text == "模型缓存中..."
            assert not page.button("应用配置", page.card("Claude Code")).is_enabled()
            page.select("Claude Code", "API Key").select_by_value(str(pair["id"]))
            assert page.select("Claude Code", "模型").first_selected_option.text == "选择模型"
            page.select("Claude Code", "模型").select_by_value("claude-sonnet-5")
            page.click("应用配置", page.card("Claude Code"))
            page.wait_text("Claude Code 配置已应用")
            configs = page.invoke("get_agent_configs")["value"]
            assert configs["codex"]["api_key"] == solo["key"] and configs["codex"]["model"] == "gpt-5.6-sol", configs
            assert configs["claude"] == {"api_key": pair["key"], "base_url": relay.url, "model": "claude-sonnet-5"}, configs
            assert page.select("Claude Code", "模型").first_selected_option.text == "Claude Sonnet 5"
            page.shot("agent-config-applied")

            page.click("撤销配置", page.card("Codex"))
            page.wait_text("Codex 配置已撤销")
            assert page.select("Codex", "API Key").first_selected_option.text == "选择 API Key"
            assert page.select("Codex", "模型").first_selected_option.text == "请先选择 API Key"
            configs = page.invoke("get_agent_configs")["value"]
            assert configs["codex"]["api_key"] is None and configs["claude"]["api_key"] == pair["key"], configs
            page.shot("agent-config-cleared")
            set_viewport_width(page.driver, 900)
            page.shot("agent-config-narrow")


if __name__ == "__main__":
    sys.exit(page_main(globals(), "launcher and agent configuration end-to-end tests"))
