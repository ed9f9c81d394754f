import type { ReactNode } from "react";
import { Bot, MonitorDown } from "lucide-react";
import type { EnvironmentStatus } from "../../bridge";
import { agentEntries } from "../../lib/agents";
import { UpdateCard } from "../update";
import { InstalledBadge } from "./InstalledBadge";
import { versionText } from "./versionText";

const actionButton =
  "mt-4 w-full rounded-lg bg-emerald-600 px-4 py-2 text-sm font-medium text-white hover:bg-emerald-700 disabled:cursor-not-allowed disabled:bg-slate-300";

function Card({
  icon,
  title,
  badge,
  line,
  children,
}: {
  icon: ReactNode;
  title: string;
  badge: ReactNode;
  line: string;
  children: ReactNode;
}) {
  return (
    <section className="flex flex-col rounded-xl border border-slate-200 bg-white p-5">
      <div className="flex items-center justify-between gap-3">
        <h2 className="flex min-w-0 items-center gap-2 text-base font-semibold text-slate-900">
          {icon}
          <span className="truncate">{title}</span>
        </h2>
        {badge}
      </div>
      <p className="mt-3 break-words text-sm text-slate-600">{line}</p>
      <div className="mt-auto">{children}</div>
    </section>
  );
}

export interface RequiredTabProps {
  env: EnvironmentStatus | null;
  /** True while an install action or an agent flow runs: the agent buttons wait. */
  agentsBusy: boolean;
  onInstallAgent: (agent: "claude" | "codex") => void;
  showDesktop: boolean;
  desktopInstalled: boolean | null;
  desktopInstalling: boolean;
  onInstallDesktop: () => void;
  appVersion: string | null;
}

/** The agent cards, the Codex desktop card (Windows only) and the client update card. */
export function RequiredTab(props: RequiredTabProps) {
  const { env, agentsBusy, desktopInstalled, desktopInstalling } = props;
  const desktopLine = desktopInstalled === null ? "检测中..." : desktopInstalled ? "已安装" : "未安装";
  const desktopButton = desktopInstalling ? "安装中..." : desktopInstalled === true ? "重新安装" : "安装";
  return (
    <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
      {agentEntries.map((agent) => {
        const status = env?.[agent.envKey];
        const installed = status?.installed ?? false;
        return (
          <Card
            key={agent.key}
            icon={<Bot className="size-5 text-slate-500" aria-hidden="true" />}
            title={agent.shortLabel}
            badge={<InstalledBadge installed={installed} />}
            line={installed ? `已安装 ${versionText(status?.version)}` : "未安装"}
          >
            <button
              type="button"
              data-testid={`install-${agent.key}`}
              disabled={agentsBusy}
              onClick={() => props.onInstallAgent(agent.key)}
              className={actionButton}
            >
              {installed ? "重新安装" : "安装"}
            </button>
          </Card>
        );
      })}
      {props.showDesktop && (
        <Card
          icon={<MonitorDown className="size-5 text-slate-500" aria-hidden="true" />}
          title="Codex 桌面版"
          badge={<InstalledBadge installed={desktopInstalled === true} />}
          line={desktopLine}
        >
          <button
            type="button"
            data-testid="install-codex-desktop"
            disabled={desktopInstalling || desktopInstalled === null}
            onClick={props.onInstallDesktop}
            className={actionButton}
          >
            {desktopButton}
          </button>
        </Card>
      )}
      <UpdateCard currentVersion={props.appVersion} />
    </div>
  );
}
