// Money and counts as the relay pages show them. The relay's numbers come from outside: what is
// not a finite number shows as 0 rather than breaking the page.

const numberOrZero = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** "$" and the value with exactly `decimals` decimals. */
export function formatMoney(value: unknown, decimals = 2): string {
  return `$${numberOrZero(value).toFixed(decimals)}`;
}

/** The value with the digit grouping of the web view's locale. */
export function formatCount(value: unknown): string {
  return numberOrZero(value).toLocaleString();
}

/** A key as lists show it: whole up to 8 characters, else its first 4, "..." and its last 4. */
export function maskKey(key: string): string {
  return key.length <= 8 ? key : `${key.slice(0, 4)}...${key.slice(-4)}`;
}

/** The first 8 characters of a key and "...", whatever its length. */
export const keyPrefix = (key: string) => `${key.slice(0, 8)}...`;
