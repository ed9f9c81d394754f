import { beforeEach, describe, expect, it } from "vitest";
import { quoteDroppedPaths, quotePath, splitTerminalInput, writeTerminalInput } from "./terminalInput";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";

const pair = "😀"; // two UTF-16 units
const a = (n: number) => "a".repeat(n);

describe("splitTerminalInput", () => {
  it.each([
    ["empty text", "", []],
    ["exactly 4,096 units", a(4096), [4096]],
    ["4,097 units", a(4097), [4096, 1]],
    ["a pair that would straddle unit 4,096", a(4095) + pair + "b", [4095, 3]],
    ["a pair that ends exactly at unit 4,096", a(4094) + pair + "b", [4096, 1]],
    ["an unpaired high surrogate at the border", a(4095) + "\ud83d" + "b", [4096, 1]],
    ["two full pieces and a rest", a(8192 + 5), [4096, 4096, 5]],
  ])("%s", (_name, text, lengths) => {
    const pieces = splitTerminalInput(text);
    expect(pieces.map((piece) => piece.length)).toEqual(lengths);
    expect(pieces.join("")).toBe(text);
  });

  it("never splits a pair in a long run of them", () => {
    const text = pair.repeat(5000);
    const pieces = splitTerminalInput(text);
    expect(pieces.join("")).toBe(text);
    for (const piece of pieces) {
      expect(piece.length).toBeLessThanOrEqual(4096);
      expect(piece.codePointAt(0)).toBe(0x1f600);
      expect(piece.length % 2).toBe(0);
    }
  });
});

describe("writeTerminalInput", () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = installFakeBridge();
  });

  it("sends the pieces in order, each after the answer to the one before", async () => {
    let outstanding = 0;
    bridge.on("write_terminal", async () => {
      expect(outstanding).toBe(0);
      outstanding++;
      await Promise.resolve();
      outstanding--;
      return null;
    });
    await writeTerminalInput(5, a(4096) + "xyz");
    expect(bridge.callsOf("write_terminal")).toEqual([
      { id: 5, data: a(4096) },
      { id: 5, data: "xyz" },
    ]);
  });

  it("stops at the first rejection and rejects with its text", async () => {
    bridge.on("write_terminal", () => {
      throw "Terminal 5 does not exist";
    });
    await expect(writeTerminalInput(5, a(9000))).rejects.toBe("Terminal 5 does not exist");
    expect(bridge.callsOf("write_terminal")).toHaveLength(1);
  });

  it("sends nothing for empty text", async () => {
    await writeTerminalInput(5, "");
    expect(bridge.calls).toEqual([]);
  });
});

describe("quoting dropped paths", () => {
  it.each([
    ["C:\\a b", '"C:\\a b"'],
    ['C:\\say "hi"\\x', '"C:\\say \\"hi\\"\\x"'],
    ["/home/u/项目 1", '"/home/u/项目 1"'],
  ])("quotePath(%s)", (path, quoted) => {
    expect(quotePath(path)).toBe(quoted);
  });

  it.each([
    [["C:\\a b", "D:\\x"], '"C:\\a b" "D:\\x" '],
    [["C:\\only"], '"C:\\only" '],
  ])("quoteDroppedPaths(%j)", (paths, text) => {
    expect(quoteDroppedPaths(paths)).toBe(text);
  });
});
