import { CircleAlert, CircleCheck, Monitor, Rocket } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText, launchCodexDesktop, openTerminalInPath } from "../../bridge";
import { DirectoryPicker } from "../../components/DirectoryPicker";
import { NoticePanel, useNotice } from "../../components/Notice";
import { agentEntries, type AgentEntry } from "../../lib/agents";
import { useAgentConfigs } from "../../lib/useAgentConfigs";
import { useAuthStore } from "../../relay";
import { useCodexDesktopStore } from "../../stores/codexDesktopStore";
import { useEnvStore } from "../../stores/envStore";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { agentName, agentPreconditions, launchPath, type Precondition } from "./preconditions";

const startButtonLook =
  "w-full rounded-lg bg-slate-950 px-4 py-2 text-sm font-medium text-white disabled:cursor-not-allowed disabled:opacity-50";

/**
 * Starts each agent in a new PowerShell window at the project folder once everything it needs
 * is in place, and the Codex desktop application on Windows.
 */
export function LauncherPage() {
  const token = useAuthStore((state) => state.token);
  const env = useEnvStore((state) => state.env);
  const { projectPath, setProjectPath } = useProjectPathStore();
  const desktopInstalled = useCodexDesktopStore((state) => state.installed);
  const platform = useCodexDesktopStore((state) => state.platform);
  const { configs, reading, read } = useAgentConfigs();
  const { notice, showSuccess, showError } = useNotice();
  const [starting, setStarting] = useState<AgentEntry["key"] | null>(null);
  const [desktopLaunching, setDesktopLaunching] = useState(false);

  useEffect(() => {
    const desktop = useCodexDesktopStore.getState();
    void useEnvStore.getState().ensureChecked();
    void read();
    void desktop.detectPlatform();
    void desktop.refresh();
    // Back in the window the user may have installed or configured something elsewhere.
    const onFocus = () => {
      void useEnvStore.getState().ensureChecked();
      void read();
      void useCodexDesktopStore.getState().refresh();
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [read]);

  const start = async (entry: AgentEntry) => {
    setStarting(entry.key);
    try {
      await openTerminalInPath(launchPath(projectPath), entry.command, entry.key);
      showSuccess(`已在新终端启动 ${agentName(entry)}`);
    } catch (error) {
      showError(errorText(error));
    }
    setStarting(null);
  };

  const launchDesktop = async () => {
    setDesktopLaunching(true);
    try {
      await launchCodexDesktop();
      showSuccess("已启动 Codex 桌面版");
    } catch (error) {
      showError(errorText(error));
    }
    setDesktopLaunching(false);
  };

  return (
    <section className="flex flex-col gap-4">
      <div className="flex flex-col gap-3 rounded-xl border border-slate-200 bg-white p-5">
        <div className="flex items-start gap-3">
          <span className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-emerald-50 text-emerald-600">
            <Rocket className="size-5" aria-hidden="true" />
          </span>
          <div className="min-w-0">
            <h1 className="text-xl font-semibold">启动器</h1>
            <p className="mt-1 text-sm text-slate-500">选择项目目录，满足全部前置条件后在新终端启动 Agent。</p>
          </div>
        </div>
        <DirectoryPicker value={projectPath} onChange={setProjectPath} placeholder="留空则为用户主目录" />
      </div>
      <NoticePanel notice={notice} />
      <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
        {agentEntries.map((entry) => (
          <AgentCard
            key={entry.key}
            entry={entry}
            conditions={agentPreconditions(entry, { token, config: configs[entry.key], env })}
            starting={starting === entry.key}
            blocked={reading}
            onStart={() => void start(entry)}
          />
        ))}
        {platform === "windows" && (
          <DesktopCard
            installed={desktopInstalled}
            launching={desktopLaunching}
            onLaunch={() => void launchDesktop()}
          />
        )}
      </div>
    </section>
  );
}

function ConditionLine({ met, text }: { met: boolean; text: string }) {
  const Icon = met ? CircleCheck : CircleAlert;
  return (
    <li className={`flex items-center gap-2 text-sm ${met ? "text-slate-700" : "text-slate-400"}`}>
      <Icon className={`size-4 shrink-0 ${met ? "text-emerald-600" : "text-slate-400"}`} aria-hidden="true" />
      <span data-met={met}>{text}</span>
    </li>
  );
}

function Hint({ text }: { text: string }) {
  return <p className="rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-700">{text}</p>;
}

function AgentCard({
  entry,
  conditions,
  starting,
  blocked,
  onStart,
}: {
  entry: AgentEntry;
  conditions: Precondition[];
  starting: boolean;
  blocked: boolean;
  onStart: () => void;
}) {
  const unmet = conditions.filter((condition) => !condition.met);
  return (
    <article aria-label={entry.label} className="flex flex-col gap-3 rounded-xl border border-slate-200 bg-white p-5">
      <div>
        <h2 className="text-base font-semibold">{entry.label}</h2>
        <code className="text-xs text-slate-500">{entry.command}</code>
      </div>
      <ul className="flex flex-col gap-1.5">
        {conditions.map((condition) => (
          <ConditionLine key={condition.line} met={condition.met} text={condition.line} />
        ))}
      </ul>
      {unmet.map((condition) => (
        <Hint key={condition.hint} text={condition.hint} />
      ))}
      <button
        type="button"
        disabled={unmet.length > 0 || starting || blocked}
        onClick={onStart}
        className={`mt-auto ${startButtonLook}`}
      >
        {starting ? "启动中..." : "启动"}
      </button>
    </article>
  );
}

function DesktopCard({
  installed,
  launching,
  onLaunch,
}: {
  installed: boolean | null;
  launching: boolean;
  onLaunch: () => void;
}) {
  const status = installed === null ? "检测中..." : installed ? "已安装" : "未安装";
  return (
    <article aria-label="Codex 桌面版" className="flex flex-col gap-3 rounded-xl border border-slate-200 bg-white p-5">
      <div className="flex items-center gap-3">
        <Monitor className="size-5 text-emerald-600" aria-hidden="true" />
        <div>
          <h2 className="text-base font-semibold">Codex 桌面版</h2>
          <p className="text-xs text-slate-500">GUI 客户端</p>
        </div>
      </div>
      <ul>
        <ConditionLine met={installed === true} text={status} />
      </ul>
      {installed === false && <Hint text="请先到「Agent一键安装」页安装 Codex 桌面版" />}
      <button
        type="button"
        disabled={installed !== true || launching}
        onClick={onLaunch}
        className={`mt-auto ${startButtonLook}`}
      >
        {launching ? "启动中..." : "启动"}
      </button>
    </article>
  );
}
