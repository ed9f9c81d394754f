import type { Terminal } from "@xterm/xterm";
import { expect, it } from "vitest";
import { skipRedrawsWithoutSelection } from "./selectionRedraw";

function widgetWithRenderService() {
  const calls: unknown[][] = [];
  const service = {
    handleSelectionChanged(...args: unknown[]) {
      expect(this).toBe(service);
      calls.push(args);
    },
  };
  const original = service.handleSelectionChanged;
  const terminal = { _core: { _renderService: service } } as unknown as Terminal;
  return { terminal, service, original, calls };
}

it("passes a selection and its clearing, and nothing while none is drawn", () => {
  const { terminal, service, calls } = widgetWithRenderService();
  skipRedrawsWithoutSelection(terminal);
  const none = [undefined, undefined, false];
  const some = [[0, 1], [5, 1], false];
  const steps: [unknown[], boolean][] = [
    [none, true], // the first: what was drawn is not known
    [none, false],
    [none, false],
    [[[0, 1], undefined, false], false], // a press that has not selected yet
    [some, true],
    [[[0, 1], [9, 1], true], true],
    [none, true], // the selection is cleared
    [none, false],
  ];
  steps.forEach(([args, passed], index) => {
    const before = calls.length;
    (service.handleSelectionChanged as (...args: unknown[]) => void)(...args);
    expect(calls.length - before, `step ${index}`).toBe(passed ? 1 : 0);
  });
  expect(calls.at(-1)).toEqual(none);
});

it("the undo gives the widget its own method back; a widget without it is left alone", () => {
  const { terminal, service, original } = widgetWithRenderService();
  const undo = skipRedrawsWithoutSelection(terminal);
  expect(service.handleSelectionChanged).not.toBe(original);
  undo();
  expect(service.handleSelectionChanged).toBe(original);
  expect(() => skipRedrawsWithoutSelection({} as Terminal)()).not.toThrow();
});
