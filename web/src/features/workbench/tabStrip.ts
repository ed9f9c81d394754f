/**
 * Scrolls the tab strip just enough that the tab's whole box is in its visible part: a tab at
 * the right edge ends at that edge, one at the left edge begins there.
 */
export function scrollTabIntoView(strip: HTMLElement, tab: HTMLElement) {
  const visible = strip.getBoundingClientRect();
  const box = tab.getBoundingClientRect();
  const right = visible.left + strip.clientWidth;
  // Whole pixels, rounded away from the tab: the engine keeps the scroll offset in whole pixels
  // and would otherwise leave a fraction of the tab outside.
  if (box.left < visible.left) strip.scrollLeft -= Math.ceil(visible.left - box.left);
  else if (box.right > right) strip.scrollLeft += Math.ceil(Math.min(box.right - right, box.left - visible.left));
}

/** The strip's chosen tab (its caption button), if any. */
export const activeTabOf = (strip: HTMLElement | null) =>
  strip?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]') ?? null;

/** Scrolls the strip so that its chosen tab, caption and close button, is wholly in view. */
export function keepActiveTabInView(strip: HTMLElement | null) {
  const tab = activeTabOf(strip)?.parentElement;
  if (strip && tab) scrollTabIntoView(strip, tab);
}
