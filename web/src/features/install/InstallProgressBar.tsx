import type { InstallProgress } from "../../stores/installProgress";

type BarStage = InstallProgress["stage"];

const stageWords: Record<BarStage, string> = {
  downloading: "下载中",
  installing: "安装中",
  done: "完成",
  error: "失败",
};

const barColours: Record<BarStage, string> = {
  downloading: "bg-emerald-500",
  installing: "bg-amber-500",
  done: "bg-emerald-500",
  error: "bg-red-500",
};

/** The running install: its label, the stage word (with the percentage while it works) and a bar. */
export function InstallProgressBar({ stage, percent, label }: { stage: BarStage; percent: number; label: string }) {
  const shown = Math.min(percent, 100);
  const working = stage === "downloading" || stage === "installing";
  return (
    <div data-testid="install-progress" className="rounded-xl border border-slate-200 bg-white px-4 py-3">
      <div className="flex items-center justify-between gap-4 text-sm">
        <span className="min-w-0 break-words text-slate-700">{label}</span>
        <span className="shrink-0 font-medium text-slate-600">
          {stageWords[stage]}
          {working ? ` ${shown}%` : ""}
        </span>
      </div>
      <div className="mt-2 h-2 overflow-hidden rounded-full bg-slate-100">
        <div
          data-testid="install-progress-fill"
          className={`h-full rounded-full transition-[width] duration-300 ${barColours[stage]}`}
          style={{ width: `${shown}%` }}
        />
      </div>
    </div>
  );
}
