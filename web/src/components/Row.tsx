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

/** A figure with its label, in a tile of a card's grid. */
export function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="min-w-0 rounded-lg bg-slate-50 p-3">
      <div className="text-xs text-slate-500">{label}</div>
      <div className="mt-1 text-lg font-semibold [overflow-wrap:anywhere]">{value}</div>
    </div>
  );
}
