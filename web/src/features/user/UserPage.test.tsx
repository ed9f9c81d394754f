import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { FakeHttp, ok } from "../../test/fakeHttp";
import { useAuthStore, useRelayAccountStore } from "../../relay";
import { UserPage } from "./UserPage";

const API = "https://relay.example.com/api/v1";
const KEYS = `${API}/keys?page=1&page_size=20`;
const groups = [
  { id: 1, name: "claude" },
  { id: 2, name: "codex" },
];
const claudeKey = { id: 7, name: "claude", key: "sk-claude", status: "active", group_id: 1 };

let bridge: FakeBridge;
let http: FakeHttp;

/** Lets the fake bridge's answers and the page's reactions to them run. */
const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
  });

const button = (name: string) => screen.getByRole("button", { name });
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  vi.spyOn(window, "alert").mockImplementation(() => {});
  bridge = installFakeBridge();
  http = new FakeHttp(bridge);
  bridge.on("get_agent_configs", {
    claude: { api_key: "sk-other", base_url: null, model: "claude-opus-5" },
    codex: { api_key: null, base_url: null, model: null },
  });
  useAuthStore.setState({ token: null, refreshToken: null, tokenExpiresAt: null, user: null });
  useRelayAccountStore.getState().reset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function signIn() {
  useAuthStore.setState({ token: "t", refreshToken: "r", tokenExpiresAt: null, user: { email: "a@qq.com" } });
  http.on("GET", `${API}/user/profile`, ok({ email: "a@qq.com", balance: 3.5 }));
  http.on("GET", `${API}/user/aff`, ok({ aff_code: "AFF1" }));
  http.on("GET", `${API}/usage/dashboard/stats`, ok({ today_requests: "n/a", active_api_keys: 4 }));
}

it("register form: the typed address splits, the code keeps 6 characters, tabs keep the fields", async () => {
  http.on("POST", `${API}/auth/send-verify-code`, ok({}));
  render(<UserPage />);
  fireEvent.click(screen.getByRole("tab", { name: "注册" }));
  expect(button("发送验证码").hasAttribute("disabled")).toBe(true);
  fireEvent.change(field("邮箱"), { target: { value: " alice@GMAIL.com " } });
  expect(field("邮箱").value).toBe("alice");
  expect((screen.getByLabelText("邮箱域名") as HTMLSelectElement).value).toBe("@gmail.com");
  fireEvent.change(field("邮箱验证码"), { target: { value: " 12345678" } });
  expect(field("邮箱验证码").value).toBe("123456");

  fireEvent.click(button("发送验证码"));
  await settle();
  expect(http.to(`${API}/auth/send-verify-code`)[0].body).toEqual({ email: "alice@gmail.com" });
  // Without a countdown in the answer the button waits 60 s.
  expect(button("60s 后重发").hasAttribute("disabled")).toBe(true);
  expect(screen.getByText("验证码已发送，请查看邮箱")).toBeTruthy();
  act(() => vi.advanceTimersByTime(1000));
  expect(screen.getByRole("button", { name: "59s 后重发" })).toBeTruthy();

  fireEvent.change(field("密码"), { target: { value: "pw-1" } });
  fireEvent.change(field("确认密码"), { target: { value: "pw-2" } });
  fireEvent.submit(button("注册并登录"));
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("两次输入的密码不一致");
  expect(http.to(`${API}/auth/register`)).toHaveLength(0);

  fireEvent.click(screen.getByRole("tab", { name: "登录" }));
  expect(screen.queryByRole("alert")).toBeNull();
  fireEvent.click(screen.getByRole("tab", { name: "注册" }));
  expect([field("邮箱").value, field("邮箱验证码").value, field("密码").value]).toEqual(["alice", "123456", "pw-1"]);
});

it("a failed log-in shows the relay's message and alerts with the title", async () => {
  http.on("POST", `${API}/auth/login`, { status: 401, body: { code: 401, message: "邮箱或密码错误" } });
  render(<UserPage />);
  fireEvent.change(field("邮箱"), { target: { value: "a@qq.com" } });
  fireEvent.change(field("密码"), { target: { value: "bad" } });
  fireEvent.submit(button("登录"));
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("邮箱或密码错误");
  expect(vi.mocked(window.alert).mock.calls[0][0]).toMatch(
    /^登录失败\n\nmessage: 邮箱或密码错误\nname: ApiError\nstatus: 401\ncode: 401/,
  );
  expect(http.to(`${API}/auth/refresh`)).toHaveLength(0);
});

it("signed in: 创建 Key waits for keys and groups, and the key action's message goes after 4,000 ms", async () => {
  signIn();
  let releaseGroups = () => {};
  http.on("GET", KEYS, [ok({ items: [], total: 0 }), ok({ items: [claudeKey], total: 1 })]);
  http.on(
    "GET",
    `${API}/groups/available`,
    () => new Promise((resolve) => (releaseGroups = () => resolve(ok(groups)))),
  );
  http.on("POST", `${API}/keys`, ok({}));
  http.on("GET", "https://relay.example.com/v1/models", { body: { data: [] } });
  render(<UserPage />);
  await settle();
  expect(screen.getAllByRole("button", { name: "创建 Key" }).every((b) => b.hasAttribute("disabled"))).toBe(true);
  expect(screen.getAllByText("缺少分组")).toHaveLength(3);
  releaseGroups();
  await settle();
  const [claude, codex, image] = screen.getAllByRole("button", { name: "创建 Key" });
  expect([claude, codex, image].map((b) => b.hasAttribute("disabled"))).toEqual([false, false, true]);

  fireEvent.click(claude);
  await settle();
  expect(http.to(`${API}/keys`, "POST")[0].body).toEqual({ name: "claude", group_id: 1 });
  expect(screen.getByRole("status").textContent).toBe("claude Key 已创建");
  expect(screen.getByText("模型 claude-opus-5")).toBeTruthy();
  expect(screen.getByText("1/1 可用")).toBeTruthy();
  act(() => vi.advanceTimersByTime(4000));
  expect(screen.queryByRole("status")).toBeNull();
});

it("使用 Key writes the row's key and model; the badge then reads 已配置; a failing apply shows the command's text", async () => {
  signIn();
  http.on(
    "GET",
    KEYS,
    ok({ items: [claudeKey, { ...claudeKey, id: 8, name: "Codex ", key: "sk-codex", group_id: null }], total: 2 }),
  );
  http.on("GET", `${API}/groups/available`, ok(groups));
  let configured = { api_key: "sk-other", base_url: null, model: "claude-opus-5" };
  bridge.on("get_agent_configs", () => ({ claude: configured, codex: { api_key: null, base_url: null, model: null } }));
  bridge.on("apply_agent_config", (args: Record<string, unknown>) => {
    if (args.agent === "codex") throw "写入配置文件失败: 拒绝访问";
    configured = { api_key: args.apiKey as string, base_url: null, model: args.model as string };
    return null;
  });
  render(<UserPage />);
  await settle();
  expect(screen.getByText("配置不一致")).toBeTruthy();
  expect(screen.getByText("未配置")).toBeTruthy();

  const [useClaude, useCodex] = screen.getAllByRole("button", { name: "使用 Key" });
  fireEvent.click(useClaude);
  await settle();
  expect(bridge.callsOf("apply_agent_config")[0]).toEqual({
    agent: "claude",
    apiKey: "sk-claude",
    model: "claude-opus-5",
  });
  expect(screen.getByText("已配置")).toBeTruthy();
  expect(button("已使用")).toBeTruthy();
  expect(screen.getByRole("status").textContent).toBe("Claude 已使用 claude，模型 claude-opus-5");

  fireEvent.click(useCodex);
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("写入配置文件失败: 拒绝访问");
});

it("sign-out empties the redeem field and its message and keeps the sign-in e-mail", async () => {
  http.on("GET", KEYS, ok({ items: [], total: 0 })).on("GET", `${API}/groups/available`, ok(groups));
  http.on("POST", `${API}/redeem`, ok({}));
  render(<UserPage />);
  fireEvent.change(field("邮箱"), { target: { value: "a@qq.com" } });
  act(signIn);
  await settle();
  fireEvent.change(field("兑换码"), { target: { value: " CODE-1 " } });
  fireEvent.click(button("兑换"));
  await settle();
  expect(http.to(`${API}/redeem`)[0].body).toEqual({ code: "CODE-1" });
  expect(screen.getByRole("status").textContent).toBe("兑换成功");
  expect(useAuthStore.getState().user).toEqual({ email: "a@qq.com", balance: 3.5 });
  fireEvent.change(field("兑换码"), { target: { value: "next" } });

  fireEvent.click(button("退出登录"));
  expect(field("邮箱").value).toBe("a@qq.com");
  expect(useAuthStore.getState().user).toBeNull();
  act(signIn);
  await settle();
  expect(field("兑换码").value).toBe("");
  expect(screen.queryByRole("status")).toBeNull();
});
