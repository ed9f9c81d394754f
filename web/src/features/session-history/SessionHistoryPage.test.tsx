import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { Profiler } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { deferred } from "../../test/deferred";
import type { SessionHistoryItem } from "../../bridge";
import { SessionHistoryPage } from "./SessionHistoryPage";

let bridge: FakeBridge;
let terminalState: unknown;

function TerminalProbe() {
  // eslint-disable-next-line react-hooks/globals -- a test probe: it records what the router holds at each drawing
  terminalState = useLocation().state;
  return <p>workbench</p>;
}

const item = (provider: string, id: string, projectPath: string, updatedAt: number | null): SessionHistoryItem => ({
  provider,
  session_id: id,
  project_path: projectPath,
  project_name: projectPath,
  title: `标题 ${id}`,
  jsonl_path: `/home/u/.${provider}/${id}.jsonl`,
  created_at: null,
  updated_at: updatedAt,
});

const claudeSessions = [
  item("claude", "c-new", "/work/a", 3_000),
  item("claude", "c-mid", "/work/a", 2_000),
  item("claude", "c-old", "/work/a", 1_000),
  item("claude", "c-b", " /work/b ", 500),
];

function renderPage() {
  return render(
    <MemoryRouter initialEntries={["/session-history"]}>
      <Routes>
        <Route path="/session-history" element={<SessionHistoryPage />} />
        <Route path="/terminal" element={<TerminalProbe />} />
      </Routes>
    </MemoryRouter>,
  );
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

const click = async (element: HTMLElement) => {
  fireEvent.click(element);
  await flush();
};

const groupOf = (path: string) => screen.getByRole("group", { name: path.trim() });
const inGroup = (path: string, name: string) => within(groupOf(path)).getByRole("button", { name });
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;
const groupPaths = () => screen.queryAllByRole("group").map((group) => group.getAttribute("aria-label"));

beforeEach(() => {
  bridge = installFakeBridge();
  bridge
    .on("list_session_history", ({ provider }: Record<string, unknown>) =>
      provider === "claude" ? claudeSessions : [],
    )
    .on("list_pinned_session_projects", [])
    .on("delete_session_history", null)
    .on("open_terminal_in_path", null);
  vi.spyOn(window, "confirm").mockReturnValue(true);
});

afterEach(cleanup);

describe("loading", () => {
  it("asks for both lists of Claude at once, then each provider when chosen", async () => {
    const sessions = deferred<SessionHistoryItem[]>();
    bridge.on("list_session_history", ({ provider }: Record<string, unknown>) =>
      provider === "claude" ? sessions.promise : [],
    );
    renderPage();
    await flush();
    expect(bridge.calls.map((call) => call.cmd)).toEqual(["list_session_history", "list_pinned_session_projects"]);
    expect(screen.getByText("正在扫描 Claude Code 会话")).toBeTruthy();
    expect(screen.getByRole("button", { name: "刷新中..." })).toHaveProperty("disabled", true);
    sessions.resolve(claudeSessions);
    await flush();
    expect(groupPaths()).toEqual(["/work/a", " /work/b "]);
    expect(screen.getByText("Claude 4 个，Codex 0 个")).toBeTruthy();
    await click(screen.getByRole("button", { name: "Codex" }));
    expect(bridge.callsOf("list_session_history").at(-1)).toEqual({ provider: "codex" });
    expect(screen.getByText("未发现 Codex 会话")).toBeTruthy();
  });

  it("reads 正在扫描 from its first frame, at the visit and when a provider is first chosen", async () => {
    // Each committed frame's text, taken before the frame's effects have run.
    const frames: string[] = [];
    render(
      <Profiler id="page" onRender={() => frames.push(document.body.textContent ?? "")}>
        <MemoryRouter initialEntries={["/session-history"]}>
          <SessionHistoryPage />
        </MemoryRouter>
      </Profiler>,
    );
    expect(frames[0]).toContain("正在扫描 Claude Code 会话");
    await flush();
    const before = frames.length;
    fireEvent.click(screen.getByRole("button", { name: "Codex" }));
    expect(frames[before]).toContain("正在扫描 Codex 会话");
    await flush();
    expect(screen.getByText("未发现 Codex 会话")).toBeTruthy();
  });

  it("shows the first rejection and keeps the lists it had", async () => {
    renderPage();
    await flush();
    bridge.on("list_pinned_session_projects", () => {
      throw "解析会话历史配置失败 /home/u/.config/x: bad";
    });
    await click(screen.getByRole("button", { name: "刷新" }));
    expect(alertText()).toBe("解析会话历史配置失败 /home/u/.config/x: bad");
    expect(groupPaths()).toEqual(["/work/a", " /work/b "]);
  });
});

describe("pins", () => {
  it("pins and unpins a folder logged with blanks under its trimmed path", async () => {
    const saved = deferred<string[]>();
    bridge.on("set_session_project_pinned", () => saved.promise);
    renderPage();
    await flush();
    await click(inGroup(" /work/b ", "置顶"));
    expect(inGroup(" /work/b ", "保存中")).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "刷新" })).toHaveProperty("disabled", true);
    saved.resolve(["/work/b"]);
    await flush();
    expect(groupPaths()).toEqual([" /work/b ", "/work/a"]);
    bridge.on("set_session_project_pinned", []);
    await click(inGroup(" /work/b ", "取消置顶"));
    expect(bridge.callsOf("set_session_project_pinned")).toEqual([
      { provider: "claude", projectPath: "/work/b", pinned: true },
      { provider: "claude", projectPath: "/work/b", pinned: false },
    ]);
    expect(inGroup(" /work/b ", "置顶")).toBeTruthy();
    expect(groupPaths()).toEqual(["/work/a", " /work/b "]);
  });
});

describe("deleting", () => {
  it("deletes a group newest first, stops at the first rejection and drops only the deleted", async () => {
    bridge.on("delete_session_history", ({ sessionId }: Record<string, unknown>) => {
      if (sessionId === "c-mid") throw "会话文件不存在 /x: gone";
      return null;
    });
    renderPage();
    await flush();
    await click(inGroup("/work/a", "删除会话组"));
    expect(window.confirm).toHaveBeenCalledWith("删除会话组“/work/a”？此操作会删除该目录下的 3 个本地会话文件。");
    expect(bridge.callsOf("delete_session_history")).toEqual([
      { provider: "claude", sessionId: "c-new", jsonlPath: "/home/u/.claude/c-new.jsonl" },
      { provider: "claude", sessionId: "c-mid", jsonlPath: "/home/u/.claude/c-mid.jsonl" },
    ]);
    expect(alertText()).toBe("删除会话组失败：会话文件不存在 /x: gone");
    expect(within(groupOf("/work/a")).getByText("2 个会话")).toBeTruthy();
  });

  it("declining either confirmation sends nothing", async () => {
    vi.mocked(window.confirm).mockReturnValue(false);
    renderPage();
    await flush();
    await click(inGroup("/work/a", "删除会话组"));
    await click(within(groupOf("/work/a")).getByRole("button", { expanded: false }));
    await click(screen.getAllByRole("button", { name: "删除会话" })[0]);
    expect(window.confirm).toHaveBeenLastCalledWith("删除会话“标题 c-new”？此操作会删除本地会话文件。");
    expect(bridge.callsOf("delete_session_history")).toEqual([]);
  });

  it("deletes one session, and its group goes with its last session", async () => {
    renderPage();
    await flush();
    await click(within(groupOf(" /work/b ")).getByRole("button", { expanded: false }));
    const pending = deferred<null>();
    bridge.on("delete_session_history", () => pending.promise);
    await click(within(groupOf(" /work/b ")).getByRole("button", { name: "删除会话" }));
    expect(within(groupOf(" /work/b ")).getByRole("button", { name: "删除中..." })).toHaveProperty("disabled", true);
    expect(within(groupOf(" /work/b ")).getByRole("button", { name: "恢复会话" })).toHaveProperty("disabled", true);
    pending.resolve(null);
    await flush();
    expect(groupPaths()).toEqual(["/work/a"]);
    expect(screen.getByText("Claude 3 个，Codex 0 个")).toBeTruthy();
  });
});

describe("resuming", () => {
  async function resumeFirstOf(path: string, systemTerminal: boolean) {
    renderPage();
    await flush();
    if (systemTerminal) fireEvent.click(screen.getByRole("switch", { name: "恢复到系统终端" }));
    await click(within(groupOf(path)).getByRole("button", { expanded: false }));
    await click(within(groupOf(path)).getAllByRole("button", { name: "恢复会话" })[0]);
  }

  it("hands the session to the workbench with its folder as logged", async () => {
    await resumeFirstOf(" /work/b ", false);
    expect(screen.getByText("workbench")).toBeTruthy();
    expect(terminalState).toEqual({
      resumeSession: { provider: "claude", sessionId: "c-b", projectPath: " /work/b ", title: "标题 c-b" },
    });
  });

  it("opens a PowerShell window at the trimmed folder without the automatic flags", async () => {
    const opened = deferred<null>();
    bridge.on("open_terminal_in_path", () => opened.promise);
    await resumeFirstOf(" /work/b ", true);
    expect(screen.getByRole("button", { name: "恢复中..." })).toHaveProperty("disabled", true);
    opened.reject("打开终端失败: not found");
    await flush();
    expect(bridge.callsOf("open_terminal_in_path")).toEqual([
      { path: "/work/b", command: 'claude --resume "c-b"', agent: "claude" },
    ]);
    expect(alertText()).toBe("打开终端失败: not found");
  });

  it.each([
    ["an unsafe id, in the workbench", item("codex", "a b", "/p", 1), false, "会话 ID 包含不支持的字符，无法安全恢复"],
    ["an unsafe id, in a window", item("codex", "a b", "/p", 1), true, "会话 ID 包含不支持的字符，无法安全恢复"],
    ["no folder, in a window", item("codex", "x-1", "", 1), true, "会话缺少项目目录，无法恢复到系统终端"],
  ])("refuses %s", async (_name, session, systemTerminal, message) => {
    bridge.on("list_session_history", [session]);
    await resumeFirstOf(session.project_path || "未知项目目录", systemTerminal);
    expect(alertText()).toBe(message);
    expect(bridge.callsOf("open_terminal_in_path")).toEqual([]);
    expect(screen.queryByText("workbench")).toBeNull();
  });
});
