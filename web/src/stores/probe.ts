import { errorText } from "../bridge";
import { afterFirstPaint } from "../lib/afterFirstPaint";

export interface ProbeFields {
  checked: boolean;
  loading: boolean;
  error: string | null;
}

export interface ProbeActions {
  /** Loads unless a load has already ended; joins a running one. */
  ensureChecked: () => Promise<void>;
  /** Always loads, but joins a running one instead of starting a second. */
  refresh: () => Promise<void>;
}

/**
 * Single-flight loading of one answer into a store. A failure keeps the last good answer, sets
 * `error` and still counts as checked; none of the actions ever rejects. A load starts only
 * after the page's first paint: the probes start native programs, which would compete with it.
 */
export function probeActions<S extends ProbeFields>(
  set: (partial: Partial<S>) => void,
  get: () => S,
  load: () => Promise<Partial<S>>,
): ProbeActions {
  let running: Promise<void> | null = null;
  const refresh = () => {
    if (running) return running;
    set({ loading: true, error: null } as Partial<S>);
    running = afterFirstPaint()
      .then(load)
      .then(
        (answer) => set({ ...answer, checked: true } as Partial<S>),
        (error: unknown) => set({ error: errorText(error), checked: true } as Partial<S>),
      )
      .finally(() => {
        set({ loading: false } as Partial<S>);
        running = null;
      });
    return running;
  };
  const ensureChecked = () => (get().checked ? Promise.resolve() : refresh());
  return { ensureChecked, refresh };
}
