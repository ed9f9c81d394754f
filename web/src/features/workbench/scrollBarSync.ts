import type { Terminal } from "@xterm/xterm";

// The parts of the widget's own object that this touches; absent in other versions or fakes.
interface WidgetInternals {
  _core?: { _viewport?: { _sync?: (...args: unknown[]) => void } };
}

/**
 * The widget brings its scroll bar up to date on every line that scrolls, synchronously; in a
 * flood of output that took about as long as parsing the text itself. This defers those updates
 * to the next animation frame, one per frame, with the arguments of the last request. Returns
 * the undo, which also drops a pending update (call it before the widget is disposed). Does
 * nothing when the widget does not have the update where this expects it.
 */
export function syncScrollBarOncePerFrame(terminal: Terminal): () => void {
  const viewport = (terminal as unknown as WidgetInternals)._core?._viewport;
  const sync = viewport?._sync;
  if (!viewport || typeof sync !== "function") return () => {};
  let frame: number | null = null;
  let latest: unknown[] = [];
  viewport._sync = (...args: unknown[]) => {
    latest = args;
    if (frame !== null) return;
    frame = requestAnimationFrame(() => {
      frame = null;
      sync.apply(viewport, latest);
    });
  };
  return () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    viewport._sync = sync;
  };
}
