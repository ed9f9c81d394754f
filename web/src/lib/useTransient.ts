import { useCallback, useEffect, useRef, useState } from "react";

/**
 * A value that each `show` replaces and whose own timer clears whatever is shown when it runs
 * out: a later `show` neither cancels nor restarts an earlier timer. `hide` clears it at once;
 * `put` replaces it without a timer of its own (an earlier timer still clears it).
 */
export function useTransient<T>(durationMs: number): [T | null, (value: T) => void, () => void, (value: T) => void] {
  const [value, setValue] = useState<T | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const show = useCallback(
    (next: T) => {
      setValue(next);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setValue(null);
      }, durationMs);
      timers.current.add(timer);
    },
    [durationMs],
  );

  const hide = useCallback(() => setValue(null), []);

  return [value, show, hide, setValue];
}
