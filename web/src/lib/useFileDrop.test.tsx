import { afterEach, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { useFileDrop } from "./useFileDrop";
import { installFakeBridge } from "../test/fakeBridge";
import { deferred } from "../test/deferred";

afterEach(cleanup);

it("delivers drops while mounted and unsubscribes on unmount", async () => {
  const bridge = installFakeBridge();
  const handler = vi.fn();
  const { unmount } = renderHook(() => useFileDrop(handler));
  await act(async () => {});
  bridge.emit("mireval://drag-drop", { paths: ["C:\\a"], position: { x: 1, y: 1 } });
  expect(handler).toHaveBeenCalledWith({ type: "drop", paths: ["C:\\a"], position: { x: 1, y: 1 } });
  unmount();
  expect(bridge.registrations.size).toBe(0);
});

it("removes a subscription that completes after unmount", async () => {
  const bridge = installFakeBridge();
  const gate = deferred<void>();
  const listen = bridge.handlers.get("plugin:event|listen")!;
  bridge.on("plugin:event|listen", async (args: Record<string, unknown>) => {
    await gate.promise;
    return listen(args);
  });
  const { unmount } = renderHook(() => useFileDrop(() => {}));
  unmount();
  await act(async () => gate.resolve());
  expect(bridge.registrations.size).toBe(0);
});
