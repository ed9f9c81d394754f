import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate, type NavigateFunction } from "react-router";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { deferred } from "../../test/deferred";
import { softwareIds, type EnvironmentStatus } from "../../bridge";
import { useEnvStore } from "../../stores/envStore";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { FakeTerminal, resetFakeWidgets } from "./fakeWidget";
import { useTerminalTabsStore } from "./terminalTabsStore";
import type { ResumeRequest } from "../../lib/agentCommands";
import { WorkbenchPage } from "./WorkbenchPage";

vi.mock("@xterm/xterm", async () => ({ Terminal: (await import("./fakeWidget")).FakeTerminal }));
vi.mock("@xterm/addon-fit", async () => ({ FitAddon: (await import("./fakeWidget")).FakeFitAddon }));
vi.mock("@xterm/addon-web-links", async () => ({ WebLinksAddon: (await import("./fakeWidget")).FakeWebLinksAddon }));
vi.mock("@xterm/addon-unicode11", async () => ({ Unicode11Addon: (await import("./fakeWidget")).FakeUnicode11Addon }));

let bridge: FakeBridge;
let navigate: NavigateFunction;
let location: ReturnType<typeof useLocation>;

function statusWith(...installed: string[]): EnvironmentStatus {
  return Object.fromEntries(
    softwareIds.map((id) => [id, { name: id, installed: installed.includes(id), version: null, path: null }]),
  ) as EnvironmentStatus;
}

/* eslint-disable react-hooks/globals -- a test probe: it records what the router holds at each drawing */
function Probe() {
  navigate = useNavigate();
  location = useLocation();
  return null;
}
/* eslint-enable react-hooks/globals */

function renderPage(entries: (string | { pathname: string; state: unknown })[] = ["/terminal"], strict = false) {
  const tree = (
    <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
      <Probe />
      <Routes>
        <Route path="/terminal" element={<WorkbenchPage />} />
        <Route path="*" element={<p>elsewhere</p>} />
      </Routes>
    </MemoryRouter>
  );
  return render(strict ? <StrictMode>{tree}</StrictMode> : tree);
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

const press = async (name: string) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await flush();
};

const captions = () => screen.queryAllByRole("tab").map((tab) => tab.textContent);
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;

let nextTerminal = 1;

beforeEach(() => {
  resetFakeWidgets();
  bridge = installFakeBridge();
  nextTerminal = 1;
  bridge
    .on("spawn_terminal", () => nextTerminal++)
    .on("kill_terminal", null)
    .on("read_terminal_buffer", { chunks: [], exited: false })
    .on("resize_terminal", null)
    .on("write_terminal", null);
  useTerminalTabsStore.setState({ tabs: [], activeTabId: null, autoMode: false, nextTabId: 1 });
  useEnvStore.setState({ env: statusWith("node", "claude", "codex"), checked: true, loading: false, error: null });
  useProjectPathStore.setState({ projectPath: "  /home/u/项目  " });
});

afterEach(cleanup);

describe("starting", () => {
  it.each([
    ["a folder of blanks", "   ", statusWith("node", "claude", "codex"), "启动 Agent CLI 前请选择项目目录"],
    ["no Node.js", "/p", statusWith("claude", "codex"), "Node.js 未安装，请先在“Agent一键安装”中安装"],
  ])("is refused for %s", async (_name, folder, env, message) => {
    useProjectPathStore.setState({ projectPath: folder });
    useEnvStore.setState({ env });
    renderPage();
    await press("Claude");
    expect(alertText()).toBe(message);
    expect(bridge.callsOf("spawn_terminal")).toEqual([]);
  });

  it("disables the start of an agent that is not installed, and both without a probe answer", () => {
    useEnvStore.setState({ env: statusWith("node", "codex") });
    const { unmount } = renderPage();
    expect(screen.getByRole("button", { name: "Claude" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Codex" })).toHaveProperty("disabled", false);
    unmount();
    useEnvStore.setState({ env: null });
    renderPage();
    expect(screen.getByRole("button", { name: "Codex" })).toHaveProperty("disabled", true);
  });

  it("starts in the trimmed folder with the automatic flags, numbering captions across agents", async () => {
    renderPage();
    expect(screen.getByText("选择项目目录，点击上方按钮启动 Agent CLI")).toBeTruthy();
    await press("Claude");
    fireEvent.click(screen.getByRole("switch", { name: /全自动模式/ }));
    await press("Codex");
    expect(bridge.callsOf("spawn_terminal")).toEqual([
      { cwd: "/home/u/项目", command: "claude", agent: "claude", cols: 80, rows: 24 },
      {
        cwd: "/home/u/项目",
        command: "codex --sandbox workspace-write --ask-for-approval never",
        agent: "codex",
        cols: 80,
        rows: 24,
      },
    ]);
    expect(captions()).toEqual(["Claude 1", "Codex 2"]);
    expect(screen.getByRole("tab", { name: "Codex 2" }).title).toBe("Codex 2 - /home/u/项目");
    await press("Close Claude 1");
    await press("Claude");
    expect(captions()).toEqual(["Codex 2", "Claude 2"]);
    expect(useProjectPathStore.getState().projectPath).toBe("  /home/u/项目  ");
  });

  it("takes the caption's number at the press and locks the tool bar while starting", async () => {
    const answer = deferred<number>();
    renderPage();
    await press("Claude");
    await press("Codex");
    bridge.on("spawn_terminal", () => answer.promise);
    await press("Claude");
    expect(screen.getByRole("button", { name: "启动中..." })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Codex" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("textbox")).toHaveProperty("disabled", true);
    await press("Close Claude 1");
    answer.resolve(9);
    await flush();
    expect(captions()).toEqual(["Codex 2", "Claude 3"]);
    expect(screen.getByRole("button", { name: "Claude" })).toHaveProperty("disabled", false);
  });

  it("shows a refused start's text unchanged and adds no tab", async () => {
    bridge.on("spawn_terminal", () => {
      throw "Failed to create PTY: no pty";
    });
    renderPage();
    await press("Claude");
    expect(alertText()).toBe("Failed to create PTY: no pty");
    expect(captions()).toEqual([]);
  });
});

describe("tabs", () => {
  it("closing kills the session first, and removes the tab even when the kill is refused", async () => {
    const killed = deferred<null>();
    renderPage();
    await press("Claude");
    await press("Codex");
    bridge.on("kill_terminal", () => killed.promise);
    await press("关闭当前");
    expect(bridge.callsOf("kill_terminal")).toEqual([{ id: 2 }]);
    expect(captions()).toEqual(["Claude 1", "Codex 2"]);
    killed.reject("Failed to lock terminal process: poisoned");
    await flush();
    expect(captions()).toEqual(["Claude 1"]);
    expect(alertText()).toBeNull();
  });

  it("closing stops the tab's drawing at once, before the kill is answered", async () => {
    const killed = deferred<null>();
    renderPage();
    await press("Claude");
    await press("Codex");
    const codex = FakeTerminal.live()[1];
    const output = (id: number, seq: number, data: string) =>
      act(() => bridge.emit(`terminal-output-${id}`, { seq, data }));
    await output(2, 1, "before");
    bridge.on("kill_terminal", () => killed.promise);
    await press("关闭当前");
    await output(2, 2, "after the click");
    expect(codex.written).toEqual(["before"]);
    expect(captions()).toEqual(["Claude 1", "Codex 2"]);
    killed.resolve(null);
    await flush();
    expect(captions()).toEqual(["Claude 1"]);
  });

  it("marks an ended session's tab, and leaving kills nothing and returns to the dark theme", async () => {
    const view = renderPage();
    await press("Claude");
    act(() => bridge.emit("terminal-exit-1", null));
    expect(captions()).toEqual(["Claude 1 (已结束)"]);
    await press("浅色");
    expect(screen.getByRole("button", { name: "浅色" }).getAttribute("aria-pressed")).toBe("true");
    view.unmount();
    renderPage();
    await flush();
    expect(bridge.callsOf("kill_terminal")).toEqual([]);
    expect(captions()).toEqual(["Claude 1 (已结束)"]);
    expect(screen.getByRole("button", { name: "深色" }).getAttribute("aria-pressed")).toBe("true");
  });
});

describe("resume hand-over", () => {
  const request = (overrides: Partial<ResumeRequest> = {}): ResumeRequest => ({
    provider: "claude",
    sessionId: "s-1",
    projectPath: " /work/app ",
    title: "  ",
    ...overrides,
  });
  const entries = (resume: ResumeRequest) => [
    "/session-history",
    { pathname: "/terminal", state: { resumeSession: resume } },
  ];

  it("waits for a late probe, starts once, and leaves back and forward without a request", async () => {
    const probe = deferred<EnvironmentStatus>();
    bridge.on("check_environment", () => probe.promise);
    useEnvStore.setState({ env: null, checked: false });
    renderPage(entries(request()), true);
    await flush();
    expect(bridge.callsOf("check_environment")).toHaveLength(1);
    expect(bridge.callsOf("spawn_terminal")).toEqual([]);
    probe.resolve(statusWith("claude"));
    await flush();
    expect(bridge.callsOf("spawn_terminal")).toEqual([
      { cwd: "/work/app", command: 'claude --resume "s-1"', agent: "claude", cols: 80, rows: 24 },
    ]);
    expect(captions()).toEqual(["Claude Resume"]);
    expect(useProjectPathStore.getState().projectPath).toBe("/work/app");
    expect(location.state).toBeNull();
    await act(() => navigate(-1));
    await act(() => navigate(1));
    await flush();
    expect(location.pathname).toBe("/terminal");
    expect(bridge.callsOf("spawn_terminal")).toHaveLength(1);
  });

  it("resumes once, with the workbench's automatic mode, when the probe has answered already", async () => {
    useTerminalTabsStore.setState({ autoMode: true });
    renderPage(entries(request({ provider: "codex", title: "一个很长很长很长很长很长很长很长的标题" })), true);
    await flush();
    expect(bridge.callsOf("spawn_terminal")).toHaveLength(1);
    expect(bridge.callsOf("spawn_terminal")[0]).toMatchObject({
      command: 'codex --sandbox workspace-write --ask-for-approval never resume "s-1"',
      agent: "codex",
    });
    expect(captions()).toEqual(["Codex 一个很长很长很长很长很长很长很长的标..."]);
  });

  it.each([
    ["an unknown provider", request({ provider: "opencode" }), statusWith("claude"), "不支持的 Agent: opencode"],
    [
      "an id with a blank",
      request({ sessionId: "s 1" }),
      statusWith("claude"),
      "会话 ID 包含不支持的字符，无法安全恢复",
    ],
    [
      "an id with a quote",
      request({ sessionId: 's"1' }),
      statusWith("claude"),
      "会话 ID 包含不支持的字符，无法安全恢复",
    ],
    ["an agent not installed", request(), statusWith("node", "codex"), "Claude 未安装，请先在“Agent一键安装”中安装"],
    ["a failed probe", request(), null, "Claude 未安装，请先在“Agent一键安装”中安装"],
    ["no folder", request({ projectPath: "  " }), statusWith("claude"), "会话缺少项目目录，无法恢复"],
  ])("refuses %s", async (_name, resume, env, message) => {
    useEnvStore.setState({ env });
    renderPage(entries(resume));
    await flush();
    expect(alertText()).toBe(message);
    expect(bridge.callsOf("spawn_terminal")).toEqual([]);
    expect(location.state).toBeNull();
  });
});
