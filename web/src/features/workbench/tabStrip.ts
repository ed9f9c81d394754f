/**
 * Scrolls the tab strip just enough that the tab's whole box is in its visible part: a tab at
 * the right edge ends at that edge, one at the left edge begins there.
 */
export function scrollTabIntoView(strip: HTMLElement, tab: HTMLElement) {
  const visible = strip.getBoundingClientRect();
  const box = tab.getBoundingClientRect();
  const right = visible.left + strip.clientWidth;
  if (box.left < visible.left) strip.scrollLeft -= visible.left - box.left;
  else if (box.right > right) strip.scrollLeft += Math.min(box.right - right, box.left - visible.left);
}
