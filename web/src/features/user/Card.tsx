import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

/** A card of the signed-in page: an icon, the title, what stands beside it, and the body. */
export function Card({
  icon: Icon,
  title,
  aside,
  children,
  className = "",
}: {
  icon: LucideIcon;
  title: string;
  aside?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section aria-label={title} className={`flex min-w-0 flex-col gap-4 rounded-xl border border-slate-200 bg-white p-5 ${className}`}>
      <div className="flex min-h-9 flex-wrap items-center justify-between gap-2">
        <h2 className="flex items-center gap-2 text-base font-semibold">
          <Icon className="size-4 text-emerald-600" aria-hidden="true" />
          {title}
        </h2>
        {aside}
      </div>
      {children}
    </section>
  );
}

const toneLook = {
  green: "bg-emerald-50 text-emerald-700",
  grey: "bg-slate-100 text-slate-600",
  amber: "bg-amber-50 text-amber-700",
  red: "bg-red-50 text-red-700",
} as const;

export function Badge({ tone, children }: { tone: keyof typeof toneLook; children: ReactNode }) {
  return <span className={`inline-flex items-center whitespace-nowrap rounded-full px-2.5 py-0.5 text-xs font-medium ${toneLook[tone]}`}>{children}</span>;
}

export const buttonLook =
  "inline-flex items-center justify-center gap-1.5 whitespace-nowrap rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm font-medium disabled:opacity-60";
export const primaryButtonLook =
  "inline-flex items-center justify-center gap-1.5 whitespace-nowrap rounded-lg bg-slate-950 px-3 py-1.5 text-sm font-medium text-white disabled:opacity-60";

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
