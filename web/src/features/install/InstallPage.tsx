import { useEffect, useState } from "react";
import { LoaderCircle } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { app, errorText, installCodexDesktop, setMirror, type MirrorTool } from "../../bridge";
import { NoticePanel, useNotice } from "../../components/Notice";
import { useCodexDesktopStore } from "../../stores/codexDesktopStore";
import { useEnvStore } from "../../stores/envStore";
import { useMirrorStore } from "../../stores/mirrorStore";
import { InstallProgressBar } from "./InstallProgressBar";
import { MirrorDialog } from "./MirrorDialog";
import { OptionalTab } from "./OptionalTab";
import { RequiredTab } from "./RequiredTab";
import { installAgent, setDomesticMirrors } from "./installActions";

type Tab = "required" | "optional";

const TABS: readonly { tab: Tab; label: string }[] = [
  { tab: "required", label: "Agent软件" },
  { tab: "optional", label: "可选软件" },
];

/** The page at "/": which agents and tools are installed, their installs, and the package mirrors. */
export function InstallPage() {
  const envState = useEnvStore(
    useShallow(({ env, checked, loading, installing, error, progress }) => ({
      env,
      checked,
      loading,
      installing,
      error,
      progress,
    })),
  );
  const mirrors = useMirrorStore((state) => state.mirrors);
  const desktop = useCodexDesktopStore(useShallow(({ installed, platform }) => ({ installed, platform })));
  const { notice, showSuccess, showError } = useNotice();
  const [tab, setTab] = useState<Tab>("required");
  const [mirrorTool, setMirrorTool] = useState<MirrorTool | null>(null);
  const [appVersion, setAppVersion] = useState<string | null>(null);
  const [agentFlow, setAgentFlow] = useState<string | null>(null);
  const [desktopInstalling, setDesktopInstalling] = useState(false);

  useEffect(() => {
    let shown = true;
    void useEnvStore.getState().ensureChecked();
    void useMirrorStore.getState().refresh();
    app.getVersion().then(
      (version) => shown && setAppVersion(version),
      () => shown && setAppVersion(null),
    );
    const desktopStore = useCodexDesktopStore.getState();
    void desktopStore.detectPlatform();
    void desktopStore.refresh();
    const onFocus = () => void useCodexDesktopStore.getState().refresh();
    window.addEventListener("focus", onFocus);
    return () => {
      shown = false;
      window.removeEventListener("focus", onFocus);
    };
  }, []);

  const { env, checked, loading, installing, error, progress } = envState;
  // The first probe has no status yet (it starts right after the first drawing).
  if (env === null && (loading || !checked)) {
    return (
      <div className="flex min-h-[60vh] flex-col items-center justify-center gap-3 text-slate-500">
        <LoaderCircle className="size-8 animate-spin text-emerald-600" aria-hidden="true" />
        <p className="text-sm">正在检测运行环境...</p>
      </div>
    );
  }

  const startAgentFlow = async (agent: "claude" | "codex") => {
    setAgentFlow(agent);
    const { install, refresh } = useEnvStore.getState();
    const failure = await installAgent(agent, env, { install, refresh, setMirror });
    if (failure !== null) showError(failure);
    setAgentFlow(null);
  };

  const installDesktop = async () => {
    setDesktopInstalling(true);
    try {
      await installCodexDesktop();
      await useCodexDesktopStore.getState().refresh();
      showSuccess("Codex 桌面版安装完成");
    } catch (failure) {
      showError(errorText(failure));
    }
    setDesktopInstalling(false);
  };

  const confirmMirror = async (tool: MirrorTool, url: string) => {
    try {
      await setMirror(tool, url);
    } catch (failure) {
      showError(errorText(failure));
      return;
    }
    showSuccess(`${tool} 镜像已设置为 ${url}`);
    setMirrorTool(null);
    await useMirrorStore.getState().refresh();
  };

  const configureDomesticMirrors = async () => {
    const { ok, lines } = await setDomesticMirrors(setMirror);
    if (ok) showSuccess("国内镜像已配置");
    else showError(lines.join("\n"));
    await useMirrorStore.getState().refresh();
  };

  const recheck = () => {
    void useEnvStore.getState().refresh();
    void useMirrorStore.getState().refresh();
  };

  return (
    <div className="flex flex-col gap-5">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-slate-900">Agent一键安装</h1>
          <p className="mt-1 text-sm text-slate-500">一键安装 Claude、Codex 等 Agent 与开发依赖。</p>
        </div>
        <div className="flex rounded-lg border border-slate-200 bg-white p-1">
          {TABS.map(({ tab: value, label }) => (
            <button
              key={value}
              type="button"
              aria-pressed={tab === value}
              onClick={() => setTab(value)}
              className={`rounded-md px-4 py-1.5 text-sm font-medium ${
                tab === value ? "bg-emerald-600 text-white" : "text-slate-600 hover:bg-slate-50"
              }`}
            >
              {label}
            </button>
          ))}
        </div>
      </header>
      <NoticePanel notice={notice} />
      {error !== null && (
        <div
          role="alert"
          className="whitespace-pre-line break-words rounded-lg border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700"
        >
          {error}
        </div>
      )}
      {installing && progress && (
        <InstallProgressBar stage={progress.stage} percent={progress.percent} label={progress.message} />
      )}
      {tab === "required" ? (
        <RequiredTab
          env={env}
          agentsBusy={installing || agentFlow !== null}
          onInstallAgent={(agent) => void startAgentFlow(agent)}
          showDesktop={desktop.platform === "windows"}
          desktopInstalled={desktop.installed}
          desktopInstalling={desktopInstalling}
          onInstallDesktop={() => void installDesktop()}
          appVersion={appVersion}
        />
      ) : (
        <OptionalTab
          env={env}
          installing={installing}
          probing={loading}
          onInstall={(software) => void useEnvStore.getState().install(software)}
          onConfigureMirror={setMirrorTool}
          onDomesticMirrors={() => void configureDomesticMirrors()}
          onRecheck={recheck}
        />
      )}
      {mirrorTool !== null && (
        <MirrorDialog
          tool={mirrorTool}
          currentUrl={mirrors?.[mirrorTool] ?? null}
          onClose={() => setMirrorTool(null)}
          onConfirm={(url) => confirmMirror(mirrorTool, url)}
          notice={notice}
        />
      )}
    </div>
  );
}
