import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { AppRoutes } from "./App";
import { installFakeBridge } from "../test/fakeBridge";
import type { EnvironmentStatus } from "../bridge";
import { useEnvStore } from "../stores/envStore";

beforeEach(() => {
  installFakeBridge().on("check_environment", () => new Promise(() => {}));
  // A status is known, so the install page draws itself rather than its first-probe spinner.
  useEnvStore.setState({ env: {} as EnvironmentStatus, checked: true });
});
afterEach(cleanup);

// Pages other than the first load their script the first time they are drawn; on a loaded
// machine the test server's first transform of a page's modules can take seconds.
const PAGE_LOAD = { timeout: 15000 };

const renderAt = (path: string) =>
  render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoutes />
    </MemoryRouter>,
  );

const activeLabels = () =>
  screen
    .getAllByRole("navigation", { name: "Primary navigation" })
    .map((nav) =>
      within(nav)
        .queryAllByRole("link")
        .filter((link) => link.getAttribute("aria-current") === "page"),
    )
    .map((links) => links.map((link) => link.textContent));

describe("AppShell", () => {
  it.each([
    ["/", "Agent一键安装", "Agent一键安装"],
    ["/user", "用户信息", "用户信息"],
    ["/launcher", "启动器", "启动器"],
    ["/skills", "技能仓库", "技能仓库"],
    ["/session-history", "历史记录", "历史记录"],
    ["/terminal", "工作台", "工作台"],
  ])("at %s only its entry is active and its page is drawn", async (path, label, title) => {
    renderAt(path);
    const [wide, narrow] = activeLabels();
    expect(wide).toHaveLength(1);
    expect(wide[0]).toContain(label);
    expect(narrow).toEqual([label]);
    expect((await screen.findByRole("heading", { level: 1 }, PAGE_LOAD)).textContent).toBe(title);
  });

  it.each([
    ["/agent-config", "Agent 配置"],
    // The relay pages' own frame carries the heading.
    ["/sub2api", "用户信息"],
    ["/sub2api/register", "用户信息"],
    ["/sub2api/account", "用户信息"],
    ["/sub2api/keys", "用户信息"],
    ["/sub2api/models", "用户信息"],
  ])("at %s the shell is drawn with no entry active", async (path, title) => {
    renderAt(path);
    expect(activeLabels()).toEqual([[], []]);
    expect((await screen.findByRole("heading", { level: 1 }, PAGE_LOAD)).textContent).toBe(title);
  });

  it("draws neither shell nor page where no route matches", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {}); // the router's note on the unmatched location
    const { container } = renderAt("/nowhere");
    expect(container.innerHTML).toBe("");
  });

  it("shows the six entries with their hints in the wide column and the labels alone in the top bar", () => {
    renderAt("/");
    const [wide, narrow] = screen.getAllByRole("navigation", { name: "Primary navigation" });
    expect(
      within(wide)
        .getAllByRole("link")
        .map((link) => link.getAttribute("href")),
    ).toEqual(["/", "/user", "/launcher", "/skills", "/session-history", "/terminal"]);
    expect(within(wide).getByText("恢复 Agent 对话")).toBeTruthy();
    expect(within(narrow).queryByText("恢复 Agent 对话")).toBeNull();
    expect(within(wide).getByText("Mireval Agent 助手")).toBeTruthy();
    expect(within(wide).getByText("本地 AI 工作台")).toBeTruthy();
  });

  it("choosing an entry moves to its route", async () => {
    renderAt("/");
    const [wide] = screen.getAllByRole("navigation", { name: "Primary navigation" });
    fireEvent.click(within(wide).getByText("技能仓库"));
    expect((await screen.findByRole("heading", { level: 1, name: "技能仓库" }, PAGE_LOAD)).textContent).toBe(
      "技能仓库",
    );
    expect(activeLabels()[1]).toEqual(["技能仓库"]);
  });
});
