import { useCallback, useEffect, useState } from "react";
import { Boxes } from "lucide-react";
import { errorText, installSkillPackage } from "../../bridge";
import { DirectoryPicker } from "../../components/DirectoryPicker";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { SkillCard, type InstallStatus } from "./SkillCard";
import { loadSkillCatalogue, sortByName, type CatalogueItem, type SkillCatalogueEntry } from "./catalogue";

type CatalogueStatus = { type: "idle" } | { type: "loading" } | { type: "error"; message: string };

type SkillId = SkillCatalogueEntry["id"];

/**
 * The page at "/skills": the skill catalogue and its installs into a project folder or the home
 * folder. The page panel tells how the catalogue loaded; each card keeps its own install, so
 * results of several installs stay side by side and an entry never installs twice at once.
 */
export function SkillsPage() {
  const projectPath = useProjectPathStore((state) => state.projectPath);
  const setProjectPath = useProjectPathStore((state) => state.setProjectPath);
  const [items, setItems] = useState<CatalogueItem[]>([]);
  const [status, setStatus] = useState<CatalogueStatus>({ type: "idle" });
  const [installs, setInstalls] = useState<ReadonlyMap<SkillId, InstallStatus>>(new Map());

  const load = useCallback(async () => {
    setStatus({ type: "loading" });
    try {
      setItems(sortByName(await loadSkillCatalogue()));
      setStatus({ type: "idle" });
    } catch (error) {
      // The failure as the script writes it: its kind, a colon and its message.
      setStatus({ type: "error", message: `技能列表加载失败：${String(error)}` });
    }
  }, []);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the load marks itself as running as it starts, as it does when the user reloads
    void load();
  }, [load]);

  const setInstall = (id: SkillId, next: InstallStatus) => setInstalls((current) => new Map(current).set(id, next));

  const install = async (entry: SkillCatalogueEntry) => {
    const id = entry.id;
    setInstall(id, { type: "loading" });
    try {
      const result = await installSkillPackage(
        projectPath.trim(),
        entry.url as string,
        entry.sha256,
        entry.install_dirs,
      );
      setInstall(id, { type: "ok", message: `已安装到 ${result.install_dirs.join("、")}` });
    } catch (error) {
      setInstall(id, { type: "error", message: errorText(error) });
    }
  };

  const loadingList = status.type === "loading";
  return (
    <div className="flex flex-col gap-5">
      <header className="flex flex-col gap-4 rounded-xl border border-slate-200 bg-white p-5">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div className="flex min-w-0 flex-1 items-start gap-3">
            <span className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-emerald-50 text-emerald-600">
              <Boxes className="size-5" aria-hidden="true" />
            </span>
            <div className="min-w-0">
              <h1 className="text-2xl font-semibold text-slate-900">技能仓库</h1>
              <p className="mt-1 text-sm text-slate-500">
                留空则安装到用户主目录（全局技能）；选择项目目录则安装到该目录的
                .claude/skills、.codex/skills、.agents/skills，让不同 Agent 共享同一套技能。
              </p>
            </div>
          </div>
          <button
            type="button"
            disabled={loadingList}
            onClick={() => void load()}
            className="rounded-lg border border-slate-200 bg-white px-4 py-2 text-sm text-slate-700 hover:bg-slate-50 disabled:cursor-not-allowed disabled:text-slate-400"
          >
            {loadingList ? "刷新中..." : "刷新列表"}
          </button>
        </div>
        <DirectoryPicker value={projectPath} onChange={setProjectPath} placeholder="留空则为用户主目录" />
      </header>
      {status.type === "error" && (
        <div
          role="alert"
          className="break-words rounded-lg border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700"
        >
          {status.message}
        </div>
      )}
      {items.length === 0 && !loadingList ? (
        <p className="rounded-xl border border-dashed border-slate-300 px-4 py-10 text-center text-sm text-slate-500">
          暂无可安装技能
        </p>
      ) : (
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
          {items.map(({ position, entry }) => (
            <SkillCard
              key={position}
              entry={entry}
              status={installs.get(entry.id)}
              onInstall={() => void install(entry)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
