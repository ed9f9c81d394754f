import { formatSkillSize, shownText, type SkillCatalogueEntry } from "./catalogue";

export type InstallStatus = { type: "loading" } | { type: "ok"; message: string } | { type: "error"; message: string };

/** One catalogue entry with its install button and the outcome of its last install. */
export function SkillCard({
  entry,
  status,
  onInstall,
}: {
  entry: SkillCatalogueEntry;
  status: InstallStatus | undefined;
  onInstall: () => void;
}) {
  const name = shownText(entry.name);
  const installing = status?.type === "loading";
  return (
    <section data-testid="skill-card" className="flex flex-col rounded-xl border border-slate-200 bg-white p-5">
      <div className="flex items-start justify-between gap-3">
        <h2 className="min-w-0 truncate text-base font-semibold text-slate-900" title={name}>
          {name}
        </h2>
        <span className="shrink-0 rounded-md bg-slate-100 px-2 py-0.5 text-xs font-medium text-slate-600">ZIP</span>
      </div>
      <p className="mt-1 text-xs text-slate-500">
        v{shownText(entry.version)} · {formatSkillSize(entry.size)}
      </p>
      <p className="mt-3 flex-1 break-words text-sm text-slate-600">{shownText(entry.description)}</p>
      {status && status.type !== "loading" && (
        <div
          role={status.type === "error" ? "alert" : "status"}
          className={`mt-3 break-words rounded-lg border px-3 py-2 text-sm ${
            status.type === "ok"
              ? "border-emerald-200 bg-emerald-50 text-emerald-700"
              : "border-red-200 bg-red-50 text-red-700"
          }`}
        >
          {status.message}
        </div>
      )}
      <button
        type="button"
        disabled={installing}
        onClick={onInstall}
        className="mt-4 w-full rounded-lg bg-emerald-600 px-4 py-2 text-sm font-medium text-white hover:bg-emerald-700 disabled:cursor-not-allowed disabled:bg-slate-300"
      >
        {installing ? "安装中..." : "下载并安装"}
      </button>
    </section>
  );
}
