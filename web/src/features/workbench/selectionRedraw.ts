import type { Terminal } from "@xterm/xterm";

type SelectionChanged = (start: unknown, end: unknown, columnSelectMode: boolean) => void;

// The parts of the widget's own object that this touches; absent in other versions or fakes.
interface WidgetInternals {
  _core?: { _renderService?: { handleSelectionChanged?: SelectionChanged } };
}

/**
 * The widget redraws every row of its screen for each selection change it is told of, and it is
 * told of one on every frame in which output scrolled, with or without a selection; that redraw
 * also bypasses the pause of a widget that is not shown. This lets such a change through only
 * when a selection is drawn now or was drawn before, so a scrolling flood with nothing selected
 * costs no second drawing of the screen. Returns the undo. Does nothing when the widget does not
 * have the method where this expects it.
 */
export function skipRedrawsWithoutSelection(terminal: Terminal): () => void {
  const service = (terminal as unknown as WidgetInternals)._core?._renderService;
  const handle = service?.handleSelectionChanged;
  if (!service || typeof handle !== "function") return () => {};
  // Not known at first: the first change goes through.
  let selectionDrawn = true;
  service.handleSelectionChanged = (start, end, columnSelectMode) => {
    const selected = start !== undefined && end !== undefined;
    if (!selected && !selectionDrawn) return;
    selectionDrawn = selected;
    handle.call(service, start, end, columnSelectMode);
  };
  return () => {
    service.handleSelectionChanged = handle;
  };
}
