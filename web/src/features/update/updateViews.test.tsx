import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { UpdateBanner } from "./UpdateBanner";
import { UpdateCard } from "./UpdateCard";
import { useUpdateStore, type UpdateState } from "./updateStore";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";

const offer = (manifest: Record<string, unknown> = {}) => ({
  rid: 7,
  currentVersion: "0.4.0",
  version: "0.5.0",
  date: null,
  body: null,
  rawJson: { version: "0.5.0", ...manifest },
});

const initial = useUpdateStore.getState();
let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  // The banner's own check never answers here: each case sets the state it shows.
  bridge.on("plugin:updater|check", () => new Promise(() => {}));
  useUpdateStore.setState(initial, true);
});
afterEach(cleanup);

const show = (state: Partial<UpdateState>) => act(() => useUpdateStore.setState(state));

const buttons = (container: HTMLElement) => [...container.querySelectorAll("button")].map((b) => b.textContent);

describe("UpdateBanner", () => {
  it.each([
    {
      name: "downloading with a size",
      state: { stage: "downloading", downloadedBytes: 1536, totalBytes: 10485760 },
      lines: ["正在后台下载 V0.5.0", "1.5 KB / 10.0 MB"],
      actions: [],
    },
    {
      name: "downloading without a size",
      state: { stage: "downloading", downloadedBytes: 2048 },
      lines: ["正在后台下载 V0.5.0", "2.0 KB"],
      actions: [],
    },
    {
      name: "downloading, no bytes yet",
      state: { stage: "downloading" },
      lines: ["正在后台下载 V0.5.0", "正在准备更新"],
      actions: [],
    },
    {
      name: "ready",
      state: { stage: "ready" },
      lines: ["新版本 V0.5.0 已准备好", "立即更新会重启应用；稍后则在下次启动时继续提示。"],
      actions: ["立即重启更新", "稍后", "跳过此版本"],
    },
    {
      name: "ready, forced",
      state: { stage: "ready", update: offer({ force: true }) },
      lines: ["新版本 V0.5.0 已准备好", "这是必要更新。立即更新会重启应用；稍后则在下次启动时继续提示。"],
      actions: ["立即重启更新", "稍后"],
    },
    {
      name: "ready, force given as a text",
      state: { stage: "ready", update: offer({ force: "true" }) },
      lines: ["新版本 V0.5.0 已准备好", "立即更新会重启应用；稍后则在下次启动时继续提示。"],
      actions: ["立即重启更新", "稍后", "跳过此版本"],
    },
    { name: "installing", state: { stage: "installing" }, lines: ["正在安装更新"], actions: [] },
    {
      name: "failed",
      state: { stage: "error", errorMessage: "下载更新失败" },
      lines: ["自动更新失败，V0.5.0 仍可下载", "下载更新失败"],
      actions: ["关闭"],
    },
  ])("$name", ({ state, lines, actions }) => {
    render(<UpdateBanner />);
    show({ update: offer(), ...(state as Partial<UpdateState>) });
    const banner = screen.getByTestId("update-banner");
    expect([...banner.querySelectorAll("p")].map((p) => p.textContent)).toEqual(lines);
    expect(buttons(banner)).toEqual(actions);
  });

  it.each(["idle", "available"] as const)("is hidden in stage %s and without an update", (stage) => {
    render(<UpdateBanner />);
    show({ update: offer(), stage });
    expect(screen.queryByTestId("update-banner")).toBeNull();
    show({ update: null, stage: "ready" });
    expect(screen.queryByTestId("update-banner")).toBeNull();
  });
});

describe("UpdateCard", () => {
  it.each([
    {
      name: "while checking",
      state: { checking: true, update: offer(), stage: "downloading" },
      version: "0.4.0",
      lines: ["检测中", "正在检测新版本"],
      button: ["检测中...", true],
      settled: false,
    },
    {
      name: "ready",
      state: { update: offer(), stage: "ready" },
      version: "0.4.0",
      lines: ["有新版本", "最新版本 V0.5.0"],
      button: ["立即重启更新", false],
      settled: false,
    },
    {
      name: "downloading from the card",
      state: { update: offer(), stage: "downloading" },
      version: "0.4.0",
      lines: ["有新版本", "最新版本 V0.5.0", "正在下载"],
      button: ["下载中...", true],
      settled: false,
    },
    {
      name: "installing",
      state: { update: offer(), stage: "installing" },
      version: "0.4.0",
      lines: ["有新版本", "最新版本 V0.5.0", "正在安装"],
      button: ["安装中...", true],
      settled: false,
    },
    {
      name: "after a failure",
      state: { update: offer(), stage: "error", errorMessage: "安装更新失败" },
      version: "0.4.0",
      lines: ["有新版本", "最新版本 V0.5.0", "自动更新失败，可重新下载", "安装更新失败"],
      button: ["下载更新", false],
      settled: false,
    },
    {
      name: "after 关闭",
      state: { update: offer(), stage: "available" },
      version: "0.4.0",
      lines: ["有新版本", "最新版本 V0.5.0"],
      button: ["下载更新", false],
      settled: false,
    },
    {
      name: "with nothing on offer",
      state: {},
      version: "0.4.0",
      lines: ["无新版本", "当前版本 V0.4.0"],
      button: ["检测更新", false],
      settled: true,
    },
    {
      name: "before the version arrived",
      state: {},
      version: null,
      lines: ["无新版本", "当前版本 检测中..."],
      button: ["检测更新", false],
      settled: true,
    },
  ])("$name", ({ state, version, lines, button, settled }) => {
    show(state as Partial<UpdateState>);
    render(<UpdateCard currentVersion={version} />);
    const card = screen.getByTestId("update-card");
    const texts = [...card.querySelectorAll("span, p")].map((element) => element.textContent);
    expect(texts).toEqual(lines);
    const action = card.querySelector("button")!;
    expect([action.textContent, action.disabled]).toEqual(button);
    expect(card.className.includes("border-amber-300")).toBe(!settled);
  });
});
