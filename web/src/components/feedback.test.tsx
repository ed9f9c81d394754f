import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { useNotice } from "./Notice";
import { useCopyFeedback } from "./useCopyFeedback";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it("a notice's timer removes whatever notice is shown when it runs out", () => {
  const { result } = renderHook(() => useNotice());
  act(() => result.current.showSuccess("已保存"));
  act(() => vi.advanceTimersByTime(3000));
  act(() => result.current.showError("失败了"));
  expect(result.current.notice).toEqual({ kind: "error", text: "失败了" });
  act(() => vi.advanceTimersByTime(1000));
  expect(result.current.notice).toBeNull();
});

it("a copy button reads 已复制 for 2,000 ms, only the one used last", async () => {
  const writeText = vi.fn().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  const { result } = renderHook(() => useCopyFeedback());
  await act(() => result.current.copy("invite", "ABC"));
  await act(() => result.current.copy("key-1", "sk-1"));
  expect(writeText).toHaveBeenLastCalledWith("sk-1");
  expect([result.current.caption("invite"), result.current.caption("key-1")]).toEqual(["复制", "已复制"]);
  act(() => vi.advanceTimersByTime(2000));
  expect(result.current.caption("key-1")).toBe("复制");
});

it("a failed copy changes nothing", async () => {
  const writeText = vi.fn().mockRejectedValue(new Error("denied"));
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  const { result } = renderHook(() => useCopyFeedback());
  await act(() => result.current.copy("invite", "ABC"));
  expect(result.current.caption("invite")).toBe("复制");
});
