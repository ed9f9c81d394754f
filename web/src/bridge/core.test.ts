import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Channel, invoke, listen } from "./core";
import { BRIDGE_UNAVAILABLE } from "./internals";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  delete window.__MIREVAL_INTERNALS__;
});

describe("invoke", () => {
  it("sends the command with its argument object and resolves with the answer", async () => {
    bridge.on("get_platform", "windows");
    await expect(invoke("get_platform")).resolves.toBe("windows");
    expect(bridge.calls).toEqual([{ cmd: "get_platform", args: {} }]);
  });

  it("leaves undefined members out and sends null as null", async () => {
    bridge.on("spawn_terminal", 1);
    await invoke("spawn_terminal", { cwd: "", command: undefined, agent: null });
    expect(bridge.callsOf("spawn_terminal")).toEqual([{ cwd: "", agent: null }]);
  });

  it("rejects with the native error text unchanged", async () => {
    bridge.on("set_mirror", () => {
      throw "不支持的工具: yarn";
    });
    await expect(invoke("set_mirror", { tool: "yarn", url: "" })).rejects.toBe("不支持的工具: yarn");
    await expect(invoke("no_such_command")).rejects.toBe("Command no_such_command not found");
  });

  it("rejects with a text when the window has no bridge", async () => {
    delete window.__MIREVAL_INTERNALS__;
    await expect(invoke("get_platform")).rejects.toBe(BRIDGE_UNAVAILABLE);
  });
});

describe("Channel", () => {
  it("travels as its id and receives the messages delivered to it in order", async () => {
    const channel = new Channel<number>();
    const seen: number[] = [];
    channel.onmessage = (message) => seen.push(message);
    bridge.on("plugin:updater|download", () => 7);
    await invoke("plugin:updater|download", { onEvent: channel, rid: 3 });
    expect(bridge.callsOf("plugin:updater|download")).toEqual([{ onEvent: `__CHANNEL__:${channel.id}`, rid: 3 }]);
    bridge.deliver(channel.id, 1);
    bridge.deliver(channel.id, 2);
    expect(seen).toEqual([1, 2]);
  });
});

describe("listen", () => {
  it("registers for any source and hands each event to the handler", async () => {
    const handler = vi.fn();
    await listen("env-install-progress", handler);
    const [registration] = bridge.callsOf("plugin:event|listen");
    expect(registration).toMatchObject({ event: "env-install-progress", target: { kind: "Any" } });
    bridge.emit("env-install-progress", { taskId: "node" });
    bridge.emit("terminal-exit-1", null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0][0]).toMatchObject({ event: "env-install-progress", payload: { taskId: "node" } });
  });

  it("unlisten drops the handler at once, then forgets the registration natively", async () => {
    const handler = vi.fn();
    const unlisten = await listen("terminal-exit-4", handler);
    const eventId = [...bridge.registrations.keys()][0];
    unlisten();
    bridge.emit("terminal-exit-4", null);
    expect(handler).not.toHaveBeenCalled();
    expect(bridge.callsOf("plugin:event|unlisten")).toEqual([{ event: "terminal-exit-4", eventId }]);
    unlisten();
    expect(bridge.callsOf("plugin:event|unlisten")).toHaveLength(1);
  });

  it("a failed registration rejects and leaves no callback behind", async () => {
    bridge.on("plugin:event|listen", () => {
      throw "Command plugin:event|listen not allowed by ACL";
    });
    await expect(listen("x", () => {})).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    expect(bridge.callbackCount).toBe(0);
  });
});
