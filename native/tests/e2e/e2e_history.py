#!/usr/bin/python3
"""End-to-end tests of the session history page in the real window: the agents' logs in the
home folder listed and grouped by project folder, folders pinned and unpinned, one
conversation and a whole group deleted, and conversations resumed in a workbench tab and in a
(fake) PowerShell window."""
import json
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

from page_support import button, page_env, page_main, path_of, wait_for_shell
from terminal_support import agent_tools, go, read_lines, wait_for_row, wait_until
from window_support import Session

DAY = 86400
BASE = 1_736_000_000  # 2025-01-04, seconds

# PowerShell on PATH: a window of its own (-NoExit -Command) is only recorded, its arguments one
# per line and its environment; a terminal session and the scripts that other pages run (the
# install page asks for the Codex desktop package) go to the real stand-in. The arguments are
# written last and whole (renamed into place, by the full path: PATH holds only the fakes), so a
# test that sees them reads the rest complete.
FAKE_POWERSHELL = """
case " $* " in
  *" -NoExit -Command "*)
    export -p > "$HOME/powershell.env"
    pwd > "$HOME/powershell.cwd"
    for arg in "$@"; do printf '%s\\n' "$arg"; done > "$HOME/powershell.args.part"
    /bin/mv "$HOME/powershell.args.part" "$HOME/powershell.args"
    exit 0 ;;
esac
exec "{stand_in}" "$@"
"""


def write_log(path, lines, when):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as log:
        for line in lines:
            log.write(json.dumps(line, ensure_ascii=False) + "\n")
    os.utime(path, (when, when))
    return path


def claude_log(home, project, session_id, title, when):
    folder = os.path.join(home, ".claude", "projects", project.strip().replace("/", "-"))
    return write_log(os.path.join(folder, session_id + ".jsonl"), [
        {"type": "user", "sessionId": session_id, "cwd": project},
        {"type": "last-prompt", "sessionId": session_id, "lastPrompt": title},
    ], when)


def codex_log(home, project, session_id, title, when):
    folder = os.path.join(home, ".codex", "sessions", "2025", "01", "05")
    return write_log(os.path.join(folder, f"rollout-{session_id}.jsonl"), [
        {"type": "session_meta", "payload": {"id": session_id, "cwd": project}},
        {"type": "event_msg", "payload": {"type": "task_complete", "last_agent_message": title}},
    ], when)


def groups(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('main [role=group]')].map((group) => group.getAttribute('aria-label'))")


def group(driver, label):
    return driver.find_element(By.CSS_SELECTOR, f'main [role=group][aria-label="{label}"]')


def in_group(driver, label, text):
    return WebDriverWait(driver, 10).until(lambda d: button(group(d, label), text))


def expand(driver, label):
    header = group(driver, label).find_element(By.CSS_SELECTOR, "button[aria-expanded]")
    if header.get_attribute("aria-expanded") == "false":
        header.click()


def wait_for_groups(driver, expected):
    WebDriverWait(driver, 20).until(lambda d: groups(d) == expected, message=f"groups {groups(driver)}")


def the_switch(driver):
    return WebDriverWait(driver, 10).until(lambda d: d.find_element(By.CSS_SELECTOR, "main [role=switch]"))


def main_text(driver):
    return driver.find_element(By.TAG_NAME, "main").text


def accept_confirmation(driver, expected):
    alert = WebDriverWait(driver, 10).until(expected_conditions.alert_is_present())
    assert alert.text == expected, alert.text
    alert.accept()


def test_history_listed_pinned_deleted_and_resumed(args, root):
    stand_in = os.path.join(os.path.dirname(os.path.abspath(args.agent)), "stand-ins", "powershell")
    tools = agent_tools()
    tools["powershell"] = FAKE_POWERSHELL.replace("{stand_in}", stand_in)
    env = page_env(root, tools)
    home = env["HOME"]
    alpha = os.path.join(root, "alpha")
    beta = os.path.join(root, "beta 项目")
    gamma = os.path.join(root, "gamma")
    for folder in (alpha, beta, gamma):
        os.makedirs(folder)
    claude_log(home, alpha, "a-newest", "修复登录页面的样式问题", BASE + 3 * DAY)
    claude_log(home, alpha, "a-older", "添加单元测试", BASE + DAY)
    claude_log(home, beta, "b-only-0123456789", "整理 README", BASE + 2 * DAY)
    gone_group = [claude_log(home, gamma, "g-one", "旧的对话", BASE), claude_log(home, gamma, "g two", "不安全的 ID", BASE + 1)]
    gone_one, kept = (codex_log(home, gamma, f"cx-{n}", f"Codex 任务 {n}", BASE + n * DAY) for n in (1, 2))
    codex_log(home, alpha, "cx-alpha", "在 alpha 中继续", BASE + 5 * DAY)
    os.makedirs(os.path.join(home, ".codex"), exist_ok=True)
    with open(os.path.join(home, ".codex", ".env"), "w") as key_file:
        key_file.write("OPENAI_KOVRIN_API_KEY=sk-e2e-codex\n")

    with Session(args.agent, env) as session:
        driver = session.driver
        driver.set_window_size(1366, 768)
        wait_for_shell(session)
        # Automatic mode on in the workbench: the PowerShell road below never adds its flags.
        go(driver, "工作台")
        WebDriverWait(driver, 20).until(lambda d: path_of(d) == "/terminal")
        the_switch(driver).click()
        go(driver, "历史记录")

        wait_for_groups(driver, [alpha, beta, gamma])
        main = driver.find_element(By.TAG_NAME, "main")
        assert "Claude 5 个，Codex 0 个" in main.text, main.text
        for label in (alpha, beta):
            expand(driver, label)
        WebDriverWait(driver, 10).until(lambda d: "b-only-0...6789" in d.find_element(By.TAG_NAME, "main").text)
        session.screenshot(args.shots, "history-listed")

        # Pin beta, then alpha: pinned groups come first, the newest pin first.
        in_group(driver, beta, "置顶").click()
        in_group(driver, beta, "取消置顶")
        in_group(driver, alpha, "置顶").click()
        wait_for_groups(driver, [alpha, beta, gamma])
        in_group(driver, alpha, "取消置顶")
        in_group(driver, alpha, "取消置顶").click()
        wait_for_groups(driver, [beta, alpha, gamma])
        session.screenshot(args.shots, "history-pinned")
        in_group(driver, beta, "取消置顶").click()
        wait_for_groups(driver, [alpha, beta, gamma])
        in_group(driver, beta, "置顶")

        # An id that cannot go on a command line is not resumed.
        expand(driver, gamma)
        in_group(driver, gamma, "恢复会话").click()
        WebDriverWait(driver, 10).until(lambda d: "会话 ID 包含不支持的字符，无法安全恢复" in main_text(d))
        assert path_of(driver) == "/session-history"
        session.screenshot(args.shots, "history-unsafe-id")

        # Delete a whole group.
        in_group(driver, gamma, "删除会话组").click()
        accept_confirmation(driver, f"删除会话组“{gamma}”？此操作会删除该目录下的 2 个本地会话文件。")
        wait_for_groups(driver, [alpha, beta])
        assert not any(os.path.exists(path) for path in gone_group)
        assert "Claude 3 个，Codex 0 个" in main_text(driver), main_text(driver)
        session.screenshot(args.shots, "history-deleted-group")

        # Codex: delete one conversation.
        button(driver, "Codex").click()
        wait_for_groups(driver, [alpha, gamma])
        expand(driver, gamma)
        delete_buttons = [b for b in group(driver, gamma).find_elements(By.TAG_NAME, "button") if b.text == "删除会话"]
        delete_buttons[-1].click()
        accept_confirmation(driver, "删除会话“Codex 任务 1”？此操作会删除本地会话文件。")
        WebDriverWait(driver, 10).until(lambda d: "1 个会话" in group(d, gamma).text)
        assert not os.path.exists(gone_one) and os.path.exists(kept)
        assert "Claude 3 个，Codex 2 个" in main_text(driver), main_text(driver)
        session.screenshot(args.shots, "history-deleted-one")

        # Resume in a PowerShell window: the trimmed folder, no automatic flags, the agent's key.
        the_switch(driver).click()
        expand(driver, alpha)
        in_group(driver, alpha, "恢复会话").click()
        wait_until(lambda: read_lines(os.path.join(home, "powershell.args")), message="no PowerShell window")
        assert read_lines(os.path.join(home, "powershell.args")) == [
            "-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass", "-NoExit", "-Command",
            f"Set-Location -LiteralPath '{alpha}'; codex resume \"cx-alpha\"",
        ]
        assert any("OPENAI_KOVRIN_API_KEY='sk-e2e-codex'" in line for line in read_lines(os.path.join(home, "powershell.env")))
        WebDriverWait(driver, 10).until(lambda d: in_group(d, alpha, "恢复会话").is_enabled())
        session.screenshot(args.shots, "history-resumed-window")
        driver.set_window_size(900, 768)
        WebDriverWait(driver, 10).until(lambda d: d.execute_script("return innerWidth") < 1024)
        session.screenshot(args.shots, "history-narrow")
        driver.set_window_size(1366, 768)

        # Resume in the workbench: one tab, started once; back and forward start nothing.
        button(driver, "Claude").click()
        the_switch(driver).click()
        wait_for_groups(driver, [alpha, beta])
        expand(driver, beta)
        in_group(driver, beta, "恢复会话").click()
        WebDriverWait(driver, 20).until(lambda d: path_of(d) == "/terminal")
        wait_for_row(driver, lambda row: row == "FAKE-CLAUDE ready: --permission-mode auto --resume b-only-0123456789")
        tabs = [tab.text for tab in driver.find_elements(By.CSS_SELECTOR, "[role=tab]")]
        assert tabs == ["Claude 整理 README"], tabs
        assert driver.find_element(By.CSS_SELECTOR, "main input[type=text]").get_attribute("value") == beta
        session.screenshot(args.shots, "history-resumed-workbench")
        driver.back()
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/session-history")
        driver.forward()
        WebDriverWait(driver, 10).until(lambda d: path_of(d) == "/terminal")
        wait_for_row(driver, lambda row: row.startswith("FAKE-CLAUDE ready"))
        tabs = [tab.text for tab in driver.find_elements(By.CSS_SELECTOR, "[role=tab]")]
        assert tabs == ["Claude 整理 README"], tabs
        assert read_lines(os.path.join(home, "claude.runs")) == ["--permission-mode auto --resume b-only-0123456789"]


if __name__ == "__main__":
    sys.exit(page_main(globals(), "session history end-to-end tests"))
