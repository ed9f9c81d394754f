import type { ReactNode } from "react";

/** Stands in for a page that is not built yet: its title, and whatever the caller adds. */
export function PagePlaceholder({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="rounded-xl border border-slate-200 bg-white p-6">
      <h1 className="text-xl font-semibold">{title}</h1>
      {children}
    </section>
  );
}
