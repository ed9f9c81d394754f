#!/usr/bin/python3
"""End-to-end tests of the relay account pages under "/sub2api" in the real window against the
fake relay: registration, log-in and log-out, the account (redeem, shop, invitation code), the
keys (create, copy, a delete clicked twice), the models of each active key, the redirects of a
signed-in user, and a second account that sees nothing of the first."""
import os
import sys

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select
from selenium.webdriver.support.ui import WebDriverWait

from e2e_user import PASTE, RECORD, SHOP_URL, Relay, api
from fake_relay import refusal, unauthorized
from page_support import ORIGIN, button, page_main, path_of, set_viewport_width, wait_for_shell
from window_support import Session

WAIT_S = 30
FRAME_NAV = 'nav[aria-label="用户信息导航"]'


class Pages:
    def __init__(self, session, shots):
        self.session = session
        self.driver = session.driver
        self.shots = shots

    def go(self, path):
        self.driver.get(ORIGIN + path)
        self.session.wait_for_page()
        wait_for_shell(self.session)
        self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, FRAME_NAV))
        self.driver.execute_script(RECORD)

    def wait(self, condition, message=""):
        return WebDriverWait(self.driver, WAIT_S).until(lambda _: condition(), message)

    def text(self, element=None):
        """The drawn text of `element` (default: the page) as the user sees it. Selenium's own
        text leaves out what sits in a clipped (truncating) box."""
        if element is None:
            return self.driver.execute_script("return document.querySelector('main').innerText")
        return self.driver.execute_script("return arguments[0].innerText", element)

    def wait_text(self, text):
        self.wait(lambda: text in self.text(), f"no {text!r} on the page")

    def wait_path(self, path):
        try:
            self.wait(lambda: path_of(self.driver) == path)
        except TimeoutException:
            raise AssertionError(f"at {path_of(self.driver)}, not at {path}: {self.text()!r}") from None

    def links(self):
        """The frame's links, the current one marked with "*"."""
        nav = self.driver.find_element(By.CSS_SELECTOR, FRAME_NAV)
        return [link.text + ("*" if link.get_attribute("aria-current") else "") for link in nav.find_elements(By.TAG_NAME, "a")]

    def wait_links(self, expected):
        self.wait(lambda: self.links() == expected, f"the frame's links are not {expected}")

    def follow(self, caption):
        nav = self.driver.find_element(By.CSS_SELECTOR, FRAME_NAV)
        nav.find_element(By.XPATH, f'.//*[normalize-space(.)="{caption}"]').click()

    def button(self, caption, within=None):
        return button(within if within is not None else self.driver.find_element(By.TAG_NAME, "main"), caption)

    def click(self, caption, within=None):
        self.wait(lambda: self.button(caption, within).is_enabled(), f"{caption} stays disabled")
        self.button(caption, within).click()

    def fill(self, field_id, text):
        # Emptied as a paste would, with one input event: the driver's own clearing is not always
        # seen by the page before the first typed key on a loaded machine.
        field = self.driver.find_element(By.ID, field_id)
        self.driver.execute_script(PASTE, field, "")
        self.wait(lambda: field.get_attribute("value") == "")
        field.send_keys(text)
        self.wait(lambda: field.get_attribute("value") == text)
        return field

    def card(self, title):
        """The card `title`, once drawn: a card whose figures load on their own (the usage) may
        come a moment after the others."""
        xpath = f'//section[@aria-label="{title}"]'
        self.wait(lambda: self.driver.find_elements(By.XPATH, xpath), f"no card {title!r}")
        return self.driver.find_element(By.XPATH, xpath)

    def row(self, name):
        return self.driver.find_element(By.XPATH, f'//main//li[@aria-label="{name}"]')

    def log_in(self, email, password):
        self.wait(lambda: self.driver.find_elements(By.ID, "relay-login-email"))
        self.fill("relay-login-email", email)
        self.fill("relay-login-password", password).send_keys(Keys.ENTER)
        self.wait_path("/sub2api/account")
        self.wait_text(email)

    def log_out(self):
        self.follow("退出登录")
        self.wait_path("/sub2api")
        self.wait(lambda: self.driver.find_elements(By.ID, "relay-login-email"))

    def alerts(self):
        return self.driver.execute_script("return window.__alerts || []")

    def copied(self):
        return self.driver.execute_script("return window.__copied || []")

    def shot(self, name):
        self.session.screenshot(self.shots, "relay-" + name)


def test_register_log_in_account_keys_models_and_a_second_account(args, root):
    with Relay(root) as services:
        relay = services.relay
        alice = relay.add_account("alice@qq.com", "secret-1", balance=12.5)
        main_key = relay.add_key(alice, "main", group_id=1)
        relay.models[main_key["key"]] = [{"id": "m-fast", "display_name": "Fast Model"}, {"id": "m-raw", "display_name": ""}]
        solo = relay.add_key(alice, "solo", group_id=2)
        relay.add_key(alice, "paused", group_id=1, status="inactive")
        stray = relay.add_key(alice, "stray", group_id=99, key="sk-12345")
        for number in range(18):
            relay.add_key(alice, f"extra-{number:02d}", group_id=3)
        bob = relay.add_account("bob@163.com", "secret-2", balance=1.25)
        relay.add_key(bob, "bob-key", group_id=2)
        with Session(args.agent, services.env) as session:
            page = Pages(session, args.shots)
            page.go("/sub2api")
            page.wait_text("使用邮箱和密码进入用户信息页面。")
            page.wait_links(["登录*", "注册"])
            page.shot("login")

            # Registration: the pasted address splits, the code is cut to six characters.
            page.follow("注册")
            page.wait_path("/sub2api/register")
            page.wait_links(["登录", "注册*"])
            page.driver.execute_script(PASTE, page.driver.find_element(By.ID, "relay-register-name"), " Newbie@163.COM ")
            assert page.driver.find_element(By.ID, "relay-register-name").get_attribute("value") == "Newbie"
            assert Select(page.driver.find_element(By.CSS_SELECTOR, 'select[aria-label="邮箱域名"]')).first_selected_option.text == "@163.com"
            page.click("发送验证码")
            page.wait_text("验证码已发送，请查看邮箱")
            page.wait(lambda: page.driver.find_elements(By.XPATH, '//button[contains(., "s 后重发")]'))
            assert not page.driver.find_element(By.XPATH, '//button[contains(., "s 后重发")]').is_enabled()
            assert relay.requests("POST", api("/auth/send-verify-code"))[0].json() == {"email": "Newbie@163.com"}
            page.driver.execute_script(PASTE, page.driver.find_element(By.ID, "relay-register-code"), " 24681099")
            assert page.driver.find_element(By.ID, "relay-register-code").get_attribute("value") == "246810"
            page.fill("relay-register-password", "pw-123456")
            page.fill("relay-register-confirm", "pw-000000").send_keys(Keys.ENTER)
            page.wait_text("两次输入的密码不一致")
            assert not relay.requests("POST", api("/auth/register"))
            page.fill("relay-register-aff", "   ")
            page.shot("register-mismatch")
            page.fill("relay-register-confirm", "pw-123456").send_keys(Keys.ENTER)
            page.wait_path("/sub2api/account")
            body = relay.requests("POST", api("/auth/register"))[0].json()
            assert body == {"email": "Newbie@163.com", "password": "pw-123456", "username": "Newbie", "verify_code": "246810"}, body
            newbie = relay.account("Newbie@163.com")
            page.wait(lambda: newbie.aff_code in page.text(page.card("账户信息")))
            page.wait_links(["账户*", "API Key", "可用模型"])
            page.wait_text("用量统计")
            page.shot("registered-account")

            # A signed-in user who asks for the log-in or registration form lands on the account page.
            for path in ("/sub2api", "/sub2api/register"):
                page.driver.get(ORIGIN + path)
                page.wait_path("/sub2api/account")

            page.driver.execute_script(RECORD)
            page.log_out()
            page.wait_links(["登录*", "注册"])
            page.fill("relay-login-email", "alice@qq.com")
            page.fill("relay-login-password", "wrong").send_keys(Keys.ENTER)
            page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, 'main [role="alert"]'))
            assert page.driver.find_element(By.CSS_SELECTOR, 'main [role="alert"]').text == "邮箱或密码错误"
            page.wait(lambda: page.alerts())
            assert page.alerts()[0].startswith("登录失败\n\nmessage: 邮箱或密码错误\n"), page.alerts()
            page.shot("login-failed")

            page.log_in("alice@qq.com", "secret-1")
            assert relay.requests("POST", api("/auth/login"))[-1].json() == {"email": "alice@qq.com", "password": "secret-1"}
            account = page.card("账户信息")
            page.wait(lambda: alice.aff_code in page.text(account) and "$12.50" in page.text(account))
            for trace in ("Newbie", newbie.aff_code):
                assert trace not in page.text(), trace
            usage = page.text(page.card("用量统计"))
            for part in ("今日请求", "1234", "今日 Token", page.driver.execute_script("return (5678901).toLocaleString()"), "今日费用", "$0.1235", "总费用", "$7.5000"):
                assert part in usage, (part, usage)
            page.click("复制", account)
            page.wait(lambda: page.button("已复制", account))
            assert page.copied() == [alice.aff_code]
            page.shot("account")

            redeem = page.card("充值")
            field = redeem.find_element(By.TAG_NAME, "input")
            field.send_keys(" GIFT-10 ", Keys.ENTER)
            assert not relay.requests("POST", api("/redeem"))
            redeemed_at = len(relay.requests())
            page.click("兑换", redeem)
            page.wait_text("兑换成功，余额已增加 $10.00")
            page.wait(lambda: "$22.50" in page.text(page.card("账户信息")))
            page.shot("redeem-ok")
            assert relay.requests("POST", api("/redeem"))[0].json() == {"code": "GIFT-10"}
            # The models of each key are read in the background after a sign-in and may come in
            # at any time on a loaded machine: only the account's own requests count here.
            after = [(r.method, r.path) for r in relay.requests()[redeemed_at:] if r.path != "/v1/models"]
            assert after == [("POST", api("/redeem")), ("GET", api("/user/profile")), ("GET", api("/user/aff"))], after
            field.send_keys("GIFT-10")
            page.click("兑换", redeem)
            page.wait_text("兑换码无效或已被使用")
            page.click("购买", redeem)
            page.wait(lambda: os.path.exists(services.opened) and open(services.opened).read() == SHOP_URL + "\n")
            page.shot("redeem-refused")

            # Keys: the first 20 of 22, a group the list does not know, create, copy.
            page.follow("API Key")
            page.wait_path("/sub2api/keys")
            page.wait_text("Key 列表（22）")
            page.wait(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, "main li")) == 20)
            assert "分组 99" in page.text(page.row("stray")) and "sk-12345" in page.text(page.row("stray"))
            masked = main_key["key"][:4] + "..." + main_key["key"][-4:]
            page.wait(lambda: "claude" in page.text(page.row("main")))
            assert masked in page.text(page.row("main")), page.text(page.row("main"))
            create = page.card("创建 API Key")
            name = create.find_element(By.TAG_NAME, "input")
            name.send_keys("  team key  ", Keys.ENTER)
            assert not relay.requests("POST", api("/keys"))
            page.click("创建", create)
            page.wait_text("请选择分组")
            assert not relay.requests("POST", api("/keys"))
            Select(create.find_element(By.TAG_NAME, "select")).select_by_visible_text("codex")
            page.click("创建", create)
            page.wait_text("Key 列表（23）")
            assert relay.requests("POST", api("/keys"))[0].json() == {"name": "team key", "group_id": 2}
            assert name.get_attribute("value") == ""
            page.click("复制", page.row("solo"))
            page.wait(lambda: page.button("已复制", page.row("solo")))
            assert page.copied()[-1] == solo["key"]
            page.shot("keys")

            # A delete clicked twice sends one DELETE; the row's button waits meanwhile.
            relay.delay("DELETE", api(r"/keys/\d+"), 1.5)
            ActionChains(page.driver).double_click(page.button("删除", page.row("stray"))).perform()
            page.wait(lambda: not page.button("删除", page.row("stray")).is_enabled())
            assert page.button("删除", page.row("solo")).is_enabled()
            page.shot("key-deleting")
            page.wait(lambda: not page.driver.find_elements(By.XPATH, '//main//li[@aria-label="stray"]'))
            relay.clear_failures()
            assert [r.path for r in relay.requests("DELETE")] == [api(f"/keys/{stray['id']}")]
            page.wait_text("Key 列表（22）")
            set_viewport_width(page.driver, 900)
            page.shot("keys-narrow")
            set_viewport_width(page.driver, 1366)

            page.follow("可用模型")
            page.wait_path("/sub2api/models")
            # Active keys of the first page: main, solo, team key and the extras that fit.
            listed = [k for k in alice.keys[:20] if k["status"] == "active"]
            page.wait(lambda: "缓存中" not in page.text())
            models = {1: 2, 2: 1, 3: 1}
            expected = sum(len(relay.models.get(k["key"], [])) or models[k["group_id"]] for k in listed)
            # The counts follow each key's model list as it arrives.
            page.wait(lambda: f"{len(listed)} 个 Key / {expected} 个模型" in page.text())
            section = page.driver.find_element(By.XPATH, '//main//section[@aria-label="main"]')
            assert "Fast Model" in page.text(section) and "m-raw" in page.text(section) and "2 个模型" in page.text(section)
            assert main_key["key"][:8] + "..." in page.text(section)
            assert not page.driver.find_elements(By.XPATH, '//main//section[@aria-label="paused"]')
            page.shot("models")

            # Another account after a log-out sees nothing of the first.
            page.log_out()
            page.log_in("bob@163.com", "secret-2")
            page.wait(lambda: bob.aff_code in page.text(page.card("账户信息")) and "$1.25" in page.text(page.card("账户信息")))
            page.follow("API Key")
            page.wait_text("Key 列表（1）")
            page.follow("可用模型")
            page.wait_text("1 个 Key / 1 个模型")
            page.follow("账户")
            page.wait_path("/sub2api/account")
            for trace in ("alice", alice.aff_code, "$22.50", "main", "solo"):
                assert trace not in page.text(), trace
            page.shot("second-account")


def test_a_forced_sign_out_on_the_keys_page(args, root):
    with Relay(root) as services:
        relay = services.relay
        alice = relay.add_account("alice@qq.com", "secret-1")
        relay.add_key(alice, "main", group_id=1)
        with Session(args.agent, services.env) as session:
            page = Pages(session, args.shots)
            page.go("/sub2api")
            page.log_in("alice@qq.com", "secret-1")
            page.follow("API Key")
            page.wait_path("/sub2api/keys")
            page.wait(lambda: page.driver.find_elements(By.XPATH, '//main//li[@aria-label="main"]'))
            page.driver.find_element(By.CSS_SELECTOR, 'input[aria-label="Key 名称"]').send_keys("新的 Key")
            page.wait(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, 'select[aria-label="分组"] option')) > 1)
            Select(page.driver.find_element(By.CSS_SELECTOR, 'select[aria-label="分组"]')).select_by_visible_text("claude")
            # A deletion whose token is refused, and then its renewal: the sign-in ends here.
            relay.fail_next("DELETE", api(r"/keys/\d+"), unauthorized())
            relay.fail_next("POST", api("/auth/refresh"), refusal("refresh token revoked", 401))
            page.button("删除", page.row("main")).click()
            page.wait_links(["登录", "注册"])
            page.wait_text("登录已过期，请重新登录")
            for width in (1366, 800):
                set_viewport_width(page.driver, width)
                page.shot(f"keys-signed-out-{width}")
                assert "加载中" not in page.text(), page.text()
                assert not page.button("创建").is_enabled()
            assert not relay.requests("POST", api("/keys"))


if __name__ == "__main__":
    sys.exit(page_main(globals(), "relay account pages end-to-end tests"))
