import type { ReactNode } from "react";

const toneLook = {
  green: "bg-emerald-50 text-emerald-700",
  grey: "bg-slate-100 text-slate-600",
  amber: "bg-amber-50 text-amber-700",
  red: "bg-red-50 text-red-700",
} as const;

export type BadgeTone = keyof typeof toneLook;

/** A short status in a coloured pill. */
export function Badge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return (
    <span
      className={`inline-flex items-center whitespace-nowrap rounded-full px-2.5 py-0.5 text-xs font-medium ${toneLook[tone]}`}
    >
      {children}
    </span>
  );
}
