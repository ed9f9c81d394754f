import { listen, readTerminalBuffer, terminalViews, type TerminalChunk, type Unlisten } from "../../bridge";

export interface OutputSink {
  write: (data: string, seq: number) => void;
  exited: () => void;
  /** The replay has been handed to `write` (or there was none to have); live output follows. */
  replayed?: () => void;
}

/**
 * Draws a session's output once and in order: attaches itself to the session as its view
 * `view` (so the session's reader waits while the view is far behind; see `acknowledge` of the
 * writer), listens to its output and then its exit event, and only then asks for what the
 * native buffer already holds. Live chunks that arrive before that answer wait for it, so the
 * older buffered output is drawn before them; every chunk, live or replayed, is written only
 * when its seq is above the last one written. Answers the
 * take-down: afterwards nothing more is written, the view detaches itself, and both listeners
 * are removed, also those whose registration completes later.
 */
export function followTerminalOutput(id: number, view: number, sink: OutputSink): () => void {
  let live = true;
  let lastSeq = 0;
  // Live chunks held until the replay has been written; null once it has.
  let held: TerminalChunk[] | null = [];
  const listeners: Unlisten[] = [];
  const removeListeners = () => listeners.splice(0).forEach((unlisten) => unlisten());

  const take = (chunk: TerminalChunk) => {
    if (chunk.seq <= lastSeq) return;
    lastSeq = chunk.seq;
    sink.write(chunk.data, chunk.seq);
  };

  const onChunk = (chunk: TerminalChunk) => {
    if (!live) return;
    if (held) held.push(chunk);
    else take(chunk);
  };

  const replay = async () => {
    try {
      const snapshot = await readTerminalBuffer(id, lastSeq);
      if (!live) return;
      snapshot.chunks.forEach(take);
      if (snapshot.exited) sink.exited();
    } catch {
      // An ended and forgotten session has no buffer; there is nothing to replay.
    }
  };

  const start = async () => {
    // Refused for a session that is gone: there is nothing to hold then.
    await terminalViews.attachTerminalView(id, view).catch(() => {});
    try {
      listeners.push(await listen<TerminalChunk>(`terminal-output-${id}`, ({ payload }) => onChunk(payload)));
      listeners.push(await listen<null>(`terminal-exit-${id}`, () => live && sink.exited()));
    } catch {
      // Without a listener the replay below still shows what the session has written.
    }
    if (!live) {
      removeListeners();
      return;
    }
    await replay();
    if (!live) return;
    sink.replayed?.();
    const waiting = held ?? [];
    held = null;
    waiting.forEach(take);
  };
  void start();

  return () => {
    live = false;
    held = null;
    removeListeners();
    // After the attach, which the native side takes in the order of the calls.
    terminalViews.detachTerminalView(id, view).catch(() => {});
  };
}
