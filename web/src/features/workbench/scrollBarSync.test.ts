import type { Terminal } from "@xterm/xterm";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { syncScrollBarOncePerFrame } from "./scrollBarSync";

function widgetWithViewport() {
  const calls: { self: unknown; args: unknown[] }[] = [];
  const viewport = {
    _sync(...args: unknown[]) {
      calls.push({ self: this, args });
    },
  };
  const original = viewport._sync;
  const terminal = { _core: { _viewport: viewport } } as unknown as Terminal;
  return { terminal, viewport, original, calls };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame"] });
});

afterEach(() => {
  vi.useRealTimers();
});

it("many updates within a frame become one, in the next frame, with the last arguments", () => {
  const { terminal, viewport, calls } = widgetWithViewport();
  syncScrollBarOncePerFrame(terminal);
  for (let line = 0; line < 1000; line++) viewport._sync();
  viewport._sync(42);
  expect(calls).toEqual([]);
  vi.advanceTimersToNextFrame();
  expect(calls).toEqual([{ self: viewport, args: [42] }]);
  viewport._sync();
  vi.advanceTimersToNextFrame();
  expect(calls).toHaveLength(2);
});

it("the undo drops a pending update and gives the widget its own update back", () => {
  const { terminal, viewport, original, calls } = widgetWithViewport();
  const undo = syncScrollBarOncePerFrame(terminal);
  viewport._sync();
  undo();
  vi.advanceTimersToNextFrame();
  expect(calls).toEqual([]);
  expect(viewport._sync).toBe(original);
});

it("a widget without the update where it is expected is left as it is", () => {
  const terminal = { _core: {} } as unknown as Terminal;
  const undo = syncScrollBarOncePerFrame(terminal);
  expect(() => undo()).not.toThrow();
  expect(terminal).toEqual({ _core: {} });
});
