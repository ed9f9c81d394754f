#!/usr/bin/python3
"""End-to-end tests of the skills page in the real window: the catalogue that the page fetches
by itself from the fake agent service (sorted, and its failures), and installs of its packages
into a project folder: one that works, a checksum mismatch, a missing package and an archive
with an unsafe entry, each keeping its own result on its card."""
import os
import sys
import threading

from selenium.webdriver.common.by import By

from agent_service import AgentService, sha256_hex, skill_zip
from fake_service import Reply, TestCA
from page_support import button, lines_of, page_env, page_main, set_viewport_width, wait_for_lines
from window_support import Session

PANEL = 'main > div > [role="alert"]'
CARDS = '[data-testid="skill-card"]'
LEAD = ("留空则安装到用户主目录（全局技能）；选择项目目录则安装到该目录的 .claude/skills、.codex/skills、.agents/skills，"
        "让不同 Agent 共享同一套技能。")


def card(name):
    return f'{CARDS}:has(h2[title="{name}"])'


def titles(driver):
    return driver.execute_script(f"return [...document.querySelectorAll('{CARDS} h2')].map((h) => h.textContent)")


def test_catalogue_and_installs(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    project = os.path.join(root, "项目 one")
    os.makedirs(project)
    good = skill_zip({"review/SKILL.md": "# 代码审查\n", "review/checklist.md": "- tests\n"})
    unsafe = skill_zip({"ok.md": "fine\n", "../evil.md": "outside\n"})
    # The packages wait until the test has seen all four installs running: no result moves a
    # button while the test presses the next.
    held = threading.Event()
    with AgentService(root, ca) as service:
        skills = [
            {"id": 1, "name": "代码审查", "version": "1.2.0", "size": 2048, "description": "<b>审查</b> 代码改动",
             "url": service.skill_package("review", good, held), "sha256": sha256_hex(good).upper()},
            {"id": 2, "name": "Beta tools", "version": "0.1.0", "size": 1280, "description": "校验和不符",
             "url": service.skill_package("beta", good, held), "sha256": "0" * 64},
            {"id": 3, "name": "Alpha", "version": "2.0.0", "description": "包已不存在",
             "url": service.skill_package("alpha", None, held), "sha256": ""},
            {"id": 4, "name": "Unsafe", "version": "1.0.0", "size": 1048576, "description": "含越界路径",
             "url": service.skill_package("unsafe", unsafe, held), "install_dirs": ["skills/unsafe"]},
        ]
        service.catalogue(skills)
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            driver.get("app://localhost/skills")
            session.wait_for_page()
            wait_for_lines(driver, "main header", lambda lines: bool(lines) and lines[:3] == ["技能仓库", LEAD, "刷新列表"])
            wait_for_lines(driver, CARDS, lambda lines: len(titles(driver)) == 4)
            assert titles(driver) == ["Alpha", "Beta tools", "Unsafe", "代码审查"], titles(driver)
            assert lines_of(driver, card("代码审查")) == ["代码审查", "ZIP", "v1.2.0 · 2.0 KB", "<b>审查</b> 代码改动", "下载并安装"]
            assert lines_of(driver, card("Alpha"))[2] == "v2.0.0 · Unknown size"
            assert lines_of(driver, card("Beta tools"))[2] == "v0.1.0 · 1.3 KB"
            # The catalogue is an ordinary cross-origin request: nothing of the page's own rides along.
            request = service.page.requests("GET", "/api/skills")[0]
            assert request.header("origin") == "app://localhost", request.headers
            assert not {"authorization", "cookie"} & set(request.headers), request.headers
            field = driver.find_element(By.CSS_SELECTOR, 'input[placeholder="留空则为用户主目录"]')
            field.send_keys(f"  {project}  ")
            session.screenshot(args.shots, "skills-catalogue")

            # Four installs at once, each with its own state and result.
            names = ["代码审查", "Beta tools", "Alpha", "Unsafe"]
            for name in names:
                button(driver.find_element(By.CSS_SELECTOR, card(name)), "下载并安装").click()
            busy = [button(driver.find_element(By.CSS_SELECTOR, card(name)), "安装中...") for name in names]
            assert not any(element.is_enabled() for element in busy)
            assert button(driver, "刷新列表").is_enabled()
            session.screenshot(args.shots, "skills-installing")
            held.set()
            targets = [os.path.join(project, folder, "skills") for folder in (".claude", ".codex", ".agents")]
            wait_for_lines(driver, f'{card("代码审查")} [role="status"]', ["已安装到 " + "、".join(targets)])
            wait_for_lines(driver, f'{card("Beta tools")} [role="alert"]', ["Skill package checksum mismatch"])
            missing = wait_for_lines(driver, f'{card("Alpha")} [role="alert"]', lambda lines: bool(lines))
            assert missing[0].startswith(("Skill package download failed: ", "Failed to download skill package: ")), missing
            wait_for_lines(driver, f'{card("Unsafe")} [role="alert"]', ["Skill archive contains unsafe path: ../evil.md"])
            assert lines_of(driver, PANEL) is None
            for target in targets:
                assert sorted(os.listdir(os.path.join(target, "review"))) == ["SKILL.md", "checklist.md"], target
            assert not os.path.exists(os.path.join(project, "skills", "evil.md"))
            assert not os.path.exists(os.path.join(project, "evil.md"))
            session.screenshot(args.shots, "skills-installs")
            set_viewport_width(driver, 900)
            session.screenshot(args.shots, "skills-installs-narrow")
            set_viewport_width(driver, 1280)

            # A failed reload keeps the cards and shows the failure in the page's panel.
            service.catalogue(reply=Reply.text("gone", 404))
            button(driver, "刷新列表").click()
            wait_for_lines(driver, PANEL, ["技能列表加载失败：Error: Skills service returned 404"])
            assert len(titles(driver)) == 4
            session.screenshot(args.shots, "skills-catalogue-404")

            service.catalogue(reply=Reply.text("<html>busy</html>", content_type="text/html"))
            button(driver, "刷新列表").click()
            wait_for_lines(driver, PANEL, lambda lines: bool(lines) and lines[0].startswith("技能列表加载失败：SyntaxError: "))
            session.screenshot(args.shots, "skills-catalogue-not-json")

            # A slow answer: the button waits and the cards stay.
            service.catalogue(reply=Reply.json({"skills": {"not": "a list"}}, delay=3))
            button(driver, "刷新列表").click()
            waiting = wait_for_lines(driver, "main header", lambda lines: bool(lines) and "刷新中..." in lines)
            assert not button(driver, "刷新中...").is_enabled(), waiting
            assert len(titles(driver)) == 4
            session.screenshot(args.shots, "skills-refreshing")
            # "skills" that is not a list is an empty catalogue, without an error.
            wait_for_lines(driver, "main > div > p", ["暂无可安装技能"])
            assert lines_of(driver, PANEL) is None
            assert titles(driver) == []
            session.screenshot(args.shots, "skills-empty")


if __name__ == "__main__":
    sys.exit(page_main(globals(), "skills page end-to-end tests"))
