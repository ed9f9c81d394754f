import type { LucideIcon } from "lucide-react";

/** A page's title with its icon; `className` adds to its look. */
export function PageHeading({ icon: Icon, title, className }: { icon: LucideIcon; title: string; className?: string }) {
  const look = "flex items-center gap-2 text-xl font-semibold";
  return (
    <h1 className={className ? `${className} ${look}` : look}>
      <Icon className="size-5 text-emerald-600" aria-hidden="true" />
      {title}
    </h1>
  );
}
