import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HIDDEN_SLICE_LENGTH, outputWriter, type OutputWriter } from "./outputWriter";

/** A widget whose writes are parsed only when the test says so. */
function fakeTarget() {
  const writes: string[] = [];
  const parsing: (() => void)[] = [];
  const acknowledged: number[] = [];
  return {
    writes,
    acknowledged,
    write: (data: string, parsed: () => void) => {
      writes.push(data);
      parsing.push(parsed);
    },
    acknowledge: (seq: number) => acknowledged.push(seq),
    /** The widget finishes the oldest write it has. */
    parse: () => parsing.shift()?.(),
  };
}

type Step = string | "parse" | "dispose";

describe("outputWriter", () => {
  it.each<{ name: string; steps: Step[]; maxLength?: number; writes: string[] }>([
    {
      name: "a chunk for an idle widget is written at once",
      steps: ["a", "parse", "b"],
      writes: ["a", "b"],
    },
    {
      name: "chunks that arrive during a write are joined in order into the next",
      steps: ["a", "b", "c", "parse", "d", "parse", "parse"],
      writes: ["a", "bc", "d"],
    },
    {
      name: "a joined write stays within the cap; a longer chunk goes alone",
      steps: ["a", "bb", "cc", "ddddd", "e", "parse", "parse", "parse", "parse"],
      maxLength: 4,
      writes: ["a", "bbcc", "ddddd", "e"],
    },
    {
      name: "after the take-down nothing more is written, also not what was waiting",
      steps: ["a", "b", "dispose", "parse", "c"],
      writes: ["a"],
    },
  ])("$name", ({ steps, maxLength, writes }) => {
    const target = fakeTarget();
    const writer = outputWriter(target, maxLength);
    for (const step of steps) {
      if (step === "parse") target.parse();
      else if (step === "dispose") writer.dispose();
      else writer.push(step);
    }
    expect(target.writes).toEqual(writes);
    writer.dispose(); // a writer left writing would hold back the hidden views of later tests
  });
});

describe("afterParsed", () => {
  it("calls back once everything pushed before it is parsed, and nothing later joins that write", () => {
    const target = fakeTarget();
    const writer = outputWriter(target);
    const seen: string[] = [];
    writer.afterParsed(() => seen.push("idle"));
    writer.push("a");
    writer.afterParsed(() => seen.push("after a"));
    writer.push("b");
    writer.push("c");
    writer.afterParsed(() => seen.push("after c"));
    writer.push("d");
    expect(seen).toEqual(["idle"]);
    target.parse();
    expect(seen).toEqual(["idle", "after a"]);
    target.parse();
    target.parse();
    expect(target.writes).toEqual(["a", "bc", "d"]);
    expect(seen).toEqual(["idle", "after a", "after c"]);
    writer.dispose();
  });
});

describe("shown and hidden views", () => {
  const writers: OutputWriter[] = [];
  const make = (target: ReturnType<typeof fakeTarget>, hidden = false) => {
    const writer = outputWriter(target);
    writer.setHidden(hidden);
    writers.push(writer);
    return writer;
  };
  const frame = () => vi.advanceTimersByTime(16);
  const slice = (letter: string) => letter.repeat(HIDDEN_SLICE_LENGTH / 2 + 1);

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    writers.splice(0).forEach((writer) => writer.dispose());
    vi.useRealTimers();
  });

  it("acknowledges the last chunk of each parsed write", () => {
    const target = fakeTarget();
    const writer = make(target);
    writer.push("a", 1);
    writer.push("b", 2);
    writer.push("c", 3);
    expect(target.acknowledged).toEqual([]);
    target.parse();
    target.parse();
    expect(target.writes).toEqual(["a", "bc"]);
    expect(target.acknowledged).toEqual([1, 3]);
  });

  it("a hidden view writes one slice per frame, and none while a shown view writes", () => {
    const shown = fakeTarget();
    const hidden = fakeTarget();
    const shownWriter = make(shown);
    const hiddenWriter = make(hidden, true);
    ["x", "y", "z"].forEach((letter, n) => hiddenWriter.push(slice(letter), n + 1));
    shownWriter.push("typed", 1);
    frame();
    frame();
    expect(hidden.writes).toEqual([]);
    shown.parse();
    frame();
    expect(hidden.writes).toEqual([slice("x")]);
    hidden.parse();
    expect(hidden.acknowledged).toEqual([1]);
    expect(hidden.writes).toHaveLength(1); // the next slice waits for its frame
    frame();
    hidden.parse();
    frame();
    expect(hidden.writes).toEqual([slice("x"), slice("y"), slice("z")]);
  });

  it("a shown view's replay is drawn before any hidden view writes", () => {
    const shown = fakeTarget();
    const hidden = fakeTarget();
    const shownWriter = make(shown);
    shownWriter.awaitReplay();
    const hiddenWriter = make(hidden, true);
    hiddenWriter.push("hidden replay", 4);
    frame();
    expect(hidden.writes).toEqual([]);
    shownWriter.push("shown replay", 9);
    shownWriter.replayed();
    shown.parse();
    frame();
    expect(shown.writes).toEqual(["shown replay"]);
    expect(hidden.writes).toEqual(["hidden replay"]);
  });

  it("a view that is shown again writes what waits at once", () => {
    const target = fakeTarget();
    const writer = make(target, true);
    writer.push("a", 1);
    writer.push("b", 2);
    writer.setHidden(false);
    expect(target.writes).toEqual(["ab"]);
  });
});
