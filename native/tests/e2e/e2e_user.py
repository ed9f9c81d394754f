#!/usr/bin/python3
"""End-to-end tests of the account page "/user" in the real window against the fake relay:
registration and log-in (an address typed key by key included), the keys of the three rows
(create, use, copy, delete), redeem and shop, the renewal of the sign-in tokens, a second
account after a log-out or a refused renewal, a restart, and the first row's cards from 800 to
1920 pixels wide."""
import json
import os
import re
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from agent_service import AgentService, sha256_hex, skill_zip
from e2e_history import claude_log
from terminal_support import agent_tools
from fake_relay import FakeRelay, dropped, refusal, unauthorized
from fake_service import FakeService, Reply, TestCA
from page_support import (button, has_shown, page_env, page_main, path_of, record_from_now, script_with_retry,
                          set_viewport_width, wait_for_shell, wait_until_notices_are_old, watch_notices, write_tool)
from window_support import Session

SHOP_URL = "https://shop.test/buy"
AGENT_MODELS = {"claude": "claude-sonnet-5", "codex": "gpt-5.6-sol", "image": "gpt-image-2"}
WAIT_S = 30

# Calls the native side the way the page's bridge does and answers the value or the rejection.
INVOKE = """
const [cmd, args, done] = arguments;
window.__MIREVAL_INTERNALS__.invoke(cmd, args).then((value) => done({value}), (error) => done({error: String(error)}));
"""

# Puts a whole text into a field at once, as a paste does: one input event.
PASTE = """
const [field, text] = arguments;
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, text);
field.dispatchEvent(new Event("input", {bubbles: true}));
"""

# Records the page's alerts (they still go on to the native message dialog) and what it copies
# through the web view's clipboard (which still receives it).
RECORD = """
if (!window.__alerts) {
  window.__alerts = [];
  const shown = window.alert;
  window.alert = (text) => { window.__alerts.push(String(text)); shown(text); };
  window.__copied = [];
  const clipboard = navigator.clipboard;
  const write = clipboard.writeText.bind(clipboard);
  clipboard.writeText = (text) => write(text).then(() => { window.__copied.push(text); });
}
"""


class Relay:
    """The fake relay and the agent service's "/api/config", with the application's environment."""

    def __init__(self, root, groups=None):
        self.ca = TestCA(root)
        self.relay = FakeRelay(self.ca, groups)
        self.agent = FakeService(self.ca)
        agents = {row: {"model": model} for row, model in AGENT_MODELS.items()}
        self.agent.route("GET", "/api/config", lambda request: Reply.json({"agents": agents}))
        self.opened = os.path.join(root, "opened-urls.txt")
        self.env = page_env(root, {})
        self.env.update(self.ca.env(), MIREVAL_RELAY_BASE_URL=self.relay.url, MIREVAL_AGENT_SERVICE_URL=self.agent.url,
                        MIREVAL_SHOP_URL=SHOP_URL, MIREVAL_TEST_OPENED_URLS=self.opened)

    def __enter__(self):
        self.relay.__enter__()
        self.agent.__enter__()
        return self

    def __exit__(self, *exc):
        self.agent.__exit__(*exc)
        self.relay.__exit__(*exc)


class Page:
    """The account page in one session of the window."""

    def __init__(self, session, shots):
        self.session = session
        self.driver = session.driver
        self.shots = shots

    def open(self):
        wait_for_shell(self.session)
        self.driver.find_element(By.XPATH, '//nav//a[@href="/user"]').click()
        self.wait(lambda: self.driver.find_elements(By.XPATH, '//h1[normalize-space(.)="用户信息"]'))
        script_with_retry(self.driver, RECORD)
        watch_notices(self.driver)

    def wait(self, condition, timeout=WAIT_S, message=""):
        return WebDriverWait(self.driver, timeout).until(lambda _: condition(), message)

    def text(self):
        return self.driver.execute_script("return document.querySelector('main').innerText")

    def wait_text(self, text, timeout=WAIT_S):
        # Notices leave after a few seconds; on a busy machine a poll can come too late, so what
        # the page has shown since the last click counts too.
        self.wait(lambda: has_shown(self.driver, text),
                  timeout, f"no {text!r} on the page")

    def button(self, caption, within=None):
        return button(within if within is not None else self.driver, caption)

    def buttons(self, caption):
        return self.driver.find_elements(By.XPATH, f'//button[normalize-space(.)="{caption}"]')

    def click(self, caption, within=None):
        self.wait(lambda: self.button(caption, within).is_enabled(), message=f"{caption} stays disabled")
        wait_until_notices_are_old(self.driver)
        record_from_now(self.driver)
        self.button(caption, within).click()

    def fill(self, field_id, text):
        # WebDriver's clear() empties the field behind React's back, so the next drawing (the
        # countdown draws the form every second) may put the old text back before the typing:
        # empty it with an input event, as the user's own deleting would.
        self.paste(field_id, "")
        self.driver.find_element(By.ID, field_id).send_keys(text)

    def paste(self, field_id, text):
        self.driver.execute_script(PASTE, self.driver.find_element(By.ID, field_id), text)

    def row(self, label):
        return self.driver.find_element(
            By.XPATH, f'//section[@aria-label="管理 Key"]//div[span[normalize-space(.)="{label}"]]/..')

    def card(self, title):
        return self.driver.find_element(By.XPATH, f'//section[@aria-label="{title}"]')

    def invoke(self, cmd, args=None):
        return self.driver.execute_async_script(INVOKE, cmd, args or {})

    def stored(self, key):
        return self.driver.execute_script("return localStorage.getItem(arguments[0])", key)

    def alerts(self):
        return self.driver.execute_script("return window.__alerts || []")

    def submit(self):
        # The form stays busy until the loads of an earlier sign-in have ended.
        find = lambda: self.driver.find_element(By.CSS_SELECTOR, 'form button[type="submit"]')
        self.wait(lambda: find().is_enabled(), message="the form stays busy")
        find().click()

    def log_in(self, email, password):
        self.fill("login-email", email)
        self.fill("password", password)
        self.submit()
        self.wait_text("账户信息")
        self.wait_text(email)

    def shot(self, name):
        self.session.screenshot(self.shots, "user-" + name)


def api(path):
    return "/api/v1" + path


def bearer(request):
    return request.header("Authorization")


def test_register_and_manage_the_row_keys(args, root):
    with Relay(root) as services, Session(args.agent, services.env) as session:
        relay = services.relay
        page = Page(session, args.shots)
        page.open()
        page.wait_text("密码")
        page.shot("sign-in")

        page.driver.find_element(By.XPATH, '//button[@role="tab"][normalize-space(.)="注册"]').click()
        page.paste("register-name", "Newbie@QQ.com")
        assert page.driver.find_element(By.ID, "register-name").get_attribute("value") == "Newbie"
        domain = page.driver.find_element(By.CSS_SELECTOR, 'select[aria-label="邮箱域名"]')
        assert domain.get_attribute("value") == "@qq.com"
        page.click("发送验证码")
        page.wait_text("验证码已发送，请查看邮箱")
        caption = page.driver.find_element(By.XPATH, '//button[contains(., "后重发")]').text
        assert re.fullmatch(r"\d+s 后重发", caption) and int(caption[:-5]) <= 60, caption
        sent = relay.requests("POST", api("/auth/send-verify-code"))[0]
        assert sent.json() == {"email": "Newbie@qq.com"}, sent.json()
        assert sent.header("Content-Type") == "application/json" and bearer(sent) is None
        page.fill("verify-code", " 24681099")
        assert page.driver.find_element(By.ID, "verify-code").get_attribute("value") == "246810"
        page.fill("password", "pw-123456")
        page.fill("confirm-password", "pw-654321")
        page.shot("register-code-sent")
        page.submit()
        page.wait_text("两次输入的密码不一致")
        assert not relay.requests("POST", api("/auth/register"))
        page.shot("register-mismatch")

        page.fill("confirm-password", "pw-123456")
        page.submit()
        page.wait_text("Newbie@qq.com")
        body = relay.requests("POST", api("/auth/register"))[0].json()
        assert list(body) == ["email", "password", "username", "verify_code"], body
        assert body["username"] == "Newbie" and body["verify_code"] == "246810"
        page.wait(lambda: len(page.buttons("创建 Key")) == 3 and all(b.is_enabled() for b in page.buttons("创建 Key")))
        for label in ("Claude", "Codex", "Image"):
            assert "分组 " + label.lower() in page.row(label).text, page.row(label).text
        page.wait_text("0/0 可用")
        page.shot("signed-in")

        relay.delay("POST", api("/keys"), 1.5)
        page.click("创建 Key", page.row("Claude"))
        page.wait(lambda: page.buttons("创建中..."))
        assert not any(b.is_enabled() for b in page.buttons("创建 Key"))
        page.shot("key-creating")
        page.wait_text("claude Key 已创建")
        relay.clear_failures()
        created = relay.requests("POST", api("/keys"))[0]
        assert created.json() == {"name": "claude", "group_id": 1}, created.json()
        claude = page.row("Claude")
        page.wait(lambda: "模型 claude-sonnet-5" in claude.text and "未配置" in claude.text)
        page.wait_text("1/1 可用")
        page.shot("key-created")

        key = relay.account("Newbie@qq.com").keys[0]
        page.click("使用 Key", claude)
        page.wait_text("Claude 已使用 claude，模型 claude-sonnet-5")
        page.wait(lambda: "已配置" in page.row("Claude").text and page.buttons("已使用"))
        page.shot("key-used")
        configs = page.invoke("get_agent_configs")["value"]
        assert configs["claude"]["api_key"] == key["key"] and configs["claude"]["model"] == "claude-sonnet-5", configs
        assert configs["claude"]["base_url"] == relay.url, configs

        page.click("复制", page.row("Claude"))
        page.wait(lambda: page.buttons("已复制"))
        assert page.driver.execute_script("return window.__copied") == [key["key"]]
        page.shot("key-copied")

        page.click("删除", page.row("Claude"))
        page.wait_text("Key 已删除")
        deleted = relay.requests("DELETE", api(f"/keys/{key['id']}"))[0]
        assert deleted.header("Content-Type") == "application/json" and bearer(deleted).startswith("Bearer at-")
        assert deleted.body == b""
        page.wait(lambda: "未创建" in page.row("Claude").text)

        redeem = page.card("充值")
        redeem.find_element(By.TAG_NAME, "input").send_keys(" GIFT-10 ")
        page.click("兑换", redeem)
        page.wait_text("兑换成功，余额已增加 $10.00")
        assert relay.requests("POST", api("/redeem"))[0].json() == {"code": "GIFT-10"}
        page.wait(lambda: "余额 $10.00" in redeem.text)
        page.shot("redeemed")
        redeem.find_element(By.TAG_NAME, "input").send_keys("GIFT-10")
        page.click("兑换", redeem)
        page.wait_text("兑换码无效或已被使用")
        page.click("购买", redeem)
        page.wait(lambda: os.path.exists(services.opened) and open(services.opened).read() == SHOP_URL + "\n")
        page.shot("redeem-refused")

        set_viewport_width(page.driver, 900)
        page.shot("narrow")
        page.driver.execute_script("arguments[0].scrollIntoView()", page.card("管理 Key"))
        page.shot("narrow-keys")
        for request in relay.requests():
            if request.path.startswith("/api/v1/"):
                assert request.header("Content-Type") == "application/json", (request.method, request.path)


def test_the_tokens_are_renewed_and_a_refused_renewal_signs_out(args, root):
    with Relay(root, groups=[{"id": 1, "name": "Claude"}, {"id": 2, "name": "codex "}]) as services:
        relay = services.relay
        alice = relay.add_account("alice@qq.com", "secret-1")
        relay.add_key(alice, "claude", group_id=1)
        codex_key = relay.add_key(alice, "my key", group_id=2)
        relay.login_expires_in = 60  # within the renewal margin: the first call renews
        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            wait_for_shell(session)
            # Codex already uses the row's key, with another model.
            assert page.invoke("apply_agent_config", {"agent": "codex", "apiKey": codex_key["key"], "model": "gpt-old"}) == {"value": None}
            page.open()
            page.log_in("alice@qq.com", "secret-1")
            page.wait(lambda: relay.requests("GET", "/v1/models") and len(relay.requests("POST", api("/auth/refresh"))) == 1)
            renewal = relay.requests("POST", api("/auth/refresh"))[0]
            assert bearer(renewal) is None and list(renewal.json()) == ["refresh_token"]
            renewed = "Bearer " + json.loads(page.stored("auth-store"))["state"]["token"]
            # Every call after the renewal carries the new token; the keys and then each active
            # key's models are read again for it.
            later = [r for r in relay.requests() if r.time > renewal.time and r.path.startswith("/api/v1/user")]
            assert later and all(bearer(r) == renewed for r in later), [(r.path, bearer(r)) for r in later]
            page.wait(lambda: any(r.time > renewal.time for r in relay.requests("GET", "/v1/models")))
            keys_after = [r for r in relay.requests("GET", api("/keys")) if r.time > renewal.time]
            models_after = [r for r in relay.requests("GET", "/v1/models") if r.time > renewal.time]
            assert keys_after and bearer(keys_after[0]) == renewed and models_after[0].time > keys_after[0].time
            assert {bearer(r) for r in models_after} <= {"Bearer " + k["key"] for k in alice.keys}
            page.wait(lambda: "已创建" in page.row("Claude").text and "配置不一致" in page.row("Codex").text)
            assert "缺少分组" in page.row("Image").text and not page.button("创建 Key", page.row("Image")).is_enabled()
            page.shot("renewed")

            # A one-off 401 is retried once, after one renewal.
            refreshes = len(relay.requests("POST", api("/auth/refresh")))
            stats_before = len(relay.requests("GET", api("/usage/dashboard/stats")))
            relay.fail_next("GET", api("/usage/dashboard/stats"), unauthorized())
            page.click("刷新")
            page.wait(lambda: len(relay.requests("GET", api("/usage/dashboard/stats"))) == stats_before + 2)
            assert len(relay.requests("POST", api("/auth/refresh"))) == refreshes + 1
            page.wait(lambda: page.buttons("刷新"))
            assert "账户信息" in page.text() and not page.driver.find_elements(By.CSS_SELECTOR, '[role="alert"]')

            # A renewal that never answers keeps the session; the failed load shows its text.
            relay.fail_next("GET", api("/usage/dashboard/stats"), unauthorized())
            relay.fail_next("POST", api("/auth/refresh"), dropped())
            page.click("刷新")
            page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, '[role="alert"]'))
            page.wait(lambda: page.buttons("刷新"))
            assert "账户信息" in page.text()
            assert json.loads(page.stored("auth-store"))["state"]["refreshToken"]
            page.shot("renewal-dropped")

            # A renewal that the relay refuses signs out at once.
            relay.fail_next("GET", api("/usage/dashboard/stats"), unauthorized())
            relay.fail_next("POST", api("/auth/refresh"), refusal("refresh token revoked", 401))
            page.click("刷新")
            page.wait(lambda: page.driver.find_elements(By.ID, "login-email"))
            assert json.loads(page.stored("auth-store"))["state"] == {
                "token": None, "refreshToken": None, "tokenExpiresAt": None, "user": None}
            assert page.driver.find_element(By.ID, "login-email").get_attribute("value") == "alice@qq.com"
            page.shot("renewal-refused")


def two_accounts(relay):
    """Alice, with a balance and the Claude row's key, and Bob, with neither."""
    alice = relay.add_account("alice@qq.com", "secret-1", balance=99.0)
    relay.add_key(alice, "claude", group_id=1)
    return alice, relay.add_account("bob@163.com", "secret-2", balance=1.25)


def test_a_second_account_sees_nothing_of_the_first_and_a_restart_keeps_the_sign_in(args, root):
    with Relay(root) as services:
        relay = services.relay
        alice, bob = two_accounts(relay)
        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            page.open()
            page.fill("login-email", "nobody@qq.com")
            page.fill("password", "wrong")
            page.submit()
            page.wait_text("邮箱或密码错误")
            page.wait(lambda: page.alerts())
            assert page.alerts()[0].startswith("登录失败\n\nmessage: 邮箱或密码错误\nname: ApiError\nstatus: 401\ncode: 401\n")
            page.shot("log-in-failed")

            # Alice's invitation code is still on its way when she signs out.
            relay.delay("GET", api("/user/aff"), 3)
            page.log_in("alice@qq.com", "secret-1")
            page.wait(lambda: "已创建" in page.row("Claude").text and relay.requests("GET", api("/user/aff")))
            alice_aff = relay.requests("GET", api("/user/aff"))[0]
            page.click("退出登录")
            relay.clear_failures()
            page.log_in("bob@163.com", "secret-2")
            page.wait(lambda: bob.aff_code in page.card("账户信息").text)
            page.wait(lambda: "未创建" in page.row("Claude").text)
            # Alice's answer has come and gone by now.
            time.sleep(max(0.0, alice_aff.time + 4 - time.monotonic()))
            for trace in ("alice", alice.aff_code, "$99.00"):
                assert trace not in page.text(), trace
            page.shot("second-account")

        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            page.open()
            page.wait_text("bob@163.com")
            page.wait_text("$1.25")
            auth = json.loads(page.stored("auth-store"))
            assert list(auth) == ["state", "version"] and auth["version"] == 0
            assert list(auth["state"]) == ["token", "refreshToken", "tokenExpiresAt", "user"], auth
            assert auth["state"]["user"]["email"] == "bob@163.com"
            # The key-value store plug-in serves the page too, inside the data folder.
            rid = page.invoke("plugin:store|load", {"path": "e2e/settings.json"})["value"]
            page.invoke("plugin:store|set", {"rid": rid, "key": "seen", "value": True})
            assert page.invoke("plugin:store|save", {"rid": rid}) == {"value": None}
            stored = os.path.join(services.env["HOME"], ".kovrin-agent", "e2e", "settings.json")
            assert json.load(open(stored)) == {"seen": True}
            assert "leaves the application data folder" in page.invoke("plugin:store|load", {"path": "../x"})["error"]
            app = json.loads(page.stored("app-store"))
            assert app == {"state": {"sub2apiBaseUrl": relay.url + "/", "agentModels": AGENT_MODELS}, "version": 0}, app
            page.shot("after-restart")


# Every element of the first row's cards that sticks out of its card or cuts its own text
# ("what" is the element's tag and text), with the card's title.
OVERFLOWING = """
const found = [];
for (const title of ["账户信息", "今日用量", "充值"]) {
  const card = document.querySelector(`section[aria-label="${title}"]`);
  const box = card.getBoundingClientRect();
  for (const element of card.querySelectorAll("*")) {
    const r = element.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    const what = `${title}: ${element.tagName} ${(element.innerText || element.textContent || "").slice(0, 40)}`;
    if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
      found.push("outside " + what);
    if (element.children.length === 0 && element.scrollWidth > element.clientWidth + 1 && element.clientWidth > 0)
      found.push("cut " + what);
  }
}
return found;
"""

# The texts inside the elements of a selector that the page draws over more than one line (a
# figure broken inside, read as two numbers).
BROKEN_FIGURES = """
const found = [];
for (const element of document.querySelectorAll(arguments[0])) {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const range = document.createRange();
    range.selectNodeContents(node);
    const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
    if (tops.size > 1) found.push(node.textContent);
  }
}
return found;
"""
# Where figures stand: the tiles of the two usage cards and the values of the cards' rows.
TILE = " .text-lg"
ROW_VALUE = " span.justify-end"
FIGURE_PLACES = [
    ("/user", 'section[aria-label="今日用量"]' + TILE),
    ("/user", 'section[aria-label="账户信息"]' + ROW_VALUE),
    ("/sub2api/account", 'section[aria-label="用量统计"]' + TILE),
    ("/sub2api/account", 'section[aria-label="账户信息"]' + ROW_VALUE),
]


def test_figures_never_break_inside_a_number(args, root):
    with Relay(root) as services:
        relay = services.relay
        # Twelve digits: counts grouped, money with four decimals.
        dora = relay.add_account("dora@qq.com", "secret-4", balance=12345678.12, total_recharged=12345678.9)
        dora.usage = {"today_requests": 123456789012, "today_tokens": 123456789012,
                      "today_actual_cost": 12345678.9012, "total_actual_cost": 87654321.1234}
        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            page.open()
            page.log_in(dora.email, "secret-4")
            page.wait_text("$12345678.9012")
            broken = []
            for path, selector in FIGURE_PLACES:
                if path_of(page.driver) != path:
                    page.driver.get("app://localhost" + path)
                    session.wait_for_page()
                    wait_for_shell(session)
                    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, selector))
                    page.wait_text("$87654321.1234")
                for width in (1366, 1280, 1024, 800):
                    set_viewport_width(page.driver, width)
                    figures = page.driver.execute_script(BROKEN_FIGURES, selector)
                    if figures:
                        broken.append((path, width, figures))
                    page.shot(f"figures-{path.strip('/').replace('/', '-')}-{width}")
            assert not broken, broken


# What a long text without blanks does wherever the page shows it: a list of faults, empty when
# every element showing it stays inside its card and the window, and either shows it whole
# (wrapped) or ends in an ellipsis with the whole text on hover.
LONG_TEXT_FAULTS = """
const [text] = arguments;
const faults = [];
const page = document.documentElement.scrollWidth;
if (page > innerWidth + 1) {
  const wide = [...document.querySelectorAll('body *')].filter((element) => element.getBoundingClientRect().right > innerWidth + 1);
  const innermost = wide.filter((element) => !wide.some((other) => other !== element && element.contains(other)));
  faults.push(`the page is ${page} px wide: ${innermost.map((e) => e.outerHTML.slice(0, 120)).join(' | ')}`);
}
const shown = (element) => element.matches('select') ? element.selectedOptions[0]?.textContent ?? ''
  : element.matches('input') ? element.value
  : [...element.childNodes].filter((node) => node.nodeType === 3).map((node) => node.textContent).join('');
const holders = [...document.querySelectorAll('main *:not(option)')].filter((element) => shown(element).includes(text));
if (holders.length === 0) faults.push('not shown');
for (const element of holders) {
  const what = element.tagName.toLowerCase();
  const card = element.closest('section, article, li, [role=group], header, form') ?? element.parentElement;
  const box = element.getBoundingClientRect();
  const cardBox = card.getBoundingClientRect();
  if (box.left < cardBox.left - 0.5 || box.right > cardBox.right + 0.5) faults.push(`${what} sticks out of its card`);
  if (cardBox.right > innerWidth + 0.5) faults.push(`${what}'s card sticks out of the window`);
  const style = getComputedStyle(element);
  const cut = element.matches('select') || element.scrollWidth > element.clientWidth + 1;
  if (!cut) continue;
  const hover = (element.closest('[title]')?.title ?? '').includes(text);
  const ellipsis = element.matches('input, select') || (style.textOverflow === 'ellipsis' && style.overflowX === 'hidden');
  if (!ellipsis) faults.push(`${what} runs over its own box`);
  else if (!hover) faults.push(`${what} is cut without the whole text on hover`);
}
return faults;
"""

LONG_KEY = "claude" + "teamkey" * 16 + "lastkey"  # 125 characters, no blank and no hyphen
LONG_EMAIL = "zhang.san.developer.who.sets.up.agents.for.the.first.time@qq.com"
LONG_MODEL = "claude-opus-5-20260101-extended-thinking-preview-with-a-long-identifier"


def test_long_texts_stay_in_their_cards(args, root):
    ca_root = os.path.join(root, "relay")
    os.makedirs(ca_root)
    with Relay(ca_root) as services, AgentService(root, services.ca) as service:
        relay = services.relay
        account = relay.add_account(LONG_EMAIL, "secret-5")
        key = relay.add_key(account, LONG_KEY, group_id=1)
        relay.models[key["key"]] = [{"id": LONG_MODEL, "display_name": LONG_MODEL}]
        folder = os.path.join(root, "projects", "agentworkspace" * 6)
        # The agents installed, for the agent configuration page.
        for name, body in agent_tools().items():
            write_tool(os.path.join(ca_root, "bin"), name, body)
        os.makedirs(folder)
        home = services.env["HOME"]
        claude_log(home, folder, "11111111-2222-3333-4444-555555555555", "长目录里的会话", time.time())
        package = skill_zip({"review/SKILL.md": "# 代码审查\n"})
        service.catalogue([{"id": 1, "name": "代码审查", "version": "1.0.0", "size": 1024, "description": "审查",
                            "url": service.skill_package("review", package), "sha256": sha256_hex(package)}])
        agents = {row: {"model": LONG_MODEL if row == "claude" else model} for row, model in AGENT_MODELS.items()}
        service.page.route("GET", "/api/config", lambda request: Reply.json({"agents": agents}))
        env = dict(services.env, **service.env(), MIREVAL_TEST_FOLDER_CHOICE=folder)
        with Session(args.agent, env) as session:
            page = Page(session, args.shots)
            page.open()
            page.log_in(LONG_EMAIL, "secret-5")
            page.wait(lambda: f"模型 {LONG_MODEL}" in page.row("Claude").text)
            page.click("使用 Key", page.row("Claude"))
            # The key's name is in the keys card's message, for a few seconds.
            page.wait(lambda: f"Claude 已使用 {LONG_KEY}" in page.text())
            used = page.driver.execute_script(LONG_TEXT_FAULTS, LONG_KEY)
            page.shot("long-key-used")
            # Where each long text stands, and what brings it there.
            cases = [
                ("/user", LONG_EMAIL, None), ("/user", LONG_MODEL, None),
                ("/sub2api/account", LONG_EMAIL, None), ("/sub2api/keys", LONG_KEY, None),
                ("/launcher", folder, choose_folder), ("/skills", folder, install_skill),
                ("/session-history", folder, None), ("/agent-config", LONG_MODEL, choose_model),
            ]
            faults = [("/user", 1366, "the key's message", used)] if used else []
            for number, (path, text, prepare) in enumerate(cases, 1):
                for width in (1366, 800):
                    set_viewport_width(page.driver, width)
                    if path_of(page.driver) != path:
                        script_with_retry(page.driver, "history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))", path)
                        if prepare:
                            prepare(page)
                    try:
                        page.wait(lambda: not page.driver.execute_script(LONG_TEXT_FAULTS, text), timeout=5)
                    except Exception:
                        faults.append((path, width, text[:20], page.driver.execute_script(LONG_TEXT_FAULTS, text)))
                    page.shot(f"long-{number}-{path.strip('/').replace('/', '-')}-{width}")
            assert not faults, faults


# A proxy's own page, minified: not one blank in it.
MINIFIED_PAGE = "<html><head><title>502</title><style>" + "body{margin:0;color:#333}" * 20 + "</style></head></html>"
# Where the error box stands: inside the window and holding its text.
ERROR_BOX = """const box = document.querySelector('main [role="alert"]');
if (!box) return null;
return {text: box.textContent, inside: box.getBoundingClientRect().right <= innerWidth + 0.5,
        holds: box.scrollWidth <= box.clientWidth + 1, page: document.documentElement.scrollWidth <= innerWidth + 1};"""


def test_a_long_error_wraps_in_its_box(args, root):
    with Relay(root) as services:
        relay = services.relay
        relay.add_account("alice@qq.com", "secret-1")
        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            page.open()
            page.log_in("alice@qq.com", "secret-1")
            relay.fail_next("GET", api("/usage/dashboard/stats"), Reply.text(MINIFIED_PAGE, 502, "text/html"))
            page.click("刷新")
            page.wait(lambda: page.driver.execute_script(ERROR_BOX))
            for width in (1366, 800):
                set_viewport_width(page.driver, width)
                box = page.driver.execute_script(ERROR_BOX)
                page.shot(f"long-error-{width}")
                assert "Invalid response: <html>" in box["text"] and " " not in box["text"].split("response: ")[1], box
                assert box["inside"] and box["holds"] and box["page"], (width, box)


def choose_folder(page):
    page.click("浏览")
    page.wait(lambda: page.driver.find_elements(By.CSS_SELECTOR, "main input[type=text]"))


def install_skill(page):
    page.click("下载并安装")
    page.wait_text("已安装到")


def choose_model(page):
    page.wait(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, "main select option")) > 2,
              message=page.text())
    for select in page.driver.find_elements(By.CSS_SELECTOR, "main article select, main section select")[:2]:
        options = select.find_elements(By.TAG_NAME, "option")
        if len(options) > 1:
            options[1].click()


LOOK = """const style = getComputedStyle(arguments[0]);
return [style.color, style.backgroundColor, style.borderColor];"""


def test_the_first_row_fits_from_800_to_1920_and_a_busy_button_looks_disabled(args, root):
    with Relay(root) as services:
        relay = services.relay
        # Long values: they must fit or wrap, never be cut or push a button out of its card.
        carol = relay.add_account("carolina.zhang.developer@outlook.com", "secret-3", balance=123456789.5,
                                  total_recharged=987654321.25, concurrency=12345)
        carol.aff_code = "AFFCAROLZHANG2026X"
        carol.usage = {"today_requests": 123456789, "today_tokens": 98765432101, "today_actual_cost": 12345.6789,
                       "total_actual_cost": 9876543.21}
        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            page.open()
            page.log_in(carol.email, "secret-3")
            page.wait_text(carol.aff_code)
            page.wait_text("$12345.6789")
            for width in (800, 1024, 1280, 1366, 1920):
                set_viewport_width(page.driver, width)
                page.wait(lambda: not page.driver.execute_script(OVERFLOWING),
                          message=f"at {width}: {page.driver.execute_script(OVERFLOWING)}")
                page.shot(f"first-row-{width}")
            set_viewport_width(page.driver, 1366)

            # A plain button while it works looks otherwise than when it can be pressed.
            refresh = page.button("刷新", page.card("今日用量"))
            page.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", refresh)
            enabled = page.driver.execute_script(LOOK, refresh)
            relay.delay("GET", api("/keys"), 3)
            page.click("刷新")
            page.wait(lambda: page.buttons("刷新中"))
            busy = page.button("刷新中")
            assert not busy.is_enabled()
            disabled = page.driver.execute_script(LOOK, busy)
            assert disabled[0] != enabled[0] and disabled[1] != enabled[1], (enabled, disabled)
            page.shot("refreshing")
            set_viewport_width(page.driver, 800)
            page.shot("refreshing-800")
            relay.clear_failures()
            page.wait(lambda: page.buttons("刷新"))


def test_an_address_typed_key_by_key_registers_as_typed(args, root):
    with Relay(root) as services, Session(args.agent, services.env) as session:
        relay = services.relay
        page = Page(session, args.shots)
        page.open()
        page.driver.find_element(By.XPATH, '//button[@role="tab"][normalize-space(.)="注册"]').click()
        domain = lambda: page.driver.find_element(By.CSS_SELECTOR, 'select[aria-label="邮箱域名"]').get_attribute("value")
        name = lambda: page.driver.find_element(By.ID, "register-name").get_attribute("value")

        # A domain that is not in the list stays as typed, and no code can go anywhere.
        page.fill("register-name", "newbie@example.org")
        assert (name(), domain()) == ("newbie@example.org", "@qq.com"), (name(), domain())
        assert not page.button("发送验证码").is_enabled()
        page.wait_text("邮箱域名请从右侧列表中选择")
        page.shot("register-unlisted-domain")
        set_viewport_width(page.driver, 800)
        page.shot("register-unlisted-domain-800")
        set_viewport_width(page.driver, 1366)

        # send_keys types one key at a time, each an input event of its own.
        page.fill("register-name", "newbie@163.com")
        assert (name(), domain()) == ("newbie", "@163.com"), (name(), domain())
        page.click("发送验证码")
        page.wait_text("验证码已发送，请查看邮箱")
        sent = [request.json()["email"] for request in relay.requests("POST", api("/auth/send-verify-code"))]
        assert sent == ["newbie@163.com"], sent
        page.shot("register-typed")

        # The relay's own registration page splits a typed address the same way.
        page.driver.get("app://localhost/sub2api/register")
        session.wait_for_page()
        wait_for_shell(session)
        page.wait(lambda: page.driver.find_elements(By.ID, "relay-register-name"))
        page.fill("relay-register-name", "second@126.com")
        assert page.driver.find_element(By.ID, "relay-register-name").get_attribute("value") == "second"
        assert domain() == "@126.com"
        page.button("发送验证码").click()
        page.wait(lambda: len(relay.requests("POST", api("/auth/send-verify-code"))) == 2)
        assert relay.requests("POST", api("/auth/send-verify-code"))[1].json() == {"email": "second@126.com"}
        page.shot("relay-register-typed")


def test_after_a_refused_renewal_the_next_account_finds_nothing_of_the_first(args, root):
    with Relay(root) as services:
        relay = services.relay
        alice, bob = two_accounts(relay)
        with Session(args.agent, services.env) as session:
            page = Page(session, args.shots)
            page.open()
            page.log_in("alice@qq.com", "secret-1")
            page.wait(lambda: "已创建" in page.row("Claude").text)
            redeem = page.card("充值")
            # Not a code: its refusal is alice's message.
            redeem.find_element(By.TAG_NAME, "input").send_keys("WRONG-1")
            page.click("兑换", redeem)
            page.wait_text("兑换码无效或已被使用")
            redeem.find_element(By.TAG_NAME, "input").send_keys("ALICE-2")

            # The refresh's first read is refused, and so is its renewal: alice is signed out
            # while the refresh still has reads to make.
            relay.fail_next("GET", api("/keys"), unauthorized())
            relay.fail_next("POST", api("/auth/refresh"), refusal("refresh token revoked", 401))
            page.click("刷新")
            page.wait(lambda: page.driver.find_elements(By.ID, "login-email"))
            refused = relay.requests("POST", api("/auth/refresh"))[-1]
            page.shot("forced-sign-out")

            page.log_in("bob@163.com", "secret-2")
            page.wait(lambda: bob.aff_code in page.card("账户信息").text)
            page.wait(lambda: "未创建" in page.row("Claude").text)
            # Whatever of alice's refresh could still come has come by now.
            time.sleep(1)
            later = [r for r in relay.requests() if r.time > refused.time and not r.path.startswith("/api/v1/auth/")]
            assert later and all(bearer(r) for r in later), [(r.path, bearer(r)) for r in later]
            assert not page.driver.find_elements(By.CSS_SELECTOR, 'main [role="alert"]'), page.text()
            assert page.card("充值").find_element(By.TAG_NAME, "input").get_attribute("value") == ""
            for trace in ("兑换码无效或已被使用", "alice", alice.aff_code, "$99.00", "ApiError"):
                assert trace not in page.text(), trace
            page.shot("next-account-after-forced-sign-out")
            set_viewport_width(page.driver, 800)
            page.shot("next-account-after-forced-sign-out-800")


if __name__ == "__main__":
    sys.exit(page_main(globals(), "account page end-to-end tests"))
