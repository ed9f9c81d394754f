/** "已安装" in green or "未安装" in grey, as a rounded badge with a dot. */
export function InstalledBadge({ installed }: { installed: boolean }) {
  const look = installed ? "bg-emerald-50 text-emerald-700" : "bg-slate-100 text-slate-500";
  const dot = installed ? "bg-emerald-500" : "bg-slate-400";
  return (
    <span
      className={`inline-flex items-center gap-1.5 whitespace-nowrap rounded-full px-2.5 py-0.5 text-xs font-medium ${look}`}
    >
      <span className={`size-1.5 rounded-full ${dot}`} aria-hidden="true" />
      {installed ? "已安装" : "未安装"}
    </span>
  );
}
