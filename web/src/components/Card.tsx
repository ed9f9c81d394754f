import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

/** A card of a page: an icon, the title, what stands beside it, and the body. */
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
    <section
      aria-label={title}
      className={`flex min-w-0 flex-col gap-4 rounded-xl border border-slate-200 bg-white p-5 ${className}`}
    >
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
