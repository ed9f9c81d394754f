import { Download } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useUpdateStore, type UpdateState } from "./updateStore";

interface CardRow {
  badge: string;
  main: string;
  detail?: string;
  button: string;
  action?: () => void;
  settled?: boolean;
}

/** The first row whose condition holds decides what the card shows. */
function cardRow(state: UpdateState, currentVersion: string | null): CardRow {
  const { checking, update, stage } = state;
  if (checking) return { badge: "检测中", main: "正在检测新版本", button: "检测中..." };
  if (!update) {
    return {
      badge: "无新版本",
      main: currentVersion === null ? "当前版本 检测中..." : `当前版本 V${currentVersion}`,
      button: "检测更新",
      action: () => void state.checkForUpdate(),
      settled: true,
    };
  }
  const main = `最新版本 V${update.version}`;
  if (stage === "ready")
    return { badge: "有新版本", main, button: "立即重启更新", action: () => void state.installNow() };
  if (stage === "downloading") return { badge: "有新版本", main, detail: "正在下载", button: "下载中..." };
  if (stage === "installing") return { badge: "有新版本", main, detail: "正在安装", button: "安装中..." };
  return {
    badge: "有新版本",
    main,
    detail: stage === "error" ? "自动更新失败，可重新下载" : undefined,
    button: "下载更新",
    action: () => void state.downloadUpdate(),
  };
}

/** The install page's client update card; `currentVersion` is null until the version has arrived. */
export function UpdateCard({ currentVersion }: { currentVersion: string | null }) {
  const state = useUpdateStore(useShallow((s) => s));
  const row = cardRow(state, currentVersion);
  const showError = state.stage === "error" && !!state.errorMessage;
  return (
    <section
      data-testid="update-card"
      className={`flex flex-col rounded-xl border bg-white p-5 ${row.settled ? "border-slate-200" : "border-amber-300"}`}
    >
      <div className="flex items-center justify-between gap-3">
        <h2 className="flex items-center gap-2 text-base font-semibold text-slate-900">
          <Download className="size-5 text-slate-500" aria-hidden="true" />
          客户端更新
        </h2>
        <span
          className={`rounded-full px-2.5 py-0.5 text-xs font-medium ${
            row.settled ? "bg-emerald-50 text-emerald-700" : "bg-amber-50 text-amber-700"
          }`}
        >
          {row.badge}
        </span>
      </div>
      <p className="mt-3 text-sm text-slate-700">{row.main}</p>
      {row.detail && <p className="mt-1 text-sm text-slate-500">{row.detail}</p>}
      {showError && <p className="mt-1 line-clamp-2 text-sm text-red-600">{state.errorMessage}</p>}
      <button
        type="button"
        disabled={!row.action}
        onClick={row.action}
        className="mt-4 w-full rounded-lg bg-emerald-600 px-4 py-2 text-sm font-medium text-white hover:bg-emerald-700 disabled:cursor-not-allowed disabled:bg-slate-300"
      >
        {row.button}
      </button>
    </section>
  );
}
