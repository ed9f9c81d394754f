import { afterEach, beforeEach, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { softwareIds, type AgentConfigs, type EnvironmentStatus } from "../../bridge";
import { useAuthStore } from "../../relay";
import { useCodexDesktopStore } from "../../stores/codexDesktopStore";
import { useEnvStore } from "../../stores/envStore";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { LauncherPage } from "./LauncherPage";

let bridge: FakeBridge;

function statusWith(...installed: string[]): EnvironmentStatus {
  return Object.fromEntries(
    softwareIds.map((id) => [id, { name: id, installed: installed.includes(id), version: null, path: null }]),
  ) as EnvironmentStatus;
}

const configured: AgentConfigs = {
  claude: { api_key: "sk-claude", base_url: "https://relay", model: "m" },
  codex: { api_key: "sk-codex", base_url: "https://relay", model: "m" },
};

const flush = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

const card = (label: string) => screen.getByRole("article", { name: label });
const startButton = (label: string) => within(card(label)).getByRole("button") as HTMLButtonElement;
/** The card's precondition lines that are not met, and its hints. */
const unmet = (label: string) => ({
  lines: within(card(label))
    .getAllByRole("listitem")
    .filter((item) => item.querySelector('[data-met="false"]'))
    .map((item) => item.textContent),
  hints: Array.from(card(label).querySelectorAll("p")).map((hint) => hint.textContent),
});

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.on("get_platform", "windows").on("codex_desktop_status", { installed: true });
  bridge.on("get_agent_configs", configured).on("check_environment", statusWith("node", "claude", "codex"));
  bridge.on("open_terminal_in_path", null).on("launch_codex_desktop", null);
  useAuthStore.setState({ token: "t", refreshToken: "r", tokenExpiresAt: null, user: null });
  useEnvStore.setState({ env: null, checked: false, loading: false, error: null });
  useCodexDesktopStore.setState({ installed: null, platform: null });
  useProjectPathStore.setState({ projectPath: "" });
});

afterEach(cleanup);

it.each([
  {
    name: "signed out",
    setup: () => useAuthStore.setState({ token: null }),
    lines: ["用户已登录"],
    hints: ["请先到「用户信息」页登录"],
  },
  {
    name: "key null",
    setup: () =>
      bridge.on("get_agent_configs", { ...configured, claude: { api_key: null, base_url: null, model: null } }),
    lines: ["Claude Key 已配置"],
    hints: ["请先到「用户信息」页创建并使用 Claude Key"],
  },
  {
    name: "key empty",
    setup: () =>
      bridge.on("get_agent_configs", { ...configured, claude: { api_key: "", base_url: null, model: null } }),
    lines: ["Claude Key 已配置"],
    hints: ["请先到「用户信息」页创建并使用 Claude Key"],
  },
  {
    name: "configurations unreadable",
    setup: () => bridge.on("get_agent_configs", () => Promise.reject("读取失败")),
    lines: ["Claude Key 已配置"],
    hints: ["请先到「用户信息」页创建并使用 Claude Key"],
  },
  {
    name: "no probe has succeeded",
    setup: () => bridge.on("check_environment", () => Promise.reject("probe failed")),
    lines: ["Node.js 已安装", "Claude 已安装"],
    hints: ["请先到「Agent一键安装」页安装 Node.js", "请先到「Agent一键安装」页安装 Claude"],
  },
  {
    name: "agent missing",
    setup: () => bridge.on("check_environment", statusWith("node", "codex")),
    lines: ["Claude 已安装"],
    hints: ["请先到「Agent一键安装」页安装 Claude"],
  },
  { name: "all met", setup: () => {}, lines: [], hints: [] },
])("Claude Code card: $name", async ({ setup, lines, hints }) => {
  setup();
  render(<LauncherPage />);
  await flush();
  expect(unmet("Claude Code")).toEqual({ lines, hints });
  expect(startButton("Claude Code").disabled).toBe(lines.length > 0);
});

it.each([
  { typed: "  /home/me/project  ", sent: "/home/me/project" },
  { typed: "   ", sent: "~" },
  { typed: "", sent: "~" },
])("a start opens the terminal at $sent for the folder field $typed", async ({ typed, sent }) => {
  useProjectPathStore.setState({ projectPath: typed });
  render(<LauncherPage />);
  await flush();
  fireEvent.click(startButton("Codex"));
  await flush();
  expect(bridge.callsOf("open_terminal_in_path")).toEqual([{ path: sent, command: "codex", agent: "codex" }]);
  expect(screen.getByRole("status").textContent).toBe("已在新终端启动 Codex");
  expect(useProjectPathStore.getState().projectPath).toBe(typed);
});

it("while one agent starts only its button waits; a refused start shows the error and frees it", async () => {
  let refuse: (reason: string) => void = () => {};
  bridge.on("open_terminal_in_path", () => new Promise((_, reject) => (refuse = reject)));
  render(<LauncherPage />);
  await flush();
  fireEvent.click(startButton("Claude Code"));
  await flush();
  expect(startButton("Claude Code").textContent).toBe("启动中...");
  expect(startButton("Claude Code").disabled).toBe(true);
  expect(startButton("Codex").disabled).toBe(false);
  refuse("打开终端失败: no powershell");
  await flush();
  expect(screen.getByRole("alert").textContent).toBe("打开终端失败: no powershell");
  expect(startButton("Claude Code").textContent).toBe("启动");
  expect(startButton("Claude Code").disabled).toBe(false);
});

it("the start waits for the configurations while they load", async () => {
  let answer: (value: AgentConfigs) => void = () => {};
  render(<LauncherPage />);
  await flush();
  bridge.on("get_agent_configs", () => new Promise((resolve) => (answer = resolve)));
  fireEvent.focus(window);
  await flush();
  expect(startButton("Claude Code").disabled).toBe(true);
  answer(configured);
  await flush();
  expect(startButton("Claude Code").disabled).toBe(false);
});

it.each([
  { installed: null, status: "检测中...", hint: false, enabled: false },
  { installed: false, status: "未安装", hint: true, enabled: false },
  { installed: true, status: "已安装", hint: false, enabled: true },
])("desktop card with installed $installed", async ({ installed, status, hint, enabled }) => {
  bridge.on("codex_desktop_status", () =>
    installed === null ? Promise.reject("检测 Codex 桌面版失败: x") : { installed },
  );
  render(<LauncherPage />);
  await flush();
  const desktop = card("Codex 桌面版");
  expect(within(desktop).getByRole("listitem").textContent).toBe(status);
  expect(within(desktop).queryByText("请先到「Agent一键安装」页安装 Codex 桌面版") !== null).toBe(hint);
  expect((within(desktop).getByRole("button") as HTMLButtonElement).disabled).toBe(!enabled);
});

it("the desktop launch reports its outcome; other platforms have no desktop card", async () => {
  bridge.on("launch_codex_desktop", () => Promise.reject("未找到 Codex 桌面版"));
  const { unmount } = render(<LauncherPage />);
  await flush();
  fireEvent.click(within(card("Codex 桌面版")).getByRole("button"));
  await flush();
  expect(screen.getByRole("alert").textContent).toBe("未找到 Codex 桌面版");
  unmount();

  bridge.on("get_platform", "linux");
  useCodexDesktopStore.setState({ installed: null, platform: null });
  render(<LauncherPage />);
  await flush();
  expect(screen.queryByRole("article", { name: "Codex 桌面版" })).toBeNull();
});

it("each focus reads configurations and desktop status again, not the environment; leaving stops it", async () => {
  const { unmount } = render(<LauncherPage />);
  await flush();
  const counts = () =>
    ["get_agent_configs", "codex_desktop_status", "check_environment"].map((cmd) => bridge.callsOf(cmd).length);
  expect(counts()).toEqual([1, 1, 1]);
  fireEvent.focus(window);
  await flush();
  expect(counts()).toEqual([2, 2, 1]);
  unmount();
  fireEvent.focus(window);
  await flush();
  expect(counts()).toEqual([2, 2, 1]);
});
