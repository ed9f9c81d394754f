import type { ReactNode } from "react";

const toneLook = { green: "text-emerald-600", amber: "text-amber-700" } as const;

/** A line below a form field: green for what went well, amber for what to change. */
export function Hint({ tone, children }: { tone: keyof typeof toneLook; children: ReactNode }) {
  return <p className={`mt-1 text-sm ${toneLook[tone]}`}>{children}</p>;
}
