import { describe, expect, it } from "vitest";
import { outputWriter } from "./outputWriter";

/** A widget whose writes are parsed only when the test says so. */
function fakeTarget() {
  const writes: string[] = [];
  const parsing: (() => void)[] = [];
  return {
    writes,
    write: (data: string, parsed: () => void) => {
      writes.push(data);
      parsing.push(parsed);
    },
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
  });
});
