// The page side of the WebView2 window's channel (native/src/webview/win32/channel.js), run with the
// engine-independent part of the injected script as the window puts them together, against a fake
// window.chrome.webview: what the page posts, and what the native side's answers do.
import { describe, expect, it } from "vitest";
import internalsSource from "../../../native/src/webview/internals.js?raw";
import channelSource from "../../../native/src/webview/win32/channel.js?raw";

interface Reply {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

interface Internals {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  transformCallback(fn: (value: unknown) => void, once?: boolean): number;
  deliver(batch: [number, unknown][]): void;
  answer(id: number, reply: Reply): void;
}

interface Posted {
  message: Record<string, unknown>;
  files?: unknown;
}

class FakeWebView {
  posted: Posted[] = [];
  postMessage(text: string) {
    this.posted.push({ message: JSON.parse(text) });
  }
  postMessageWithAdditionalObjects(text: string, files: unknown) {
    this.posted.push({ message: JSON.parse(text), files });
  }
}

type PageWindow = EventTarget & { chrome?: { webview: FakeWebView }; __MIREVAL_INTERNALS__?: Internals };

// A window of its own for each test: the script defines its object once per window, for good.
function loadPage(webview?: FakeWebView) {
  const window: PageWindow = Object.assign(new EventTarget(), webview ? { chrome: { webview } } : {});
  new Function("window", `${internalsSource}(\n${channelSource}\n);`)(window);
  return window.__MIREVAL_INTERNALS__!;
}

function dragEvent(type: string, types: string[], position = { x: 0, y: 0 }, files?: unknown) {
  const event = new Event(type, { cancelable: true });
  Object.defineProperties(event, {
    dataTransfer: { value: { types, files } },
    clientX: { value: position.x },
    clientY: { value: position.y },
  });
  return event;
}

describe("calls", () => {
  it("post their id, command and arguments, and each settles with the answer that names its id", async () => {
    const webview = new FakeWebView();
    const page = loadPage(webview);
    const platform = page.invoke("get_platform", {});
    const spawn = page.invoke("spawn_terminal", { cwd: "C:\\项目", cols: 80, rows: undefined });
    const bare = page.invoke("codex_desktop_status");
    expect(webview.posted.map((p) => p.message)).toEqual([
      { id: 1, cmd: "get_platform", payload: {} },
      { id: 2, cmd: "spawn_terminal", payload: { cwd: "C:\\项目", cols: 80 } },
      { id: 3, cmd: "codex_desktop_status", payload: {} },
    ]);
    expect(webview.posted.every((p) => p.files === undefined)).toBe(true);

    // Answers come in the order the native side finishes, not the order of the calls.
    page.answer(2, { ok: false, error: "Command spawn_terminal failed" });
    page.answer(3, { ok: true, value: null });
    page.answer(1, { ok: true, value: "windows" });
    await expect(platform).resolves.toBe("windows");
    await expect(spawn).rejects.toBe("Command spawn_terminal failed");
    await expect(bare).resolves.toBeNull();
  });

  it("ignores an answer that names no waiting call", async () => {
    const webview = new FakeWebView();
    const page = loadPage(webview);
    const call = page.invoke("get_platform", {});
    page.answer(7, { ok: true, value: "not mine" });
    page.answer(1, { ok: true, value: "windows" });
    page.answer(1, { ok: true, value: "twice" });
    await expect(call).resolves.toBe("windows");
  });

  it("rejects arguments that JSON cannot carry without posting anything", async () => {
    const webview = new FakeWebView();
    const page = loadPage(webview);
    await expect(page.invoke("write_terminal", { id: 1, data: 1n })).rejects.toMatch(/BigInt/);
    expect(webview.posted).toEqual([]);
  });

  it("are refused where the page has no channel", async () => {
    const page = loadPage();
    await expect(page.invoke("get_platform", {})).rejects.toBe("the native bridge is not available on this page");
  });
});

it("delivers a batch to its callbacks in order, a once callback only once", () => {
  const page = loadPage(new FakeWebView());
  const seen: unknown[] = [];
  const events = page.transformCallback((value) => seen.push(["event", value]));
  const answer = page.transformCallback((value) => seen.push(["once", value]), true);
  page.deliver([
    [events, 1],
    [answer, "a"],
    [999, "nobody"],
    [events, 2],
    [answer, "b"],
  ]);
  expect(seen).toEqual([
    ["event", 1],
    ["once", "a"],
    ["event", 2],
  ]);
});

describe("files dragged over the view", () => {
  it("are reported once per drag, with the drop's files as the message's objects", () => {
    const webview = new FakeWebView();
    const window = Object.assign(new EventTarget(), { chrome: { webview } }) as PageWindow;
    new Function("window", `${internalsSource}(\n${channelSource}\n);`)(window);
    const files = { length: 2, 0: "file a", 1: "file b" };

    // Entering the page, then one of its elements: one drag.
    window.dispatchEvent(dragEvent("dragenter", ["Files"], { x: 5, y: 6 }));
    window.dispatchEvent(dragEvent("dragenter", ["Files"], { x: 7, y: 8 }));
    const over = dragEvent("dragover", ["Files"], { x: 9, y: 10 });
    window.dispatchEvent(over);
    window.dispatchEvent(dragEvent("dragleave", ["Files"]));
    const drop = dragEvent("drop", ["Files"], { x: 11, y: 12 }, files);
    window.dispatchEvent(drop);

    expect(webview.posted).toEqual([
      { message: { drag: "enter", position: { x: 5, y: 6 } } },
      { message: { drag: "over", position: { x: 9, y: 10 } } },
      { message: { drag: "drop", position: { x: 11, y: 12 } }, files },
    ]);
    // The view takes the drop only when the page accepts it, and must not open the file itself.
    expect(over.defaultPrevented).toBe(true);
    expect(drop.defaultPrevented).toBe(true);
  });

  it("end with a leave when they go without a drop", () => {
    const webview = new FakeWebView();
    const window = Object.assign(new EventTarget(), { chrome: { webview } }) as PageWindow;
    new Function("window", `${internalsSource}(\n${channelSource}\n);`)(window);
    window.dispatchEvent(dragEvent("dragenter", ["Files"]));
    window.dispatchEvent(dragEvent("dragenter", ["Files"]));
    window.dispatchEvent(dragEvent("dragleave", ["Files"]));
    window.dispatchEvent(dragEvent("dragleave", ["Files"]));
    window.dispatchEvent(dragEvent("dragleave", ["Files"]));
    expect(webview.posted.map((p) => p.message.drag)).toEqual(["enter", "leave"]);
  });

  it("leave drags of anything but files to the page", () => {
    const webview = new FakeWebView();
    const window = Object.assign(new EventTarget(), { chrome: { webview } }) as PageWindow;
    new Function("window", `${internalsSource}(\n${channelSource}\n);`)(window);
    const over = dragEvent("dragover", ["text/plain"]);
    const drop = dragEvent("drop", ["text/plain"]);
    window.dispatchEvent(dragEvent("dragenter", ["text/plain"]));
    window.dispatchEvent(over);
    window.dispatchEvent(drop);
    expect(webview.posted).toEqual([]);
    expect(over.defaultPrevented).toBe(false);
    expect(drop.defaultPrevented).toBe(false);
  });
});
