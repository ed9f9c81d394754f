/** How long work waits for a first paint that does not come (a window that is not shown). */
export const FIRST_PAINT_WAIT_LIMIT_MS = 1000;

let firstPaint: Promise<void> | null = null;

function painted(): boolean {
  return performance.getEntriesByName("first-contentful-paint").length > 0;
}

/**
 * Resolves once the page has had its first contentful paint (at once when it has, or where the
 * engine reports no paints), so that work which can wait, such as starting native probes,
 * does not compete with that paint.
 */
export function afterFirstPaint(): Promise<void> {
  firstPaint ??= new Promise<void>((resolve) => {
    if (typeof PerformanceObserver === "undefined" || !PerformanceObserver.supportedEntryTypes?.includes("paint")) {
      resolve();
      return;
    }
    if (painted()) {
      resolve();
      return;
    }
    const observer = new PerformanceObserver(() => {
      if (!painted()) return;
      observer.disconnect();
      resolve();
    });
    observer.observe({ type: "paint", buffered: true });
    setTimeout(() => {
      observer.disconnect();
      resolve();
    }, FIRST_PAINT_WAIT_LIMIT_MS);
  });
  return firstPaint;
}
