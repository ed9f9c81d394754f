"""A fake of the relay service for the end-to-end tests, on `FakeService` (HTTPS on 127.0.0.1).

It keeps accounts with their keys, usage and invitation codes, hands out access and refresh
tokens and checks them (an unknown or expired access token is refused with HTTP 401), and
answers in the relay's envelope {"code": 0, "message", "data"} under "/api/v1"; the model list
of an API key ("/v1/models") has no envelope. Every request is logged with its headers and body
(`requests`).

    relay = FakeRelay(ca)
    alice = relay.add_account("alice@qq.com", "secret-1")
    relay.add_key(alice, "claude", group_id=1)
    with relay:
        env.update(ca.env(), MIREVAL_RELAY_BASE_URL=relay.url)

Knobs, each changeable while it runs:
- `login_expires_in`, `refresh_expires_in`: the `expires_in` of sign-in and renewal answers
  (seconds; 0 is sent as 0, None leaves the member out); the access token really expires then.
- `refresh_without_refresh_token`: renewal answers carry no `refresh_token` (the old one stays valid).
- `countdown`: the `countdown` of the code answer (None: left out); `verify_code`: the code "sent".
- `redeem_codes` (code -> dollars, each usable once) and `redeem_message` (None: left out).
- `models[api key]`: the model list of one key (entries with "id" and "display_name"); without
  one, a key gets the models of its group's name (`GROUP_MODELS`).
- `fail_next(method, path, reply, times=1)`: the next matching requests get `reply` instead
  (`unauthorized()`, `html_page()`, `empty_204()`, `code_text_zero()`, `code_without_message()`,
  `dropped()`, or any `Reply`); `fail(...)` does so until `clear_failures()`. `delay(method,
  path, seconds)` holds matching requests before they are served. Paths are regular
  expressions matched against the whole path without the query, e.g. r"/api/v1/keys/\\d+".
"""
import re
import secrets
import threading
import time
from dataclasses import dataclass, field

from fake_service import FakeService, Reply

API = "/api/v1"

DEFAULT_GROUPS = [{"id": 1, "name": "claude"}, {"id": 2, "name": "codex"}, {"id": 3, "name": "image"}]

GROUP_MODELS = {
    "claude": [{"id": "claude-opus-5", "display_name": "Claude Opus 5"},
               {"id": "claude-sonnet-5", "display_name": "Claude Sonnet 5"}],
    "codex": [{"id": "gpt-5.6-sol", "display_name": "GPT-5.6 Sol"}],
    "image": [{"id": "gpt-image-2", "display_name": "GPT Image 2"}],
}


def envelope(data=None, status=200, code=0, message="success"):
    body = {"code": code, "message": message}
    if data is not None:
        body["data"] = data
    return Reply.json(body, status)


def refusal(message, status=400, code=None):
    return envelope(None, status, status if code is None else code, message)


def unauthorized(message="token is invalid or expired"):
    return refusal(message, 401)


def html_page(status=502):
    return Reply.text("<html><head><title>%d</title></head><body><h1>Bad Gateway</h1>%s</body></html>"
                      % (status, "<p>nginx</p>" * 40), status, "text/html")


def empty_204():
    return Reply(204)


def code_text_zero():
    return Reply.json({"code": "0", "data": {}})


def code_without_message():
    return Reply.json({"code": 5, "message": ""})


def dropped():
    return Reply(drop=True)


@dataclass
class Account:
    email: str
    password: str
    user: dict
    aff_code: str
    usage: dict
    keys: list = field(default_factory=list)


@dataclass
class _Override:
    method: str
    path: re.Pattern
    reply: Reply = None
    times: int = None  # None: until cleared
    delay: float = 0.0


class FakeRelay:
    def __init__(self, ca, groups=None):
        self.service = FakeService(ca)
        self.groups = list(DEFAULT_GROUPS if groups is None else groups)
        self.login_expires_in = 3600
        self.refresh_expires_in = 3600
        self.refresh_without_refresh_token = False
        self.countdown = 60
        self.verify_code = "246810"
        self.redeem_codes = {"GIFT-10": 10.0}
        self.redeem_message = "兑换成功，余额已增加 $10.00"
        self.models = {}
        self._lock = threading.RLock()
        self._accounts = {}
        self._sent_codes = {}
        self._access = {}  # access token -> (email, expiry in time.monotonic() or None)
        self._refresh = {}  # refresh token -> email
        self._overrides = []
        self._next_id = {"user": 1, "key": 1}
        self._routes()

    # --- the test's side ---
    @property
    def url(self):
        return self.service.url

    def requests(self, method=None, path=None):
        return self.service.requests(method, path)

    def add_account(self, email, password, balance=12.5, **user):
        with self._lock:
            number = self._take_id("user")
            record = {"id": number, "email": email, "username": email.split("@")[0], "balance": balance,
                      "concurrency": 5, "total_recharged": 20.0, "status": "active", **user}
            usage = {"today_requests": 1234, "today_tokens": 5678901, "today_actual_cost": 0.12345,
                     "total_actual_cost": 7.5}
            account = Account(email, password, record, f"AFF{number:04d}", usage)
            self._accounts[email] = account
            return account

    def add_key(self, account, name, group_id=None, status="active", key=None):
        with self._lock:
            number = self._take_id("key")
            record = {"id": number, "name": name, "key": key or "sk-" + secrets.token_hex(16),
                      "status": status, "group_id": group_id, "user_id": account.user["id"]}
            account.keys.append(record)
            return record

    def account(self, email):
        with self._lock:
            return self._accounts.get(email)

    def fail_next(self, method, path, reply, times=1):
        self._override(_Override(method, re.compile(path), reply, times))

    def fail(self, method, path, reply):
        self._override(_Override(method, re.compile(path), reply))

    def delay(self, method, path, seconds):
        self._override(_Override(method, re.compile(path), delay=seconds))

    def clear_failures(self):
        with self._lock:
            self._overrides.clear()

    def __enter__(self):
        self.service.__enter__()
        return self

    def __exit__(self, *exc):
        self.service.__exit__(*exc)

    # --- serving ---
    def _take_id(self, kind):
        number = self._next_id[kind]
        self._next_id[kind] += 1
        return number

    def _override(self, override):
        with self._lock:
            self._overrides.append(override)

    def _before(self, request):
        """The overriding reply for `request`, or None; sleeps the delays that apply first."""
        delay, reply = 0.0, None
        with self._lock:
            for override in list(self._overrides):
                if override.method != request.method or not override.path.fullmatch(request.path):
                    continue
                delay += override.delay
                if override.reply is not None and reply is None:
                    reply = override.reply
                    if override.times is not None:
                        override.times -= 1
                        if override.times <= 0:
                            self._overrides.remove(override)
        if delay:
            time.sleep(delay)
        return reply

    def _serve(self, handler, signed_in=True):
        def serve(request, *match):
            overriding = self._before(request)
            if overriding is not None:
                return overriding
            with self._lock:
                if not signed_in:
                    return handler(request, *match)
                account = self._account_of(request)
                if account is None:
                    return unauthorized()
                return handler(request, account, *match)
        return serve

    def _account_of(self, request):
        header = request.header("Authorization") or ""
        if not header.startswith("Bearer "):
            return None
        found = self._access.get(header[len("Bearer "):])
        if found is None:
            return None
        email, expiry = found
        if expiry is not None and time.monotonic() > expiry:
            return None
        return self._accounts.get(email)

    def _routes(self):
        route = self.service.route
        route("POST", API + "/auth/login", self._serve(self._login, signed_in=False))
        route("POST", API + "/auth/send-verify-code", self._serve(self._send_code, signed_in=False))
        route("POST", API + "/auth/register", self._serve(self._register, signed_in=False))
        route("POST", API + "/auth/refresh", self._serve(self._renew, signed_in=False))
        route("GET", API + "/user/profile", self._serve(lambda request, account: envelope(account.user)))
        route("GET", API + "/user/aff", self._serve(lambda request, account: envelope({"aff_code": account.aff_code})))
        route("GET", API + "/keys", self._serve(self._list_keys))
        route("POST", API + "/keys", self._serve(self._create_key))
        self.service.route_pattern("DELETE", API + r"/keys/([^/]+)", self._serve(self._delete_key))
        route("GET", API + "/usage/dashboard/stats", self._serve(self._usage))
        route("GET", API + "/groups/available", self._serve(lambda request, account: envelope(self.groups)))
        route("POST", API + "/redeem", self._serve(self._redeem))
        route("GET", "/v1/models", self._serve(self._key_models, signed_in=False))

    def _tokens(self, email, lifetime, with_refresh=True):
        access = "at-" + secrets.token_hex(12)
        self._access[access] = (email, time.monotonic() + lifetime if lifetime else None)
        answer = {"access_token": access, "token_type": "Bearer"}
        if with_refresh:
            refresh = "rt-" + secrets.token_hex(12)
            self._refresh[refresh] = email
            answer["refresh_token"] = refresh
        if lifetime is not None:
            answer["expires_in"] = lifetime
        return answer

    def _sign_in(self, account):
        return envelope({**self._tokens(account.email, self.login_expires_in), "user": account.user})

    def _login(self, request):
        body = request.json()
        account = self._accounts.get(body.get("email"))
        if account is None or account.password != body.get("password"):
            return refusal("邮箱或密码错误", 401)
        return self._sign_in(account)

    def _send_code(self, request):
        email = request.json().get("email", "")
        if "@" not in email:
            return refusal("邮箱格式不正确")
        self._sent_codes[email] = self.verify_code
        return envelope({} if self.countdown is None else {"countdown": self.countdown})

    def _register(self, request):
        body = request.json()
        email = body.get("email", "")
        if email in self._accounts:
            return refusal("该邮箱已注册", 409)
        if self._sent_codes.get(email) is None or body.get("verify_code") != self._sent_codes[email]:
            return refusal("验证码错误或已过期")
        account = self.add_account(email, body.get("password", ""), balance=0.0, total_recharged=0.0,
                                   username=body.get("username", ""))
        account.usage = {key: 0 for key in account.usage}
        return self._sign_in(account)

    def _renew(self, request):
        old = request.json().get("refresh_token")
        email = self._refresh.get(old)
        if email is None:
            return refusal("refresh token is invalid", 401)
        keep = self.refresh_without_refresh_token
        if not keep:
            del self._refresh[old]
        answer = self._tokens(email, self.refresh_expires_in, with_refresh=not keep)
        return envelope(answer)

    def _list_keys(self, request, account):
        page = int(request.query.get("page", ["1"])[0])
        size = int(request.query.get("page_size", ["10"])[0])
        items = account.keys[(page - 1) * size:page * size]
        return envelope({"items": items, "total": len(account.keys), "page": page, "page_size": size})

    def _create_key(self, request, account):
        body = request.json()
        group_id = body.get("group_id")
        if group_id is not None and all(group["id"] != group_id for group in self.groups):
            return refusal("分组不存在")
        if not body.get("name"):
            return refusal("名称不能为空")
        return envelope(self.add_key(account, body["name"], group_id))

    def _delete_key(self, request, account, match):
        for record in account.keys:
            if str(record["id"]) == match.group(1):
                account.keys.remove(record)
                return envelope()
        return refusal("Key 不存在", 404)

    def _usage(self, request, account):
        active = sum(1 for record in account.keys if record["status"] == "active")
        return envelope({**account.usage, "active_api_keys": active, "total_api_keys": len(account.keys)})

    def _redeem(self, request, account):
        code = request.json().get("code", "")
        amount = self.redeem_codes.pop(code, None)
        if amount is None:
            return refusal("兑换码无效或已被使用")
        account.user["balance"] += amount
        account.user["total_recharged"] += amount
        return envelope({} if self.redeem_message is None else {"message": self.redeem_message})

    def _key_models(self, request):
        header = request.header("Authorization") or ""
        api_key = header[len("Bearer "):] if header.startswith("Bearer ") else ""
        for account in self._accounts.values():
            for record in account.keys:
                if record["key"] == api_key and record["status"] == "active":
                    if api_key in self.models:
                        return Reply.json({"object": "list", "data": self.models[api_key]})
                    group = next((g["name"] for g in self.groups if g["id"] == record["group_id"]), "")
                    return Reply.json({"object": "list", "data": GROUP_MODELS.get(group, [])})
        return Reply.json({"error": {"message": "invalid api key", "type": "authentication_error"}}, 401)
