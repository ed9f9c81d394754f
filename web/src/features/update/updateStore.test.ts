import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createUpdateStore, formatUpdateSize } from "./updateStore";
import { PENDING_UPDATE_KEY, SKIPPED_VERSION_KEY } from "./updateStorage";
import { installFakeBridge, type FakeBridge, type Handler } from "../../test/fakeBridge";
import { deferred } from "../../test/deferred";

const NOW = 1_750_000_000_000;

const offer = (version = "0.5.0", manifest: Record<string, unknown> = {}) => ({
  rid: 7,
  currentVersion: "0.4.0",
  version,
  date: null,
  body: null,
  rawJson: { version, ...manifest },
});

const channelOf = (args: Record<string, unknown>) => Number(String(args.onEvent).replace("__CHANNEL__:", ""));

/** A download that sends its channel messages and answers the package id `packageId`. */
const downloadSending =
  (bridge: FakeBridge, messages: unknown[], packageId = 42): Handler =>
  (args) => {
    for (const message of messages) bridge.deliver(channelOf(args), message);
    return packageId;
  };

const fail = (text: unknown) => () => {
  throw text;
};

const marker = () => localStorage.getItem(PENDING_UPDATE_KEY);

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  localStorage.clear();
  bridge = installFakeBridge();
  bridge.on("plugin:updater|check", offer());
  bridge.on(
    "plugin:updater|download",
    downloadSending(bridge, [{ event: "Started", data: {} }, { event: "Finished" }]),
  );
  bridge.on("plugin:updater|install", null);
  bridge.on("plugin:process|restart", null);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("a check", () => {
  const pending = (version: string) => JSON.stringify({ version, downloadedAt: 1 });

  it.each([
    { name: "finds nothing", check: null, result: { stage: "idle", offered: null }, downloads: 0 },
    {
      name: "cannot reach the updater",
      check: fail("error sending request"),
      result: { stage: "idle", offered: null },
      downloads: 0,
    },
    {
      name: "finds the skipped version, no marker",
      skipped: "0.5.0",
      result: { stage: "idle", offered: null },
      downloads: 0,
    },
    {
      name: "finds the skipped version with another version's marker",
      skipped: "0.5.0",
      stored: pending("0.4.9"),
      result: { stage: "ready", offered: "0.5.0" },
      downloads: 1,
    },
    {
      name: "finds the version of the marker",
      stored: pending("0.5.0"),
      result: { stage: "ready", offered: "0.5.0" },
      downloads: 0,
    },
    { name: "finds a newer version", result: { stage: "ready", offered: "0.5.0" }, downloads: 1 },
    {
      name: "finds a forced version the user skipped",
      skipped: "0.5.0",
      check: offer("0.5.0", { force: true }),
      result: { stage: "idle", offered: null },
      downloads: 0,
    },
    {
      name: "cannot download (native text)",
      download: fail("the update package download answered 500 Internal Server Error"),
      result: { stage: "error", offered: "0.5.0", errorMessage: "下载更新失败" },
      downloads: 1,
    },
    {
      name: "cannot download (an error of the page)",
      download: fail(new Error("通道已关闭")),
      result: { stage: "error", offered: "0.5.0", errorMessage: "通道已关闭" },
      downloads: 1,
    },
  ])("that $name", async ({ check, download, skipped, stored, result, downloads }) => {
    if (check !== undefined) bridge.on("plugin:updater|check", check);
    if (download) bridge.on("plugin:updater|download", download);
    if (skipped) localStorage.setItem(SKIPPED_VERSION_KEY, skipped);
    if (stored) localStorage.setItem(PENDING_UPDATE_KEY, stored);
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    const { stage, update, errorMessage, checking } = store.getState();
    expect({ stage, offered: update?.version ?? null, errorMessage }).toEqual({ errorMessage: null, ...result });
    expect(checking).toBe(false);
    expect(bridge.callsOf("plugin:updater|check")).toEqual([{}]);
    expect(bridge.callsOf("plugin:updater|download")).toHaveLength(downloads);
    if (downloads && result.stage === "ready") {
      expect(JSON.parse(marker()!)).toEqual({ version: "0.5.0", downloadedAt: NOW });
    } else {
      expect(marker()).toBe(stored ?? null);
    }
  });

  it("runs once at a time and stays checking through the download it started", async () => {
    const download = deferred<number>();
    bridge.on("plugin:updater|download", () => download.promise);
    const store = createUpdateStore();
    const first = store.getState().checkForUpdate();
    const second = store.getState().checkForUpdate();
    await vi.waitFor(() => expect(store.getState().stage).toBe("downloading"));
    expect(store.getState().checking).toBe(true);
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(1);
    expect(bridge.callsOf("plugin:updater|download")).toEqual([
      { onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 7 },
    ]);
    download.resolve(42);
    await Promise.all([first, second]);
    expect(store.getState()).toMatchObject({ stage: "ready", checking: false });
  });

  it("checks by itself only once in the page's life", async () => {
    const store = createUpdateStore();
    await store.getState().checkOnStart();
    await store.getState().checkOnStart();
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(1);
  });
});

describe("the pending marker", () => {
  // With the offered version skipped, a marker that counts turns the skip rule off.
  it.each([
    { name: "not JSON", stored: "{version", kept: null, offered: false },
    { name: "JSON null", stored: "null", kept: null, offered: false },
    { name: "without a text version", stored: '{"version":5,"downloadedAt":1}', kept: "same", offered: false },
    {
      name: "without a number downloadedAt",
      stored: '{"version":"0.5.0","downloadedAt":"1"}',
      kept: "same",
      offered: false,
    },
    { name: "of another version", stored: '{"version":"0.3.0","downloadedAt":1}', kept: "replaced", offered: true },
  ])("$name", async ({ stored, kept, offered }) => {
    localStorage.setItem(SKIPPED_VERSION_KEY, "0.5.0");
    localStorage.setItem(PENDING_UPDATE_KEY, stored);
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    expect(store.getState().update !== null).toBe(offered);
    if (kept === "same") expect(marker()).toBe(stored);
    else if (kept === "replaced") expect(JSON.parse(marker()!)).toEqual({ version: "0.5.0", downloadedAt: NOW });
    else expect(marker()).toBeNull();
  });
});

describe("a download", () => {
  it("counts the announced size and the pieces", async () => {
    const messages = [
      { event: "Started", data: { contentLength: 10485760 } },
      { event: "Progress", data: { chunkLength: 1024 } },
      { event: "Progress", data: { chunkLength: 512 } },
    ];
    bridge.on("plugin:updater|download", downloadSending(bridge, messages));
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    expect(store.getState()).toMatchObject({ downloadedBytes: 1536, totalBytes: 10485760 });
  });

  it("without a size announced leaves the total at 0; a failure keeps the counts", async () => {
    bridge.on("plugin:updater|download", (args) => {
      bridge.deliver(channelOf(args), { event: "Started", data: {} });
      bridge.deliver(channelOf(args), { event: "Progress", data: { chunkLength: 700 } });
      throw "connection reset";
    });
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    expect(store.getState()).toMatchObject({ stage: "error", downloadedBytes: 700, totalBytes: 0 });
    store.getState().dismiss();
    expect(store.getState()).toMatchObject({ stage: "available", errorMessage: null, update: { version: "0.5.0" } });
  });
});

describe("the user's choices", () => {
  async function readyStore() {
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    expect(store.getState().stage).toBe("ready");
    return store;
  }

  it("稍后 writes the marker; the next check is ready at once, without a download", async () => {
    const store = await readyStore();
    vi.setSystemTime(NOW + 5000);
    store.getState().installLater();
    expect(store.getState()).toMatchObject({ update: null, stage: "idle" });
    expect(JSON.parse(marker()!)).toEqual({ version: "0.5.0", downloadedAt: NOW + 5000 });
    await store.getState().checkForUpdate();
    expect(store.getState().stage).toBe("ready");
    expect(bridge.callsOf("plugin:updater|download")).toHaveLength(1);
  });

  it("跳过此版本 remembers the version and drops the marker; the next check offers nothing", async () => {
    const store = await readyStore();
    store.getState().skipVersion();
    expect(localStorage.getItem(SKIPPED_VERSION_KEY)).toBe("0.5.0");
    expect(marker()).toBeNull();
    await store.getState().checkForUpdate();
    expect(store.getState()).toMatchObject({ update: null, stage: "idle" });
  });

  it("installs the downloaded package, drops the marker and restarts", async () => {
    const store = await readyStore();
    await store.getState().installNow();
    expect(bridge.callsOf("plugin:updater|install")).toEqual([{ updateRid: 7, bytesRid: 42 }]);
    expect(marker()).toBeNull();
    expect(bridge.callsOf("plugin:process|restart")).toEqual([{}]);
  });

  it("downloads again first when the ready update came from an earlier run's marker", async () => {
    localStorage.setItem(PENDING_UPDATE_KEY, JSON.stringify({ version: "0.5.0", downloadedAt: 1 }));
    bridge.on("plugin:updater|download", downloadSending(bridge, [], 43));
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    expect(bridge.callsOf("plugin:updater|download")).toHaveLength(0);
    await store.getState().installNow();
    expect(bridge.calls.map((call) => call.cmd).filter((cmd) => cmd.startsWith("plugin:"))).toEqual([
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|install",
      "plugin:process|restart",
    ]);
    expect(bridge.callsOf("plugin:updater|install")).toEqual([{ updateRid: 7, bytesRid: 43 }]);
  });

  it.each([
    { name: "the download", fails: "plugin:updater|download", message: "下载更新失败", installs: 0 },
    { name: "the install", fails: "plugin:updater|install", message: "安装更新失败", installs: 1 },
    { name: "the restart", fails: "plugin:process|restart", message: "安装更新失败", installs: 1 },
  ])("stops in error when $name fails; the update stays held", async ({ fails, message, installs }) => {
    localStorage.setItem(PENDING_UPDATE_KEY, JSON.stringify({ version: "0.5.0", downloadedAt: 1 }));
    const store = createUpdateStore();
    await store.getState().checkForUpdate();
    bridge.on(fails, fail("updates can only be installed on Windows"));
    await store.getState().installNow();
    expect(store.getState()).toMatchObject({ stage: "error", errorMessage: message, update: { version: "0.5.0" } });
    expect(bridge.callsOf("plugin:updater|install")).toHaveLength(installs);
  });
});

describe("formatUpdateSize", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1280, "1.3 KB"],
    [1536, "1.5 KB"],
    [10485760, "10.0 MB"],
    [1073741824, "1.0 GB"],
    [1099511627776, "1024.0 GB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatUpdateSize(bytes)).toBe(text);
  });
});
