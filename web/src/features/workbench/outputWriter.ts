/** The most text joined into one write: about 30 ms of the widget's parsing here, under a frame or two. */
export const MAX_WRITE_LENGTH = 512 * 1024;

export interface WriteTarget {
  write: (data: string, parsed: () => void) => void;
}

export interface OutputWriter {
  push: (data: string) => void;
  dispose: () => void;
}

/**
 * Feeds a session's output to the widget with one write in flight: what arrives meanwhile is
 * joined, in order, into the next write (up to `maxLength`, a longer piece alone). A flood of
 * small chunks so costs the widget a few large writes, and with them few timer hops and redraws,
 * instead of thousands of small ones; a chunk that arrives while the widget is idle is written
 * at once. After `dispose` nothing more is written.
 */
export function outputWriter(target: WriteTarget, maxLength = MAX_WRITE_LENGTH): OutputWriter {
  let waiting: string[] = [];
  let busy = false;
  let live = true;

  const writeNext = () => {
    if (!live || waiting.length === 0) {
      busy = false;
      return;
    }
    let count = 1;
    let length = waiting[0].length;
    while (count < waiting.length && length + waiting[count].length <= maxLength) length += waiting[count++].length;
    const data = count === 1 ? waiting[0] : waiting.slice(0, count).join("");
    waiting = waiting.slice(count);
    busy = true;
    target.write(data, writeNext);
  };

  return {
    push: (data) => {
      if (!live || data === "") return;
      waiting.push(data);
      if (!busy) writeNext();
    },
    dispose: () => {
      live = false;
      waiting = [];
    },
  };
}
