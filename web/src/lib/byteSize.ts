const UNITS = ["B", "KB", "MB", "GB"] as const;

/**
 * A positive number of bytes in the largest unit up to "GB" that keeps it at 1 or more: whole
 * bytes in "B", one decimal otherwise, halves rounded up ("1.3 KB" for 1,280 bytes).
 */
export function formatBytes(bytes: number): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  // Math.round rounds halves upward; sizes in bytes divide by 1024 exactly, so a half stays a half.
  const text = unit === 0 ? String(Math.round(value)) : (Math.round(value * 10) / 10).toFixed(1);
  return `${text} ${UNITS[unit]}`;
}
