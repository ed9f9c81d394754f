import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEnvStore } from "./envStore";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { deferred } from "../test/deferred";
import type { EnvironmentStatus, InstallProgressEvent } from "../bridge";

const status = (installed: boolean) =>
  ({
    node: { name: "node", installed, version: installed ? "22.1.0" : null, path: null },
  }) as unknown as EnvironmentStatus;

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  bridge.on("check_environment", status(true));
});
afterEach(() => {
  vi.useRealTimers();
});

describe("probe", () => {
  it("joins a running probe instead of starting a second", async () => {
    const probe = deferred<EnvironmentStatus>();
    bridge.on("check_environment", () => probe.promise);
    const store = createEnvStore();
    const first = store.getState().refresh();
    const second = store.getState().refresh();
    const third = store.getState().ensureChecked();
    expect(store.getState().loading).toBe(true);
    probe.resolve(status(true));
    await Promise.all([first, second, third]);
    expect(bridge.callsOf("check_environment")).toHaveLength(1);
    expect(store.getState()).toMatchObject({ env: status(true), checked: true, loading: false, error: null });
  });

  it("keeps the last answer on failure; ensureChecked then does nothing, refresh tries again", async () => {
    const store = createEnvStore();
    await store.getState().refresh();
    bridge.on("check_environment", () => {
      throw "probe failed";
    });
    await store.getState().refresh();
    expect(store.getState()).toMatchObject({ env: status(true), checked: true, loading: false, error: "probe failed" });

    await store.getState().ensureChecked();
    expect(bridge.callsOf("check_environment")).toHaveLength(2);

    const probe = deferred<EnvironmentStatus>();
    bridge.on("check_environment", () => probe.promise);
    const again = store.getState().refresh();
    expect(store.getState().error).toBeNull();
    probe.resolve(status(false));
    await again;
    expect(store.getState().env).toEqual(status(false));
  });
});

describe("install", () => {
  it("shows done until 1,500 ms after the probe that follows, then hides the bar", async () => {
    const install = deferred<string>();
    const probe = deferred<EnvironmentStatus>();
    bridge.on("install_software", () => install.promise);
    const store = createEnvStore();
    const running = store.getState().install("node");
    expect(store.getState()).toMatchObject({
      installing: true,
      error: null,
      progress: { stage: "downloading", percent: 0, message: "下载中..." },
    });
    bridge.on("check_environment", () => probe.promise);
    install.resolve("Node.js installed");
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.callsOf("install_software")).toEqual([{ software: "node" }]);
    expect(store.getState().progress).toEqual({ stage: "done", percent: 100, message: "安装完成" });

    await vi.advanceTimersByTimeAsync(3000); // the probe is still running: the end waits for it
    expect(store.getState().installing).toBe(true);
    probe.resolve(status(true));
    await running;
    await vi.advanceTimersByTimeAsync(1499);
    expect(store.getState()).toMatchObject({ installing: true, progress: { stage: "done" } });
    await vi.advanceTimersByTimeAsync(1);
    expect(store.getState()).toMatchObject({ installing: false, progress: null, env: status(true) });
  });

  it("keeps the failed record and the error after the bar is hidden", async () => {
    bridge.on("install_software", () => {
      throw "Unknown software: x";
    });
    const store = createEnvStore();
    await store.getState().install("x");
    const failed = { stage: "error", percent: 0, message: "Unknown software: x" };
    expect(store.getState()).toMatchObject({ installing: true, progress: failed, error: "Unknown software: x" });
    await vi.advanceTimersByTimeAsync(1500);
    expect(store.getState()).toMatchObject({ installing: false, progress: failed, error: "Unknown software: x" });
    expect(bridge.callsOf("check_environment")).toHaveLength(0);
  });

  it.each([
    ["largest steps", 0.999, 1500],
    ["smallest steps", 0, 5400],
  ])(
    "the simulation with its %s reaches 90 %% after %i ms and never shows a fraction",
    async (_name, random, reachedAt) => {
      vi.spyOn(Math, "random").mockReturnValue(random);
      bridge.on("install_software", () => new Promise(() => {}));
      const store = createEnvStore();
      void store.getState().install("git");
      const seen: number[] = [];
      for (let t = 300; t <= 6000; t += 300) {
        await vi.advanceTimersByTimeAsync(300);
        const { percent, message } = store.getState().progress!;
        seen.push(percent);
        if (t < reachedAt) expect(message).toBe(`下载中 ${percent}%`);
        else expect(store.getState().progress).toEqual({ stage: "installing", percent: 90, message: "安装中..." });
      }
      expect(seen.every((p) => Number.isInteger(p) && p <= 90)).toBe(true);
    },
  );

  it("a step that is due when the command answers no longer writes", async () => {
    const install = deferred<string>();
    bridge.on("install_software", () => install.promise);
    bridge.on("check_environment", () => new Promise(() => {}));
    const store = createEnvStore();
    void store.getState().install("uv");
    await vi.advanceTimersByTimeAsync(299);
    install.resolve("ok");
    await vi.advanceTimersByTimeAsync(1000);
    expect(store.getState().progress).toEqual({ stage: "done", percent: 100, message: "安装完成" });
  });

  it("the delayed end of a first install does not end a second one", async () => {
    const second = deferred<string>();
    bridge.on("install_software", (args: Record<string, unknown>) =>
      args.software === "node" ? "ok" : second.promise,
    );
    const store = createEnvStore();
    await store.getState().install("node");
    void store.getState().install("claude");
    await vi.advanceTimersByTimeAsync(1500);
    expect(store.getState()).toMatchObject({ installing: true, progress: { stage: "downloading" } });
    second.resolve("ok");
    await vi.advanceTimersByTimeAsync(1500);
    expect(store.getState()).toMatchObject({ installing: false, progress: null });
  });
});

it("upgradeAgent shows its fixed record and probes after success", async () => {
  const upgrade = deferred<string>();
  bridge.on("upgrade_agent_software", () => upgrade.promise);
  const store = createEnvStore();
  const running = store.getState().upgradeAgent("codex");
  expect(store.getState().progress).toEqual({ stage: "installing", percent: 40, message: "升级中..." });
  upgrade.resolve("upgraded");
  await running;
  expect(store.getState().progress).toEqual({ stage: "done", percent: 100, message: "升级完成" });
  expect(bridge.callsOf("upgrade_agent_software")).toEqual([{ software: "codex" }]);
  expect(bridge.callsOf("check_environment")).toHaveLength(1);
});

describe("batch install", () => {
  const event = (taskId: string, stage: InstallProgressEvent["stage"], label = taskId): InstallProgressEvent => ({
    taskId,
    label,
    stage,
    message: "",
  });

  it("follows the progress events while the command runs and answers its log lines", async () => {
    const command = deferred<string[]>();
    bridge.on("install_all_software", () => {
      expect(bridge.registrations.size).toBe(1); // registered before the call
      return command.promise;
    });
    const store = createEnvStore();
    const running = store.getState().installAll();
    expect(store.getState().progress).toEqual({ stage: "installing", percent: 10, message: "一键安装中..." });
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.callsOf("install_all_software")).toEqual([{ force: false }]);

    const steps: [InstallProgressEvent, string, number, string][] = [
      [event("node", "queued", "Node.js"), "installing", 0, "Node.js: 等待中"],
      [event("git", "queued", "Git"), "installing", 0, "Git: 等待中"],
      [event("node", "downloading", "Node.js"), "downloading", 8, "Node.js: 下载中"],
      [event("node", "downloaded", "Node.js"), "downloading", 18, "Node.js: 下载完成"],
      [event("git", "failed", "Git"), "error", 68, "Git: 失败"],
      [event("node", "skipped", "Node.js"), "installing", 100, "Node.js: 跳过"],
    ];
    for (const [payload, stage, percent, message] of steps) {
      bridge.emit("env-install-progress", payload);
      expect(store.getState().progress).toEqual({ stage, percent, message });
    }
    bridge.emit("env-install-progress", { ...event("node", "queued"), stage: "unknown" });
    expect(store.getState().progress?.message).toBe("Node.js: 跳过");

    command.resolve(["[OK] node: done", "[FAIL] git: boom"]);
    await expect(running).resolves.toEqual(["[OK] node: done", "[FAIL] git: boom"]);
    expect(store.getState().progress).toEqual({ stage: "done", percent: 100, message: "安装完成" });
    expect(bridge.callsOf("check_environment")).toHaveLength(1);
    expect(bridge.registrations.size).toBe(0);
    bridge.emit("env-install-progress", event("node", "queued"));
    expect(store.getState().progress?.stage).toBe("done");
  });

  it.each([
    ["the command", "install_all_software", "Batch install task dependency cycle detected"],
    ["the registration", "plugin:event|listen", "Command plugin:event|listen not allowed by ACL"],
  ])("a failure of %s becomes one log line and the error record", async (_name, cmd, text) => {
    bridge.on("install_all_software", []);
    bridge.on(cmd, () => {
      throw text;
    });
    const store = createEnvStore();
    await expect(store.getState().reinstallRequired()).resolves.toEqual([`[FAIL] 一键重装中...: ${text}`]);
    expect(store.getState()).toMatchObject({ error: text, progress: { stage: "error", percent: 0, message: text } });
    expect(bridge.registrations.size).toBe(0);
    await vi.advanceTimersByTimeAsync(1500);
    expect(store.getState()).toMatchObject({ installing: false, progress: { stage: "error" } });
  });

  it("reinstallRequired sends force true and reports its own done text", async () => {
    bridge.on("install_all_software", ["[SKIP] git: already available"]);
    const store = createEnvStore();
    await store.getState().reinstallRequired();
    expect(bridge.callsOf("install_all_software")).toEqual([{ force: true }]);
    expect(store.getState().progress).toEqual({ stage: "done", percent: 100, message: "重装完成" });
  });
});
