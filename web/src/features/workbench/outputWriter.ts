/** The most text joined into one write: about 30 ms of the widget's parsing here, under a frame or two. */
export const MAX_WRITE_LENGTH = 512 * 1024;

/** The most text a hidden view writes in one frame: a few milliseconds of parsing under load. */
export const HIDDEN_SLICE_LENGTH = 8 * 1024;

export interface WriteTarget {
  write: (data: string, parsed: () => void) => void;
  /** The widget has parsed every chunk up to `seq`. */
  acknowledge?: (seq: number) => void;
}

export interface OutputWriter {
  /** Output to draw; `seq` is the chunk's number, acknowledged once the widget has parsed it. */
  push: (data: string, seq?: number) => void;
  /** A hidden view writes at most one slice per frame, and only while no shown view is writing. */
  setHidden: (hidden: boolean) => void;
  /**
   * A shown view's replay is on its way: until `replayed`, hidden views write nothing, so the
   * shown one is drawn first.
   */
  awaitReplay: () => void;
  replayed: () => void;
  /**
   * Calls `done` once the widget has parsed everything pushed so far (at once when it has). No
   * later output is joined into the write that ends there.
   */
  afterParsed: (done: () => void) => void;
  dispose: () => void;
}

// Shared by every view of the page: the shown writers that are writing (or awaiting their
// replay), and the hidden writers that wait for a frame of their own.
const shownBusy = new Set<object>();
const hiddenTurns = new Set<() => void>();
let frame: number | null = null;

function runFrame() {
  frame = null;
  if (shownBusy.size > 0) {
    if (hiddenTurns.size > 0) frame = requestAnimationFrame(runFrame);
    return;
  }
  const turns = [...hiddenTurns];
  hiddenTurns.clear();
  turns.forEach((turn) => turn());
}

function askForFrame(turn: () => void) {
  hiddenTurns.add(turn);
  if (frame === null) frame = requestAnimationFrame(runFrame);
}

interface Waiting {
  data: string;
  seq?: number;
  /** Called once this piece has been parsed; a write ends with such a piece. */
  parsed?: (() => void)[];
}

/**
 * Feeds a session's output to the widget with one write in flight: what arrives meanwhile is
 * joined, in order, into the next write (up to `maxLength`, a longer piece alone; a hidden
 * view's up to `HIDDEN_SLICE_LENGTH`, once per frame). A flood of small chunks so costs the
 * widget a few large writes instead of thousands of small ones; a chunk that arrives while a
 * shown widget is idle is written at once. Each parsed write acknowledges its last chunk's seq.
 * After `dispose` nothing more is written or acknowledged.
 */
export function outputWriter(target: WriteTarget, maxLength = MAX_WRITE_LENGTH): OutputWriter {
  const self = {};
  let waiting: Waiting[] = [];
  let busy = false;
  let hidden = false;
  let awaitingReplay = false;
  let live = true;
  // Called once the write in flight has been parsed.
  let inFlight: (() => void)[] = [];

  const updateShownBusy = () => {
    if (live && !hidden && (busy || awaitingReplay)) shownBusy.add(self);
    else shownBusy.delete(self);
    if (shownBusy.size === 0 && hiddenTurns.size > 0 && frame === null) frame = requestAnimationFrame(runFrame);
  };

  const write = (limit: number) => {
    let count = 1;
    let length = waiting[0].data.length;
    while (!waiting[count - 1].parsed && count < waiting.length && length + waiting[count].data.length <= limit)
      length += waiting[count++].data.length;
    const taken = waiting.slice(0, count);
    waiting = waiting.slice(count);
    const data = count === 1 ? taken[0].data : taken.map((piece) => piece.data).join("");
    let seq: number | undefined;
    for (const piece of taken) if (piece.seq !== undefined) seq = piece.seq;
    inFlight = taken[count - 1].parsed ?? [];
    busy = true;
    updateShownBusy();
    target.write(data, () => {
      busy = false;
      if (!live) return;
      if (seq !== undefined) target.acknowledge?.(seq);
      const done = inFlight;
      inFlight = [];
      done.forEach((call) => call());
      next();
    });
  };

  const turn = () => {
    if (!live || busy || waiting.length === 0) return;
    if (!hidden) return next();
    write(HIDDEN_SLICE_LENGTH);
  };

  const next = () => {
    if (!live || busy) return;
    if (waiting.length === 0) return updateShownBusy();
    if (hidden) {
      updateShownBusy();
      askForFrame(turn);
      return;
    }
    write(maxLength);
  };

  return {
    push: (data, seq) => {
      if (!live || data === "") return;
      waiting.push({ data, seq });
      next();
    },
    setHidden: (value) => {
      if (hidden === value) return;
      hidden = value;
      if (!hidden) hiddenTurns.delete(turn);
      updateShownBusy();
      next();
    },
    awaitReplay: () => {
      awaitingReplay = true;
      updateShownBusy();
    },
    replayed: () => {
      awaitingReplay = false;
      updateShownBusy();
    },
    afterParsed: (done) => {
      if (!live) return;
      const last = waiting[waiting.length - 1];
      if (last) (last.parsed ??= []).push(done);
      else if (busy) inFlight.push(done);
      else done();
    },
    dispose: () => {
      live = false;
      waiting = [];
      inFlight = [];
      hiddenTurns.delete(turn);
      updateShownBusy();
    },
  };
}
