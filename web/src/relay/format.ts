// Money and counts as the relay pages show them. The relay's numbers come from outside: what is
// not a finite number shows as 0 rather than breaking the page.

const numberOrZero = (value: unknown): number =>
  typeof value === "number" && Number.isFinite(value) ? value : 0;

/** "$" and the value with exactly `decimals` decimals. */
export function formatMoney(value: unknown, decimals = 2): string {
  return `$${numberOrZero(value).toFixed(decimals)}`;
}

/** The value with the digit grouping of the web view's locale. */
export function formatCount(value: unknown): string {
  return numberOrZero(value).toLocaleString();
}
