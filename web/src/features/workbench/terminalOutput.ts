import { listen, readTerminalBuffer, type TerminalChunk, type Unlisten } from "../../bridge";

export interface OutputSink {
  write: (data: string) => void;
  exited: () => void;
}

/**
 * Draws a session's output once and in order: listens to its output and then its exit event,
 * and only then asks for what the native buffer already holds. Live chunks that arrive before
 * that answer wait for it, so the older buffered output is drawn before them; every chunk,
 * live or replayed, is written only when its seq is above the last one written. Answers the
 * take-down: afterwards nothing more is written, and both listeners are removed, also those
 * whose registration completes later.
 */
export function followTerminalOutput(id: number, sink: OutputSink): () => void {
  let live = true;
  let lastSeq = 0;
  // Live chunks held until the replay has been written; null once it has.
  let held: TerminalChunk[] | null = [];
  const listeners: Unlisten[] = [];
  const removeListeners = () => listeners.splice(0).forEach((unlisten) => unlisten());

  const take = (chunk: TerminalChunk) => {
    if (chunk.seq <= lastSeq) return;
    lastSeq = chunk.seq;
    sink.write(chunk.data);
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
    const waiting = held ?? [];
    held = null;
    waiting.forEach(take);
  };
  void start();

  return () => {
    live = false;
    held = null;
    removeListeners();
  };
}
