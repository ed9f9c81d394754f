import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FIRST_PAINT_WAIT_LIMIT_MS } from "./afterFirstPaint";

// An engine that reports paints: `paint()` records the first contentful paint and tells the
// observers, as the engine does once the page has painted.
function fakePaintTiming() {
  const entries: { name: string }[] = [];
  const observers: (() => void)[] = [];
  class FakeObserver {
    static supportedEntryTypes = ["paint"];
    constructor(private readonly notify: () => void) {}
    observe() {
      observers.push(this.notify);
    }
    disconnect() {}
  }
  vi.stubGlobal("PerformanceObserver", FakeObserver);
  vi.spyOn(performance, "getEntriesByName").mockImplementation(
    (name) => entries.filter((e) => e.name === name) as never,
  );
  return {
    paint() {
      entries.push({ name: "first-contentful-paint" });
      for (const notify of observers) notify();
    },
  };
}

async function freshModule() {
  vi.resetModules();
  return (await import("./afterFirstPaint")).afterFirstPaint;
}

const settled = async (promise: Promise<void>) => {
  let done = false;
  void promise.then(() => (done = true));
  await vi.advanceTimersByTimeAsync(0);
  return done;
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

it("waits for the first contentful paint, and afterwards resolves at once", async () => {
  const timing = fakePaintTiming();
  const afterFirstPaint = await freshModule();
  const waiting = afterFirstPaint();
  expect(await settled(waiting)).toBe(false);
  timing.paint();
  expect(await settled(waiting)).toBe(true);
  expect(await settled(afterFirstPaint())).toBe(true);
});

it("gives up waiting for a paint that does not come", async () => {
  fakePaintTiming();
  const afterFirstPaint = await freshModule();
  const waiting = afterFirstPaint();
  await vi.advanceTimersByTimeAsync(FIRST_PAINT_WAIT_LIMIT_MS - 1);
  expect(await settled(waiting)).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  expect(await settled(waiting)).toBe(true);
});

it("does not wait where the engine reports no paints", async () => {
  vi.stubGlobal("PerformanceObserver", undefined);
  const afterFirstPaint = await freshModule();
  expect(await settled(afterFirstPaint())).toBe(true);
});
