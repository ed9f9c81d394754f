import type { EnvironmentStatus, MirrorTool, SoftwareId } from "../../bridge";
import { InstalledBadge } from "./InstalledBadge";
import { versionText } from "./versionText";

interface OptionalRow {
  label: string;
  /** The status entry shown. */
  key: SoftwareId;
  /** The id handed to the install action. */
  installKey: string;
  installable: boolean;
  mirrorTool?: MirrorTool;
}

const OPTIONAL_ROWS: readonly OptionalRow[] = [
  { label: "pnpm", key: "pnpm", installKey: "pnpm", installable: true },
  { label: "Python", key: "python", installKey: "python", installable: true },
  { label: "pip", key: "pip", installKey: "python", installable: false, mirrorTool: "pip" },
  { label: "uv", key: "uv", installKey: "uv", installable: true, mirrorTool: "uv" },
  { label: "Git", key: "git", installKey: "git", installable: true },
];

const filledButton =
  "rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-emerald-700 disabled:cursor-not-allowed disabled:bg-slate-300";
const plainButton =
  "rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm text-slate-700 hover:bg-slate-50 disabled:cursor-not-allowed disabled:text-slate-400";

export interface OptionalTabProps {
  env: EnvironmentStatus | null;
  installing: boolean;
  probing: boolean;
  onInstall: (software: string) => void;
  onConfigureMirror: (tool: MirrorTool) => void;
  onDomesticMirrors: () => void;
  onRecheck: () => void;
}

/** The optional tools: their status and version, their installs and the mirror settings. */
export function OptionalTab(props: OptionalTabProps) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={props.onDomesticMirrors} className={filledButton}>
          一键配置国内镜像
        </button>
        <button type="button" disabled={props.probing} onClick={props.onRecheck} className={plainButton}>
          {props.probing ? "检测中..." : "重新检测"}
        </button>
      </div>
      <div className="overflow-x-auto rounded-xl border border-slate-200 bg-white">
        <table className="w-full text-left text-sm">
          <thead className="border-b border-slate-200 bg-slate-50 text-slate-500">
            <tr>
              <th className="px-4 py-2.5 font-medium">软件</th>
              <th className="px-4 py-2.5 font-medium">状态</th>
              <th className="px-4 py-2.5 font-medium">版本</th>
              <th className="px-4 py-2.5 font-medium">操作</th>
            </tr>
          </thead>
          <tbody>
            {OPTIONAL_ROWS.map((row) => {
              const status = props.env?.[row.key];
              const installed = status?.installed ?? false;
              return (
                <tr
                  key={row.label}
                  data-testid={`optional-${row.label}`}
                  className="border-b border-slate-100 last:border-0"
                >
                  <td className="px-4 py-3 font-medium text-slate-800">{row.label}</td>
                  <td className="px-4 py-3">
                    <InstalledBadge installed={installed} />
                  </td>
                  <td className="px-4 py-3 font-mono text-slate-600">{versionText(status?.version)}</td>
                  <td className="px-4 py-3">
                    <div className="flex flex-wrap gap-2">
                      {row.installable && (
                        <button
                          type="button"
                          disabled={props.installing}
                          onClick={() => props.onInstall(row.installKey)}
                          className={installed ? plainButton : filledButton}
                        >
                          {installed ? "重新安装" : "安装"}
                        </button>
                      )}
                      {row.mirrorTool && (
                        <button
                          type="button"
                          onClick={() => props.onConfigureMirror(row.mirrorTool!)}
                          className={plainButton}
                        >
                          配置镜像
                        </button>
                      )}
                    </div>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}
