#!/usr/bin/python3
"""End-to-end tests of the self-update flow in the real window: the check at start, the banner
from the background download to its three choices (covering none of the controls of a page or
dialog), the install page's update card, and the two local-storage items across restarts,
against the fake agent service. Installing is refused on
this system, so "立即重启更新" ends in "安装更新失败" here."""
import json
import re
import sys

from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.wait import WebDriverWait

from agent_service import AgentService, skill_zip
from fake_service import TestCA
from page_support import button, lines_of, page_env, page_main, recorded_texts, set_viewport_width, wait_for_lines
from window_support import Session


def shown(driver, lookup, timeout=20):
    """What `lookup` finds, once the page has drawn it."""
    return WebDriverWait(driver, timeout, ignored_exceptions=(NoSuchElementException, StaleElementReferenceException)).until(
        lambda _: lookup())

BANNER = '[data-testid="update-banner"]'
CARD = '[data-testid="update-card"]'
NOTE = "立即更新会重启应用；稍后则在下次启动时继续提示。"

READY = ["新版本 V0.5.0 已准备好", NOTE, "立即重启更新", "稍后", "跳过此版本"]
SETTLED_CARD = ["客户端更新", "无新版本", "当前版本 V0.4.0", "检测更新"]
CHECKING_CARD = ["客户端更新", "检测中", "正在检测新版本", "检测中..."]


def stored(driver):
    """The skipped version and the pending marker (parsed) as local storage holds them."""
    skipped, pending = driver.execute_script(
        "return [localStorage.getItem('quillfen.skippedUpdateVersion'), localStorage.getItem('quillfen.pendingUpdate')]")
    return skipped, (json.loads(pending) if pending is not None else None)


def assert_stored(driver, skipped, pending_version):
    got_skipped, pending = stored(driver)
    assert got_skipped == skipped, got_skipped
    if pending_version is None:
        assert pending is None, pending
        return
    assert set(pending) == {"version", "downloadedAt"}, pending
    assert pending["version"] == pending_version and isinstance(pending["downloadedAt"], int), pending


def banner_button(driver, text):
    return button(driver.find_element(By.CSS_SELECTOR, BANNER), text)


def card_button(driver, text):
    return button(driver.find_element(By.CSS_SELECTOR, CARD), text)


def downloading(total):
    """The banner while it downloads: the downloaded size over `total`, or alone when None."""
    size = r"\d+(\.\d)? (B|KB)"
    progress = re.compile(f"^{size} / {total}$" if total else f"^{size}$")
    return lambda lines: bool(lines) and lines[0] == "正在后台下载 V0.5.0" and len(lines) == 2 and bool(
        progress.match(lines[1]))


def test_later_then_a_refused_install_then_skip(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    with AgentService(root, ca) as service:
        # 60 KB, held halfway: the banner follows the download.
        service.offer_update("0.5.0")
        halfway = service.hold_next_download()
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, BANNER, downloading(r"60\.0 KB"))
            # The check waits for the download it started: the card still reads "检测中".
            wait_for_lines(driver, CARD, CHECKING_CARD)
            session.screenshot(args.shots, "update-downloading")
            halfway.set()
            wait_for_lines(driver, BANNER, READY)
            wait_for_lines(driver, CARD, ["客户端更新", "有新版本", "最新版本 V0.5.0", "立即重启更新"])
            assert_stored(driver, None, "0.5.0")
            session.screenshot(args.shots, "update-ready")
            set_viewport_width(driver, 900)
            session.screenshot(args.shots, "update-ready-narrow")
            set_viewport_width(driver, 1280)

            banner_button(driver, "稍后").click()
            wait_for_lines(driver, BANNER, None)
            wait_for_lines(driver, CARD, SETTLED_CARD)
            assert_stored(driver, None, "0.5.0")
            session.screenshot(args.shots, "update-later")
        assert service.package_requests() == 1

        # The next start offers the postponed update at once, without downloading it.
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, BANNER, READY)
            assert service.package_requests() == 1
            session.screenshot(args.shots, "update-ready-after-restart")

            # The package id died with the last run: the package comes again, then the install
            # is refused on this system.
            halfway = service.hold_next_download()
            recorded_texts(driver, BANNER)
            banner_button(driver, "立即重启更新").click()
            wait_for_lines(driver, BANNER, downloading(r"60\.0 KB"))
            session.screenshot(args.shots, "update-downloading-again")
            halfway.set()
            wait_for_lines(driver, BANNER, ["自动更新失败，V0.5.0 仍可下载", "安装更新失败", "关闭"])
            # The install ran in between (too briefly for a screenshot).
            assert "正在安装更新" in recorded_texts(driver, BANNER)
            wait_for_lines(driver, CARD, ["客户端更新", "有新版本", "最新版本 V0.5.0", "自动更新失败，可重新下载",
                                          "安装更新失败", "下载更新"])
            assert service.package_requests() == 2
            assert_stored(driver, None, "0.5.0")
            session.screenshot(args.shots, "update-install-failed")

            banner_button(driver, "关闭").click()
            wait_for_lines(driver, BANNER, None)
            wait_for_lines(driver, CARD, ["客户端更新", "有新版本", "最新版本 V0.5.0", "下载更新"])
            session.screenshot(args.shots, "update-dismissed")

            halfway = service.hold_next_download()
            card_button(driver, "下载更新").click()
            wait_for_lines(driver, CARD, ["客户端更新", "有新版本", "最新版本 V0.5.0", "正在下载", "下载中..."])
            session.screenshot(args.shots, "update-card-downloading")
            halfway.set()
            wait_for_lines(driver, BANNER, READY)

            banner_button(driver, "跳过此版本").click()
            wait_for_lines(driver, BANNER, None)
            wait_for_lines(driver, CARD, SETTLED_CARD)
            assert_stored(driver, "0.5.0", None)
            session.screenshot(args.shots, "update-skipped")
        assert service.package_requests() == 3

        # The skipped version is offered again but passed over: nothing shows, nothing downloads.
        checks = service.update_checks()
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, CARD, SETTLED_CARD)
            assert service.update_checks() == checks + 1
            assert lines_of(driver, BANNER) is None
            assert service.package_requests() == 3
            assert_stored(driver, "0.5.0", None)
            session.screenshot(args.shots, "update-skipped-after-restart")


def test_forced_only_when_force_is_true(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    with AgentService(root, ca) as service:
        service.offer_update("0.5.0", manifest={"force": True})
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, BANNER, ["新版本 V0.5.0 已准备好", "这是必要更新。" + NOTE, "立即重启更新", "稍后"])
            # The card ignores "force".
            wait_for_lines(driver, CARD, ["客户端更新", "有新版本", "最新版本 V0.5.0", "立即重启更新"])
            session.screenshot(args.shots, "update-forced")
            banner_button(driver, "稍后").click()
            wait_for_lines(driver, CARD, SETTLED_CARD)
            assert_stored(driver, None, "0.5.0")

            # "force" given as the text "true" is no forced update; the marker of this version
            # makes the card's check ready at once.
            service.offer_update("0.5.0", manifest={"force": "true"})
            card_button(driver, "检测更新").click()
            wait_for_lines(driver, BANNER, READY)
            assert service.package_requests() == 1
            session.screenshot(args.shots, "update-force-as-text")


def test_nothing_new_then_a_failed_download_then_one_without_size(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    with AgentService(root, ca) as service:
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, CARD, SETTLED_CARD)
            assert service.update_checks() == 1
            assert lines_of(driver, BANNER) is None
            session.screenshot(args.shots, "update-none")

            service.offer_update("0.5.0", package_status=500)
            card_button(driver, "检测更新").click()
            wait_for_lines(driver, BANNER, ["自动更新失败，V0.5.0 仍可下载", "下载更新失败", "关闭"])
            assert_stored(driver, None, None)
            session.screenshot(args.shots, "update-download-failed")
            set_viewport_width(driver, 900)
            session.screenshot(args.shots, "update-download-failed-narrow")
            set_viewport_width(driver, 1280)

            # Without Content-Length the banner shows the downloaded size alone.
            service.offer_update("0.5.0", sized=False)
            banner_button(driver, "关闭").click()
            wait_for_lines(driver, CARD, ["客户端更新", "有新版本", "最新版本 V0.5.0", "下载更新"])
            halfway = service.hold_next_download()
            recorded_texts(driver, BANNER)
            card_button(driver, "下载更新").click()
            wait_for_lines(driver, BANNER, downloading(None))
            # Before its first bytes the banner prepares (the driver's text runs the lines together).
            assert "正在后台下载 V0.5.0正在准备更新" in recorded_texts(driver, BANNER)
            session.screenshot(args.shots, "update-downloading-unsized")
            halfway.set()
            wait_for_lines(driver, BANNER, READY)
            assert_stored(driver, None, "0.5.0")


# For each element: whether a press at its centre reaches it (after scrolling it into its
# scrolling box, as the user would), rather than what lies over it.
REACHABLE = """return Array.from(arguments).map((element) => {
  element.scrollIntoView({block: "nearest"});
  const r = element.getBoundingClientRect();
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return element === hit || element.contains(hit);
});"""

# Scrolls the page to its very end, in the content area's own box (wide) or the document (narrow).
SCROLL_TO_END = """const main = document.querySelector("main");
main.scrollTop = main.scrollHeight;
window.scrollTo(0, document.documentElement.scrollHeight);"""

THEME_LOOK = "const s = getComputedStyle(arguments[0]); return [s.backgroundColor, s.color];"


def test_the_banner_covers_nothing_the_user_needs(args, root):
    ca = TestCA(root)
    env = page_env(root, {})
    with AgentService(root, ca) as service:
        service.offer_update("0.5.0")
        package = skill_zip({"SKILL.md": "# 示例\n"})
        service.catalogue([{"id": n, "name": f"技能 {n:02d}", "version": "1.0.0", "size": 2048, "description": "示例技能",
                            "url": service.skill_package(f"s{n}", package)} for n in range(1, 10)])
        env.update(service.env())
        with Session(args.agent, env) as session:
            driver = session.driver
            wait_for_lines(driver, BANNER, READY)
            # The banner's buttons wear the page's theme: the primary green, the plain green text.
            assert driver.execute_script(THEME_LOOK, banner_button(driver, "立即重启更新"))[0] == "rgb(36, 179, 107)"
            assert driver.execute_script(THEME_LOOK, banner_button(driver, "稍后"))[1] == "rgb(16, 122, 72)"
            for width in (1366, 800):
                set_viewport_width(driver, width)
                driver.execute_script("arguments[0].click()", driver.find_element(By.CSS_SELECTOR, 'nav a[href="/"]'))
                # Each step waits until the page has drawn what it looks up: the home page is drawn
                # anew after the navigation, the section and the dialog after their clicks.
                shown(driver, lambda: button(driver, "可选软件")).click()
                shown(driver, lambda: button(driver.find_element(By.CSS_SELECTOR, '[data-testid="optional-pip"]'),
                                             "配置镜像")).click()
                dialog = shown(driver, lambda: driver.find_element(By.CSS_SELECTOR, '[role="dialog"]'))
                shown(driver, lambda: driver.find_element(By.XPATH, '//label[contains(., "清华大学")]//input')).click()
                controls = [button(dialog, "取消"), button(dialog, "确认配置")]
                assert driver.execute_script(REACHABLE, *controls) == [True, True], width
                session.screenshot(args.shots, f"update-banner-mirror-dialog-{width}")
                button(dialog, "确认配置").click()
                wait_for_lines(driver, "main", lambda lines: bool(lines) and any(
                    line.startswith("pip 镜像已设置为 ") for line in lines))
                assert not driver.find_elements(By.CSS_SELECTOR, '[role="dialog"]')

                driver.execute_script("arguments[0].click()", driver.find_element(By.CSS_SELECTOR, 'nav a[href="/skills"]'))
                wait_for_lines(driver, "main", lambda lines: bool(lines) and lines.count("下载并安装") == 9)
                driver.execute_script(SCROLL_TO_END)
                last = driver.find_elements(By.XPATH, '//main//button[normalize-space()="下载并安装"]')[-1]
                assert driver.execute_script(REACHABLE, last) == [True], width
                session.screenshot(args.shots, f"update-banner-skills-end-{width}")
            wait_for_lines(driver, BANNER, READY)


if __name__ == "__main__":
    sys.exit(page_main(globals(), "update end-to-end tests"))
