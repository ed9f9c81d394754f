import { beforeEach, describe, expect, it } from "vitest";
import { createCodexDesktopStore } from "./codexDesktopStore";
import { createMirrorStore } from "./mirrorStore";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

describe("MirrorStore", () => {
  it("reads the mirrors and keeps them when a later read fails", async () => {
    const mirrors = { npm: "https://npm.test/", pip: null, uv: null };
    bridge.on("get_current_mirrors", mirrors);
    const store = createMirrorStore();
    await Promise.all([store.getState().refresh(), store.getState().refresh()]);
    expect(bridge.callsOf("get_current_mirrors")).toHaveLength(1);
    bridge.on("get_current_mirrors", () => {
      throw "boom";
    });
    await store.getState().refresh();
    expect(store.getState()).toMatchObject({ mirrors, checked: true, loading: false, error: "boom" });
  });
});

describe("CodexDesktopStore", () => {
  it.each([
    [null, true],
    ["windows", true],
    ["linux", false],
  ])("refresh with platform %s asks for the status: %s", async (platform, asks) => {
    bridge.on("codex_desktop_status", { installed: true });
    const store = createCodexDesktopStore();
    store.setState({ platform });
    await store.getState().refresh();
    expect(bridge.callsOf("codex_desktop_status")).toHaveLength(asks ? 1 : 0);
    expect(store.getState().installed).toBe(asks ? true : null);
  });

  it("a failed read makes installed undetermined again", async () => {
    bridge.on("codex_desktop_status", { installed: false });
    const store = createCodexDesktopStore();
    await store.getState().refresh();
    expect(store.getState().installed).toBe(false);
    bridge.on("codex_desktop_status", () => {
      throw "检测 Codex 桌面版失败: x";
    });
    await store.getState().refresh();
    expect(store.getState().installed).toBeNull();
  });

  it.each([
    ["the answer", () => "linux", "linux"],
    [
      "windows when the call fails",
      () => {
        throw "Command get_platform not found";
      },
      "windows",
    ],
  ])("detectPlatform stores %s", async (_name, answer, platform) => {
    bridge.on("get_platform", answer);
    const store = createCodexDesktopStore();
    await store.getState().detectPlatform();
    expect(store.getState().platform).toBe(platform);
  });
});
