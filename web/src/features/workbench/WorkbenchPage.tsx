import { useEffect, useRef, useState } from "react";
import { killTerminal } from "../../bridge";
import { DirectoryPicker } from "../../components/DirectoryPicker";
import { NoticePanel, useNotice } from "../../components/Notice";
import { agentEntries } from "../../lib/agents";
import { useEnvStore } from "../../stores/envStore";
import { useProjectPathStore } from "../../stores/projectPathStore";
import { TerminalView } from "./TerminalView";
import { terminalThemes, type ThemeMode } from "./terminalLook";
import { tabCaption } from "./tabCaptions";
import { stopViewOutput } from "./closingViews";
import { activeTabOf, keepActiveTabInView } from "./tabStrip";
import { useTerminalTabsStore } from "./terminalTabsStore";
import { isInstalled, useAgentStarts } from "./useAgentStarts";
import { useResumeHandOver } from "./useResumeHandOver";

const themeChoices: { mode: ThemeMode; label: string }[] = [
  { mode: "light", label: "浅色" },
  { mode: "dark", label: "深色" },
];

/**
 * Kills the session, then removes its tab; a refused kill removes the tab all the same. Its
 * view stops drawing at once, so a flooding session does not hold up the answer's way to the
 * page.
 */
async function closeTab(tabId: number) {
  const tab = useTerminalTabsStore.getState().tabs.find((candidate) => candidate.tabId === tabId);
  if (!tab) return;
  stopViewOutput(tab.terminalId);
  try {
    await killTerminal(tab.terminalId);
  } catch {
    // The session may have ended and been forgotten already.
  }
  useTerminalTabsStore.getState().removeTab(tabId);
}

/**
 * The terminal workbench: agent sessions in tabs, started in the project folder, taken over
 * from the session history page, and closed. Leaving the page closes nothing.
 */
export function WorkbenchPage() {
  const { tabs, activeTabId, autoMode, setActiveTabId, setAutoMode, markTabExited } = useTerminalTabsStore();
  const env = useEnvStore((state) => state.env);
  const { projectPath, setProjectPath } = useProjectPathStore();
  const [themeMode, setThemeMode] = useState<ThemeMode>("dark");
  const { notice, showError, hideNotice } = useNotice();
  const { starting, start, resume } = useAgentStarts({ showError, hideNotice });
  useResumeHandOver(resume);
  const stripRef = useRef<HTMLDivElement>(null);

  // The active tab stays in view when tabs are added, chosen or closed, and when the strip
  // changes its width with the window.
  useEffect(() => keepActiveTabInView(stripRef.current), [activeTabId, tabs.length]);
  const hasTabs = tabs.length > 0;
  useEffect(() => {
    const strip = stripRef.current;
    if (!strip) return;
    const observer = new ResizeObserver(() => keepActiveTabInView(strip));
    observer.observe(strip);
    return () => observer.disconnect();
  }, [hasTabs]);

  return (
    <section className="flex flex-col gap-4 lg:h-full">
      <div className="flex flex-wrap items-center gap-3 rounded-xl border border-slate-200 bg-white p-4">
        <div className="flex min-w-[18rem] flex-1 items-center gap-2">
          <span className="shrink-0 text-sm font-medium text-slate-700">项目目录</span>
          <div className="min-w-0 flex-1">
            <DirectoryPicker
              value={projectPath}
              onChange={setProjectPath}
              placeholder="留空则为用户主目录"
              disabled={starting !== null}
            />
          </div>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={autoMode}
          onClick={() => setAutoMode(!autoMode)}
          className={`flex items-center gap-2 rounded-lg border px-3 py-2 text-sm ${
            autoMode ? "border-amber-300 bg-amber-50 text-amber-800" : "border-slate-200 bg-white text-slate-700"
          }`}
        >
          全自动模式
          <span
            className={`rounded px-1.5 text-xs font-semibold ${autoMode ? "bg-amber-500 text-white" : "bg-slate-200"}`}
          >
            {autoMode ? "开" : "关"}
          </span>
        </button>
        <div className="flex overflow-hidden rounded-lg border border-slate-200 text-sm">
          {themeChoices.map(({ mode, label }) => (
            <button
              key={mode}
              type="button"
              aria-pressed={themeMode === mode}
              onClick={() => setThemeMode(mode)}
              className={`px-3 py-2 ${themeMode === mode ? "bg-slate-800 text-white" : "bg-white text-slate-600 hover:bg-slate-50"}`}
            >
              {label}
            </button>
          ))}
        </div>
        {agentEntries.map((agent) => (
          <button
            key={agent.key}
            type="button"
            disabled={starting !== null || !isInstalled(env, agent.envKey)}
            onClick={() => void start(agent)}
            className="rounded-lg bg-emerald-600 px-4 py-2 text-sm font-medium text-white hover:bg-emerald-700 disabled:bg-slate-300"
          >
            {starting === agent.key ? "启动中..." : agent.shortLabel}
          </button>
        ))}
        {activeTabId !== null && (
          <button
            type="button"
            onClick={() => void closeTab(activeTabId)}
            className="rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm text-slate-700 hover:bg-slate-50"
          >
            关闭当前
          </button>
        )}
      </div>

      <NoticePanel notice={notice} />

      {hasTabs ? (
        <div className="flex h-[65vh] min-h-[20rem] flex-col overflow-hidden rounded-xl border border-slate-200 bg-white lg:h-auto lg:flex-1">
          <div
            ref={stripRef}
            role="tablist"
            className="tab-strip flex shrink-0 gap-1 overflow-x-auto border-b border-slate-200 bg-slate-50 px-2 pt-2"
          >
            {tabs.map((tab) => {
              const active = tab.tabId === activeTabId;
              return (
                <div
                  key={tab.tabId}
                  className={`flex shrink-0 items-center rounded-t-lg border border-b-0 text-sm ${
                    active
                      ? "border-slate-200 bg-white text-slate-900"
                      : "border-transparent text-slate-500 hover:bg-slate-100"
                  }`}
                >
                  <button
                    type="button"
                    role="tab"
                    aria-selected={active}
                    title={`${tab.label} - ${tab.cwd}`}
                    onClick={() => setActiveTabId(tab.tabId)}
                    className={`whitespace-nowrap rounded-tl-lg py-1.5 pl-3 pr-1 focus-visible:outline-2 focus-visible:outline-emerald-600 ${active ? "font-medium" : ""}`}
                  >
                    {tabCaption(tab)}
                  </button>
                  <button
                    type="button"
                    aria-label={`Close ${tab.label}`}
                    onClick={() => void closeTab(tab.tabId)}
                    className="mr-1 rounded px-1.5 text-slate-400 hover:bg-slate-200 hover:text-slate-700"
                  >
                    ×
                  </button>
                </div>
              );
            })}
          </div>
          <div className="relative min-h-0 flex-1" style={{ background: terminalThemes[themeMode].background }}>
            {tabs.map((tab) => {
              const active = tab.tabId === activeTabId;
              return (
                <div
                  key={tab.tabId}
                  role="tabpanel"
                  aria-hidden={!active}
                  className={`absolute inset-0 p-2 ${active ? "" : "invisible"}`}
                >
                  <TerminalView
                    terminalId={tab.terminalId}
                    themeMode={themeMode}
                    isActive={active}
                    onExit={() => markTabExited(tab.tabId)}
                    onLeave={() => activeTabOf(stripRef.current)?.focus()}
                  />
                </div>
              );
            })}
          </div>
        </div>
      ) : (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 rounded-xl border border-dashed border-slate-300 bg-white/70 p-12 text-center">
          <h1 className="text-xl font-semibold text-slate-800">工作台</h1>
          <p className="text-sm text-slate-500">选择项目目录，点击上方按钮启动 Agent CLI</p>
        </div>
      )}
    </section>
  );
}
