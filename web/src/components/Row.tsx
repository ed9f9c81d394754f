import type { ReactNode } from "react";

/** One labelled line of a card; a value too long for the line wraps rather than being cut. */
export function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 border-b border-slate-100 py-2 text-sm last:border-0">
      <span className="shrink-0 text-slate-500">{label}</span>
      <span className="flex min-w-0 flex-wrap items-center justify-end gap-2 text-right font-medium [overflow-wrap:anywhere]">
        {children}
      </span>
    </div>
  );
}

/**
 * A figure with its label in a tile. A tile is at least as wide as its figure (it grows rather
 * than break a number in two) unless the figure is wider than the whole line, where it wraps.
 */
export function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="min-w-[min(100%,7.5rem)] max-w-full flex-auto rounded-lg bg-slate-50 p-3">
      <div className="text-xs text-slate-500">{label}</div>
      <div className="mt-1 text-lg font-semibold [overflow-wrap:anywhere]">{value}</div>
    </div>
  );
}

/**
 * Tiles two by two: a pair stands side by side where both figures fit, else its tiles stand one
 * below the other; the pairs themselves stand side by side where the line has room for both.
 */
export function TilePairs({ tiles }: { tiles: readonly { label: string; value: string }[] }) {
  const pairs: (typeof tiles)[] = [];
  for (let at = 0; at < tiles.length; at += 2) pairs.push(tiles.slice(at, at + 2));
  return (
    <div className="flex flex-wrap gap-3">
      {pairs.map((pair) => (
        <div key={pair[0].label} className="flex max-w-full flex-auto flex-wrap gap-3">
          {pair.map((tile) => (
            <Tile key={tile.label} label={tile.label} value={tile.value} />
          ))}
        </div>
      ))}
    </div>
  );
}
