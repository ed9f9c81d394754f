// The views of sessions being closed. A view registers how to stop drawing its session's
// output; closing a tab stops it at once, before the kill is answered, so the page's thread
// no longer parses and draws output that is about to disappear with its tab.
const stoppers = new Map<number, () => void>();

/** Registers the view of `terminalId`; the returned function takes the registration back. */
export function registerClosingStop(terminalId: number, stop: () => void): () => void {
  stoppers.set(terminalId, stop);
  return () => {
    if (stoppers.get(terminalId) === stop) stoppers.delete(terminalId);
  };
}

/** Stops the output of the view of `terminalId`, if one is shown. */
export function stopViewOutput(terminalId: number) {
  stoppers.get(terminalId)?.();
}
