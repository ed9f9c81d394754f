import { afterEach, beforeEach, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { softwareIds, type EnvironmentStatus } from "../../bridge";
import { useAuthStore, useRelayAccountStore, type ModelEntry, type RelayKey } from "../../relay";
import { useEnvStore } from "../../stores/envStore";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { FakeHttp, ok } from "../../test/fakeHttp";
import { AgentConfigPage } from "./AgentConfigPage";

const API = "https://relay.example.com/api/v1";
const KEYS = `${API}/keys?page=1&page_size=20`;
const MODELS = "https://relay.example.com/v1/models";

let bridge: FakeBridge;
let http: FakeHttp;

function statusWith(...installed: string[]): EnvironmentStatus {
  return Object.fromEntries(
    softwareIds.map((id) => [id, { name: id, installed: installed.includes(id), version: null, path: null }]),
  ) as EnvironmentStatus;
}

const key = (id: number, name: string, text: string, status = "active"): RelayKey => ({ id, name, key: text, status });
const model = (name: string, display_name = ""): ModelEntry => ({ name, display_name });
const single = key(1, "solo", "sk-single-model-key");
const double = key(2, "pair", "sk-two-models-key");
const pending = key(3, "waiting", "sk-no-list-yet");
const empty = key(4, "bare", "sk-no-models");
const modelsByKey = {
  "1": [model("gpt-5.6-sol", "GPT-5.6 Sol")],
  "2": [model("opus"), model("sonnet", "Sonnet")],
  "4": [],
};

const flush = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

const card = (label: string) => screen.getByRole("article", { name: label });
const list = (label: string, name: string) => within(card(label)).getByLabelText(name) as HTMLSelectElement;
const button = (label: string, name: string) => within(card(label)).getByRole("button", { name }) as HTMLButtonElement;
const firstEntry = (select: HTMLSelectElement) => select.options[0].textContent;
const choose = async (select: HTMLSelectElement, value: string) => {
  fireEvent.change(select, { target: { value } });
  await flush();
};

function signedIn(apiKeys: RelayKey[] | null, models: Record<string, ModelEntry[]> = modelsByKey) {
  useAuthStore.setState({ token: "t", refreshToken: "r", tokenExpiresAt: null, user: null });
  useRelayAccountStore.setState({ apiKeys, modelsByKey: models, keysChecked: true, modelsByKeyChecked: true });
}

beforeEach(() => {
  bridge = installFakeBridge();
  http = new FakeHttp(bridge);
  bridge.on("check_environment", statusWith("claude", "codex"));
  bridge.on("apply_agent_config", null).on("clear_agent_config", null);
  useAuthStore.setState({ token: null, refreshToken: null, tokenExpiresAt: null, user: null });
  useRelayAccountStore.getState().reset();
  useEnvStore.setState({ env: null, checked: false, loading: false, error: null });
});

afterEach(cleanup);

it.each([
  { name: "signed out", setup: () => {}, key: "请先登录", keyOff: true, pick: "", model: "请先登录", modelOff: true },
  {
    name: "keys not loaded",
    setup: () => signedIn(null),
    key: "暂无可用 Key，请先创建",
    keyOff: true,
    pick: "",
    model: "请先选择 API Key",
    modelOff: true,
  },
  {
    name: "no keys",
    setup: () => signedIn([]),
    key: "暂无可用 Key，请先创建",
    keyOff: true,
    pick: "",
    model: "请先选择 API Key",
    modelOff: true,
  },
  {
    name: "no key chosen",
    setup: () => signedIn([single, double]),
    key: "选择 API Key",
    keyOff: false,
    pick: "",
    model: "请先选择 API Key",
    modelOff: true,
  },
  {
    name: "list still loading",
    setup: () => signedIn([pending]),
    key: "选择 API Key",
    keyOff: false,
    pick: "3",
    model: "模型缓存中...",
    modelOff: true,
  },
  {
    name: "list empty",
    setup: () => signedIn([empty]),
    key: "选择 API Key",
    keyOff: false,
    pick: "4",
    model: "暂无可用模型",
    modelOff: true,
  },
  {
    name: "several models",
    setup: () => signedIn([double]),
    key: "选择 API Key",
    keyOff: false,
    pick: "2",
    model: "选择模型",
    modelOff: false,
  },
])("lists when $name", async ({ setup, key: keyEntry, keyOff, pick, model: modelEntry, modelOff }) => {
  setup();
  render(<AgentConfigPage />);
  await flush();
  if (pick) await choose(list("Codex", "API Key"), pick);
  expect([firstEntry(list("Codex", "API Key")), list("Codex", "API Key").disabled]).toEqual([keyEntry, keyOff]);
  expect([firstEntry(list("Codex", "模型")), list("Codex", "模型").disabled]).toEqual([modelEntry, modelOff]);
  expect(button("Codex", "应用配置").disabled).toBe(true);
  expect(button("Codex", "撤销配置").disabled).toBe(false);
});

it("cards only for installed agents; none while no probe has answered", async () => {
  bridge.on("check_environment", () => Promise.reject("probe failed"));
  const { unmount } = render(<AgentConfigPage />);
  await flush();
  expect(screen.queryAllByRole("article")).toHaveLength(0);
  expect(screen.getByText("未检测到已安装的 Agent，请先在「Agent一键安装」页面安装")).toBeTruthy();
  expect(screen.getByText("请先登录用户信息以获取 API Key 和模型列表")).toBeTruthy();
  unmount();

  useEnvStore.setState({ env: statusWith("codex") });
  render(<AgentConfigPage />);
  await flush();
  expect(screen.getAllByRole("article").map((article) => article.getAttribute("aria-label"))).toEqual(["Codex"]);
});

it("a key with one model chooses it and applies with the whole key; another key resets the model", async () => {
  signedIn([single, double]);
  render(<AgentConfigPage />);
  await flush();
  expect(Array.from(list("Claude Code", "API Key").options).map((option) => option.textContent)).toEqual([
    "选择 API Key",
    "solo (sk-singl...)",
    "pair (sk-two-m...)",
  ]);
  await choose(list("Claude Code", "API Key"), "1");
  expect(list("Claude Code", "模型").value).toBe("gpt-5.6-sol");
  expect(list("Claude Code", "模型").selectedOptions[0].textContent).toBe("GPT-5.6 Sol");
  await choose(list("Claude Code", "API Key"), "2");
  expect(list("Claude Code", "模型").value).toBe("");
  expect(Array.from(list("Claude Code", "模型").options).map((option) => option.textContent)).toEqual([
    "选择模型",
    "opus",
    "Sonnet",
  ]);
  await choose(list("Claude Code", "模型"), "sonnet");

  fireEvent.click(button("Claude Code", "应用配置"));
  await flush();
  expect(bridge.callsOf("apply_agent_config")).toEqual([
    { agent: "claude", apiKey: "sk-two-models-key", model: "sonnet" },
  ]);
  expect(screen.getByRole("status").textContent).toBe("Claude Code 配置已应用");
  expect([list("Claude Code", "API Key").value, list("Claude Code", "模型").value]).toEqual(["2", "sonnet"]);
  // The other agent's choices are its own.
  expect(list("Codex", "API Key").value).toBe("");
});

it("a model list that comes after the key was chosen leaves the model empty", async () => {
  signedIn([pending], {});
  render(<AgentConfigPage />);
  await flush();
  await choose(list("Codex", "API Key"), "3");
  act(() => useRelayAccountStore.setState({ modelsByKey: { "3": [model("late")] } }));
  expect(list("Codex", "模型").value).toBe("");
  expect(firstEntry(list("Codex", "模型"))).toBe("选择模型");
});

it("a chosen key that was deleted meanwhile is refused; a failed apply shows the command's text", async () => {
  signedIn([single, double]);
  render(<AgentConfigPage />);
  await flush();
  await choose(list("Codex", "API Key"), "1");
  act(() => useRelayAccountStore.setState({ apiKeys: [double] }));
  expect(list("Codex", "API Key").value).toBe("");
  fireEvent.click(button("Codex", "应用配置"));
  await flush();
  expect(screen.getByRole("alert").textContent).toBe("请选择一个 API Key");
  expect(bridge.callsOf("apply_agent_config")).toHaveLength(0);

  bridge.on("apply_agent_config", () => Promise.reject("备份配置文件失败: denied"));
  await choose(list("Codex", "API Key"), "2");
  await choose(list("Codex", "模型"), "opus");
  fireEvent.click(button("Codex", "应用配置"));
  await flush();
  expect(screen.getByRole("alert").textContent).toBe("备份配置文件失败: denied");
});

it("clear needs no choice, empties both lists, and only the busy agent's buttons wait", async () => {
  signedIn([single]);
  let finish: () => void = () => {};
  bridge.on("clear_agent_config", () => new Promise((resolve) => (finish = () => resolve(null))));
  render(<AgentConfigPage />);
  await flush();
  await choose(list("Codex", "API Key"), "1");
  fireEvent.click(button("Codex", "撤销配置"));
  await flush();
  expect([button("Codex", "应用中...").disabled, button("Codex", "撤销配置").disabled]).toEqual([true, true]);
  expect(button("Claude Code", "撤销配置").disabled).toBe(false);
  finish();
  await flush();
  expect(bridge.callsOf("clear_agent_config")).toEqual([{ agent: "codex" }]);
  expect(screen.getByRole("status").textContent).toBe("Codex 配置已撤销");
  expect([list("Codex", "API Key").value, list("Codex", "模型").value]).toEqual(["", ""]);

  bridge.on("clear_agent_config", () => Promise.reject("不支持的 Agent"));
  fireEvent.click(button("Claude Code", "撤销配置"));
  await flush();
  expect(screen.getByRole("alert").textContent).toBe("不支持的 Agent");
});

it("loads keys and models for each new token; 刷新 probes, keeps the keys and reloads the models", async () => {
  http.on("GET", KEYS, ok({ items: [single], total: 1 }));
  http.on("GET", MODELS, { body: { data: [{ id: "gpt-5.6-sol", display_name: "GPT-5.6 Sol" }] } });
  render(<AgentConfigPage />);
  await flush();
  expect(http.requests).toHaveLength(0);
  act(() => useAuthStore.setState({ token: "t1", refreshToken: "r" }));
  await flush();
  // The store's model load reads the keys itself while none are loaded.
  const keyLoads = http.to(KEYS).length;
  expect(keyLoads).toBeGreaterThan(0);
  expect(http.to(MODELS)).toHaveLength(1);
  await choose(list("Codex", "API Key"), "1");
  expect(list("Codex", "模型").value).toBe("gpt-5.6-sol");

  fireEvent.click(screen.getByRole("button", { name: "刷新" }));
  expect(screen.getByRole("button", { name: "检测中..." })).toBeTruthy();
  await flush();
  expect([http.to(KEYS).length, http.to(MODELS).length, bridge.callsOf("check_environment").length]).toEqual([
    keyLoads,
    2,
    2,
  ]);
  expect(screen.getByRole("button", { name: "刷新" })).toBeTruthy();
});
