import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigationType } from "react-router";
import { maskKey, useAuthStore, useRelayAccountStore } from "../../relay";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { FakeHttp, ok } from "../../test/fakeHttp";
import {
  RelayAccountPage,
  RelayKeysPage,
  RelayLayout,
  RelayLoginPage,
  RelayModelsPage,
  RelayRegisterPage,
} from "./RelayPages";

const API = "https://relay.example.com/api/v1";
const KEYS = `${API}/keys?page=1&page_size=20`;
const MODELS = "https://relay.example.com/v1/models";
const signIn = {
  access_token: "at-1",
  refresh_token: "rt-1",
  user: { email: "bob@163.com", balance: 2 },
  expires_in: 3600,
};

let bridge: FakeBridge;
let http: FakeHttp;
let where = { path: "", type: "" };

function Probe() {
  const location = useLocation();
  const type = useNavigationType();
  // eslint-disable-next-line react-hooks/globals -- a test probe: it records what the router holds at each drawing
  where = { path: location.pathname, type };
  return null;
}

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Probe />
      <Routes>
        <Route path="/sub2api" element={<RelayLayout />}>
          <Route index element={<RelayLoginPage />} />
          <Route path="register" element={<RelayRegisterPage />} />
          <Route path="account" element={<RelayAccountPage />} />
          <Route path="keys" element={<RelayKeysPage />} />
          <Route path="models" element={<RelayModelsPage />} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

const settle = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve));
  });

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const frameLinks = () =>
  within(screen.getByRole("navigation", { name: "用户信息导航" }))
    .queryAllByRole("link")
    .map((link) => `${link.textContent}${link.getAttribute("aria-current") ? "*" : ""}`);

function signedIn() {
  useAuthStore.setState({ token: "at-0", refreshToken: "rt-0", tokenExpiresAt: null, user: { email: "a@qq.com" } });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  vi.spyOn(window, "alert").mockImplementation(() => {});
  bridge = installFakeBridge();
  http = new FakeHttp(bridge);
  useAuthStore.setState({ token: null, refreshToken: null, tokenExpiresAt: null, user: null });
  useRelayAccountStore.getState().reset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it("links follow the token; log-in pushes the account page; 退出登录 replaces it by the log-in form", async () => {
  http.on("POST", `${API}/auth/login`, [{ status: 401, body: { code: 401, message: "邮箱或密码错误" } }, ok(signIn)]);
  http.on("GET", `${API}/user/profile`, ok({ email: "bob@163.com", balance: 2 }));
  http.on("GET", `${API}/user/aff`, ok({ aff_code: "BOB1" }));
  http.on("GET", `${API}/usage/dashboard/stats`, ok({}));
  renderAt("/sub2api");
  expect(frameLinks()).toEqual(["登录*", "注册"]);
  type("邮箱：", "bob@163.com");
  type("密码：", "pw");
  fireEvent.submit(button("登录"));
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("邮箱或密码错误");
  expect(vi.mocked(window.alert).mock.calls[0][0]).toMatch(/^登录失败\n\nmessage: 邮箱或密码错误\n/);

  fireEvent.submit(button("登录"));
  await settle();
  expect(http.to(`${API}/auth/login`)[1].body).toEqual({ email: "bob@163.com", password: "pw" });
  expect(where).toEqual({ path: "/sub2api/account", type: "PUSH" });
  expect(useAuthStore.getState().token).toBe("at-1");
  expect(frameLinks()).toEqual(["账户*", "API Key", "可用模型"]);
  expect(screen.getByText("BOB1")).toBeTruthy();

  fireEvent.click(button("退出登录"));
  await settle();
  expect(where).toEqual({ path: "/sub2api", type: "REPLACE" });
  expect(frameLinks()).toEqual(["登录*", "注册"]);
  expect(field("邮箱：").value).toBe("");
});

it.each(["/sub2api", "/sub2api/register"])("with a token %s hands over to the account page in place", async (path) => {
  signedIn();
  renderAt(path);
  await settle();
  expect(where).toEqual({ path: "/sub2api/account", type: "REPLACE" });
});

it("registration: the typed address splits, the code keeps 6 characters, the body leaves out empty codes", async () => {
  http.on("POST", `${API}/auth/send-verify-code`, ok({ countdown: 2 }));
  http.on("POST", `${API}/auth/register`, ok(signIn));
  renderAt("/sub2api/register");
  const domain = () => (screen.getByLabelText("邮箱域名") as HTMLSelectElement).value;
  expect([domain(), button("发送验证码").disabled]).toEqual(["@qq.com", true]);
  type("邮箱：", " Bob@163.COM ");
  expect([field("邮箱：").value, domain()]).toEqual(["Bob", "@163.com"]);
  // A domain outside the list stays as typed, and no code goes to an address made up from it.
  type("邮箱：", "bob@example.org");
  expect([field("邮箱：").value, domain(), button("发送验证码").disabled]).toEqual([
    "bob@example.org",
    "@163.com",
    true,
  ]);
  expect(screen.getByText("邮箱域名请从右侧列表中选择")).toBeTruthy();
  type("邮箱：", "bob");
  type("邮箱验证码", " 1234 5678");
  expect(field("邮箱验证码").value).toBe("1234 5");
  type("邮箱验证码", " 24681099 ");
  expect(field("邮箱验证码").value).toBe("246810");

  fireEvent.click(button("发送验证码"));
  await settle();
  expect(http.to(`${API}/auth/send-verify-code`)[0].body).toEqual({ email: "bob@163.com" });
  expect(button("2s 后重发").disabled).toBe(true);
  act(() => vi.advanceTimersByTime(1000));
  expect(button("1s 后重发").disabled).toBe(true);
  act(() => vi.advanceTimersByTime(1000));
  expect(button("发送验证码").disabled).toBe(false);
  expect(screen.getByText("验证码已发送，请查看邮箱")).toBeTruthy();

  type("密码：", "pw-1");
  type("确认：", "pw-2");
  fireEvent.submit(button("注册"));
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("两次输入的密码不一致");
  expect(http.to(`${API}/auth/register`)).toHaveLength(0);

  type("确认：", "pw-1");
  fireEvent.change(screen.getByPlaceholderText("没有邀请码可留空"), { target: { value: "   " } });
  fireEvent.submit(button("注册"));
  await settle();
  expect(http.to(`${API}/auth/register`)[0].body).toEqual({
    email: "bob@163.com",
    password: "pw-1",
    username: "bob",
    verify_code: "246810",
  });
  expect(where).toEqual({ path: "/sub2api/account", type: "PUSH" });
});

it("account: usage only once loaded; a redeem reloads profile, then invitation, and the stored user", async () => {
  signedIn();
  let releaseStats = () => {};
  http.on("GET", `${API}/user/profile`, [
    ok({ email: "a@qq.com", balance: 1 }),
    ok({ email: "a@qq.com", balance: 11 }),
  ]);
  http.on("GET", `${API}/user/aff`, ok({ aff_code: "AFF1" }));
  http.on(
    "GET",
    `${API}/usage/dashboard/stats`,
    () => new Promise((resolve) => (releaseStats = () => resolve(ok({ today_tokens: 1234567 })))),
  );
  http.on("POST", `${API}/redeem`, [{ status: 400, body: { code: 400, message: "兑换码无效" } }, ok({})]);
  renderAt("/sub2api/account");
  await settle();
  expect(screen.queryByRole("region", { name: "用量统计" })).toBeNull();
  releaseStats();
  await settle();
  const usage = within(screen.getByRole("region", { name: "用量统计" }))
    .getAllByText(/./)
    .map((node) => node.textContent);
  expect(usage).toEqual(expect.arrayContaining(["今日请求", "0", "今日 Token", (1234567).toLocaleString(), "$0.0000"]));

  const redeem = () => field("兑换码");
  fireEvent.change(redeem(), { target: { value: " BAD " } });
  fireEvent.keyDown(redeem(), { key: "Enter" });
  await settle();
  expect(http.to(`${API}/redeem`)).toHaveLength(0);
  fireEvent.click(button("兑换"));
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("兑换码无效");
  fireEvent.change(redeem(), { target: { value: "GIFT" } });
  fireEvent.click(button("兑换"));
  await settle();
  expect(http.to(`${API}/redeem`).map((request) => request.body)).toEqual([{ code: "BAD" }, { code: "GIFT" }]);
  expect(screen.getByRole("status").textContent).toBe("兑换成功");
  expect(redeem().value).toBe("");
  const reloads = http.requests
    .filter((request) => request.method === "GET")
    .map((request) => request.url.slice(API.length));
  expect(reloads.slice(-2)).toEqual(["/user/profile", "/user/aff"]);
  expect(http.to(`${API}/usage/dashboard/stats`)).toHaveLength(1);
  expect(useAuthStore.getState()).toMatchObject({ token: "at-0", refreshToken: "rt-0", user: { balance: 11 } });
  expect(screen.getByText("$11.00")).toBeTruthy();
});

it.each([
  { key: "sk-12345", shown: "sk-12345" },
  { key: "sk-123456", shown: "sk-1...3456" },
  { key: "abc", shown: "abc" },
])("a key $key is listed as $shown", ({ key, shown }) => {
  expect(maskKey(key)).toBe(shown);
});

it("keys: the first page with the total, group badges, create needs a group, a double click deletes once", async () => {
  signedIn();
  const keys = Array.from({ length: 20 }, (_, index) => ({
    id: index + 1,
    name: `key-${index + 1}`,
    key: `sk-${String(index + 1).padStart(10, "0")}`,
    status: "active",
    group_id: index === 0 ? 9 : index === 1 ? 0 : 1,
  }));
  let finishDelete = () => {};
  let listed = keys;
  http.on("GET", KEYS, () => ok({ items: listed, total: listed.length + 3 }));
  http.on("GET", `${API}/groups/available`, ok([{ id: 1, name: "claude" }]));
  http.on("GET", MODELS, { body: { data: [] } });
  http.on("POST", `${API}/keys`, ok({}));
  const deleted = () => {
    listed = keys.slice(1);
    return ok();
  };
  http.on("DELETE", `${API}/keys/1`, () => new Promise((resolve) => (finishDelete = () => resolve(deleted()))));
  renderAt("/sub2api/keys");
  await settle();
  expect(screen.getByRole("region", { name: "Key 列表（23）" })).toBeTruthy();
  expect(screen.getAllByRole("listitem")).toHaveLength(20);
  const row = (name: string) => screen.getByRole("listitem", { name });
  expect(row("key-1").textContent).toContain("分组 9");
  expect(row("key-2").textContent).not.toContain("分组");
  expect(row("key-3").textContent).toContain("claude");
  expect(row("key-3").textContent).toContain("sk-0...0003");

  fireEvent.keyDown(field("Key 名称"), { key: "Enter" });
  expect(button("创建").disabled).toBe(true);
  fireEvent.change(field("Key 名称"), { target: { value: "  new key " } });
  fireEvent.click(button("创建"));
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("请选择分组");
  expect(http.to(`${API}/keys`, "POST")).toHaveLength(0);
  fireEvent.change(screen.getByLabelText("分组"), { target: { value: "1" } });
  fireEvent.click(button("创建"));
  await settle();
  expect(http.to(`${API}/keys`, "POST")[0].body).toEqual({ name: "new key", group_id: 1 });
  expect([field("Key 名称").value, (screen.getByLabelText("分组") as HTMLSelectElement).value]).toEqual(["", ""]);

  const remove = within(row("key-1")).getByRole("button", { name: "删除" });
  fireEvent.click(remove);
  fireEvent.click(remove);
  await settle();
  expect((remove as HTMLButtonElement).disabled).toBe(true);
  expect(within(row("key-2")).getByRole("button", { name: "删除" }).hasAttribute("disabled")).toBe(false);
  finishDelete();
  await settle();
  expect(http.to(`${API}/keys/1`, "DELETE")).toHaveLength(1);
  expect(screen.queryByRole("listitem", { name: "key-1" })).toBeNull();
  expect(screen.getByRole("region", { name: "Key 列表（22）" })).toBeTruthy();
});

it("models: active keys only, with counts; a key whose list failed has none", async () => {
  signedIn();
  const keys = [
    { id: 1, name: "main", key: "sk-main-0000000", status: "active" },
    { id: 2, name: "off", key: "sk-off-00000000", status: "inactive" },
    { id: 3, name: "broken", key: "sk-broken-00000", status: "active" },
  ];
  http.on("GET", KEYS, ok({ items: keys, total: 3 }));
  http.on("GET", MODELS, (request) =>
    FakeHttp.auth(request) === "Bearer sk-main-0000000"
      ? {
          body: {
            data: [
              { id: "m-1", display_name: "Model One" },
              { id: "m-2", display_name: "" },
            ],
          },
        }
      : { status: 401, body: { error: { message: "invalid api key" } } },
  );
  renderAt("/sub2api/models");
  expect(screen.getByText("加载中...")).toBeTruthy();
  await settle();
  expect(screen.getByText("2 个 Key / 2 个模型")).toBeTruthy();
  expect(screen.queryByRole("region", { name: "off" })).toBeNull();
  const main = within(screen.getByRole("region", { name: "main" }));
  expect([main.getByText("sk-main-...").textContent, main.getByText("2 个模型").textContent]).toBeTruthy();
  expect([main.getByText("Model One"), main.getByText("m-2")]).toHaveLength(2);
  const broken = within(screen.getByRole("region", { name: "broken" }));
  expect([broken.getByText("0 个模型"), broken.getByText("该 Key 暂无可用模型")]).toHaveLength(2);
});

it.each(["/sub2api/keys", "/sub2api/models"])(
  "%s after a forced sign-out says that the sign-in ended, not that it loads; no key is created",
  async (path) => {
    signedIn();
    http.on(
      "GET",
      KEYS,
      ok({ items: [{ id: 1, name: "main", key: "sk-main", status: "active", group_id: 1 }], total: 1 }),
    );
    http.on("GET", `${API}/groups/available`, ok([{ id: 1, name: "claude" }]));
    http.on("GET", MODELS, { body: { data: [] } });
    renderAt(path);
    await settle();
    if (path.endsWith("keys")) {
      type("Key 名称", "new key");
      fireEvent.change(screen.getByLabelText("分组"), { target: { value: "1" } });
      expect(button("创建").disabled).toBe(false);
    }
    act(() => useAuthStore.getState().logout());
    await settle();
    expect(screen.getByText("登录已过期，请重新登录")).toBeTruthy();
    expect(screen.queryByText("加载中...")).toBeNull();
    if (path.endsWith("keys")) expect(button("创建").disabled).toBe(true);
  },
);
